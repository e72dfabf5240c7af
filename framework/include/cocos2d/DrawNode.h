#pragma once
// Lines, dots and rectangles in the node's own space, kept as a list of
// primitives and turned into coloured triangles: a line of width w is a
// quad w wide centred on its segment (no caps), a dot of size s is an s x s
// square centred on its point, so the pixels covered are exact and the same
// on every GL driver. Widths are in the node's own units: pixels for an
// unscaled node, as design size = window size. The triangles are uploaded
// once per change and drawn with u_MVPMatrix = projection x the node's
// transform. Colours use straight alpha (SRC_ALPHA, ONE_MINUS_SRC_ALPHA);
// the node's displayed opacity scales their alpha.
#include "cocos2d/BlendFunc.h"
#include "cocos2d/Color4B.h"
#include "cocos2d/Color4F.h"
#include "cocos2d/CustomCommand.h"
#include "cocos2d/Node.h"

#include <vector>

namespace cocos2d {

namespace backend {
class ProgramState;
}

class DrawNode : public Node {
public:
    static constexpr float DEFAULT_LINE_WIDTH = 2;

    struct Segment {
        Vec2 from;
        Vec2 to;
        float width;
        Color4F color;
    };
    struct Dot {
        Vec2 center;
        float size;
        Color4F color;
    };
    struct Fill {
        Vec2 origin;
        Vec2 destination;
        Color4F color;
    };
    // One vertex of the triangles drawn: position in node space and colour.
    struct Vertex {
        Vec2 position;
        Color4B color;
    };

    static DrawNode* create(float defaultLineWidth = DEFAULT_LINE_WIDTH);
    bool init() override;

    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    // Consecutive points joined by lines; the last back to the first when
    // closePolygon.
    void drawPoly(const Vec2* points, unsigned int numberOfPoints, bool closePolygon, const Color4F& color);
    void drawPoint(const Vec2& point, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* points, unsigned int numberOfPoints, const Color4F& color);
    void drawPoints(const Vec2* points, unsigned int numberOfPoints, float pointSize, const Color4F& color);
    // Outline through the two opposite corners.
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // A closed polygon of segments points on an ellipse (radius scaled by
    // scaleX and scaleY), starting at angle (radians); with drawLineToCenter
    // also a line from the centre to the start.
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    const Color4F& color);
    void clear();

    // Width of the lines drawn from now on.
    void setLineWidth(float lineWidth) { _lineWidth = lineWidth; }
    float getLineWidth() const { return _lineWidth; }

    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // What was drawn, by kind, for inspection without a display.
    const std::vector<Segment>& getSegments() const { return _segments; }
    const std::vector<Dot>& getDots() const { return _dots; }
    const std::vector<Fill>& getFills() const { return _fills; }
    // The triangles (three vertices each), in the order of the calls.
    const std::vector<Vertex>& getTriangles() const { return _triangles; }
    // How many times the triangles were rebuilt and handed to the command.
    unsigned int getBufferUpdateCount() const { return _bufferUpdates; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    DrawNode() = default;
    ~DrawNode() override;

private:
    // Two triangles a-b-c and c-b-d.
    void appendQuad(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, const Color4F& color);

    float _lineWidth = DEFAULT_LINE_WIDTH;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    std::vector<Segment> _segments;
    std::vector<Dot> _dots;
    std::vector<Fill> _fills;
    std::vector<Vertex> _triangles;
    bool _dirty = false;
    unsigned int _bufferUpdates = 0;
    backend::ProgramState* _programState = nullptr;
    CustomCommand _command;
};

} // namespace cocos2d
