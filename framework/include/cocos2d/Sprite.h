#pragma once
// A textured rectangle: the whole texture or a rectangle of it, tinted by
// the node colour, faded by its opacity, blended with straight alpha by
// default (see BlendFunc.h). Its quad is transformed to scene coordinates
// on the CPU, so a custom program state sets u_MVPMatrix to the director's
// projection alone.
#include "cocos2d/BlendFunc.h"
#include "cocos2d/Node.h"
#include "cocos2d/Rect.h"
#include "cocos2d/TrianglesCommand.h"
#include "cocos2d/V3F_C4B_T2F.h"

#include <string>
#include <vector>

namespace cocos2d {

class Texture2D;
namespace backend {
class ProgramState;
}

class Sprite : public Node {
public:
    static Sprite* create();
    // Null when the file is missing or not a readable PNG.
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    bool init() override;
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);

    // A new image: the texture rectangle becomes the whole image.
    virtual void setTexture(const std::string& filename);
    // Keeps the texture rectangle unless the sprite had no texture yet.
    virtual void setTexture(Texture2D* texture);
    virtual Texture2D* getTexture() const { return _texture; }

    // The part of the texture shown, in texture points with the origin at
    // the top left of the image; the content size becomes the rect size.
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }

    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

    void setBlendFunc(const BlendFunc& blendFunc)
    {
        if (_blendFunc == blendFunc)
            return;
        _blendFunc = blendFunc;
        noteChange();
    }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // A program of the caller's (retained) used in place of the sprite
    // program; it receives the standard sprite vertex layout.
    virtual void setProgramState(backend::ProgramState* programState);
    backend::ProgramState* getProgramState() const { return _programState; }

    // Vertices and triangle indices of the sprite in its own space.
    const std::vector<V3F_C4B_T2F>& getVertices() const { return _vertices; }
    const std::vector<unsigned short>& getIndices() const { return _indices; }
    // The render command of the last draw.
    const TrianglesCommand& getTrianglesCommand() const { return _command; }

    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Sprite();
    ~Sprite() override;

    void updateColor() override;
    // Rebuilds the vertices from texture, rect, flips and content size.
    virtual void updateGeometry();
    // Appends one quad: a rectangle of the node space showing a rectangle
    // of the texture given in texture points (origin top left).
    void appendQuad(const Rect& area, const Rect& textureArea);

    Texture2D* _texture = nullptr;
    backend::ProgramState* _programState = nullptr;
    Rect _rect;
    // The texture size the quad was built for.
    Size _quadTextureSize;
    bool _flippedX = false;
    bool _flippedY = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    std::vector<V3F_C4B_T2F> _vertices;
    std::vector<unsigned short> _indices;
    TrianglesCommand _command;
};

} // namespace cocos2d
