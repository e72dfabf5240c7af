/*
 * Collects lines, points and filled rectangles as coloured triangles on the CPU and draws them all
 * in one CustomCommand with the built-in position-colour program. Each draw call also records its
 * shape in a per-kind list and marks the node dirty. draw rebuilds the command's vertex bytes only
 * when the node is dirty, then sets the opacity and matrix uniforms and queues the command at the
 * node's global Z order.
 */
#include "cocos2d/DrawNode.h"

#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Director.h"
#include "cocos2d/Macros.h"
#include "cocos2d/Renderer.h"
#include "cocos2d/backend/Program.h"
#include "cocos2d/backend/ProgramState.h"

#include <cmath>
#include <cstddef>
#include <new>

namespace cocos2d {

// defaultLineWidth is the width used by later drawLine calls, including those made by drawPoly,
// drawRect and drawCircle.
DrawNode* DrawNode::create(float defaultLineWidth)
{
    auto* node = new (std::nothrow) DrawNode();
    if (node)
        node->_lineWidth = defaultLineWidth;
    return autoreleaseOnInit(node, node && node->init());
}

DrawNode::~DrawNode()
{
    CC_SAFE_RELEASE(_programState);
}

bool DrawNode::init()
{
    if (!Node::init())
        return false;
    // The node owns this program state and releases it in its destructor; the command only points
    // at it.
    _programState = new backend::ProgramState(backend::Program::getBuiltinProgram(backend::ProgramType::POSITION_COLOR));
    backend::VertexLayout* layout = _programState->getVertexLayout();
    layout->setAttribute(backend::ATTRIBUTE_NAME_POSITION, backend::ATTRIBUTE_POSITION, backend::VertexFormat::FLOAT2,
                         offsetof(Vertex, position), false);
    layout->setAttribute(backend::ATTRIBUTE_NAME_COLOR, backend::ATTRIBUTE_COLOR, backend::VertexFormat::UBYTE4,
                         offsetof(Vertex, color), true);
    layout->setLayout(sizeof(Vertex));
    _command.getPipelineDescriptor().programState = _programState;
    _command.setPrimitiveType(CustomCommand::PrimitiveType::TRIANGLE);
    return true;
}

void DrawNode::appendQuad(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, const Color4F& color)
{
    const Color4B bytes(color);
    // Emits two triangles, a-b-c and c-b-d, so a and d must be opposite corners. Callers pass one
    // side's pair, then the other's.
    for (const Vec2* corner : {&a, &b, &c, &c, &b, &d})
        _triangles.push_back({*corner, bytes});
    _dirty = true;
    noteChange();
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color)
{
    // The segment is recorded even when its length is zero, although it then adds no triangles.
    _segments.push_back({from, to, _lineWidth, color});
    const Vec2 along = to - from;
    const float length = along.length();
    if (length <= 0)
        return;
    // A perpendicular of half the width: a 10-unit horizontal line of width 2 gives side (0,1), so
    // the quad spans y-1 to y+1.
    const Vec2 side = Vec2(-along.y, along.x) * (_lineWidth / 2 / length);
    appendQuad(from - side, to - side, from + side, to + side, color);
}

void DrawNode::drawPoly(const Vec2* points, unsigned int numberOfPoints, bool closePolygon, const Color4F& color)
{
    if (!points || numberOfPoints < 2)
        return;
    for (unsigned int i = 0; i + 1 < numberOfPoints; ++i)
        drawLine(points[i], points[i + 1], color);
    // With two points, closing would only retrace the single segment, so at least three are
    // needed.
    if (closePolygon && numberOfPoints > 2)
        drawLine(points[numberOfPoints - 1], points[0], color);
}

void DrawNode::drawPoint(const Vec2& point, float pointSize, const Color4F& color)
{
    _dots.push_back({point, pointSize, color});
    const float half = pointSize / 2;
    appendQuad(Vec2(point.x - half, point.y - half), Vec2(point.x + half, point.y - half),
               Vec2(point.x - half, point.y + half), Vec2(point.x + half, point.y + half), color);
}

void DrawNode::drawPoints(const Vec2* points, unsigned int numberOfPoints, const Color4F& color)
{
    drawPoints(points, numberOfPoints, 1, color);
}

void DrawNode::drawPoints(const Vec2* points, unsigned int numberOfPoints, float pointSize, const Color4F& color)
{
    if (!points)
        return;
    for (unsigned int i = 0; i < numberOfPoints; ++i)
        drawPoint(points[i], pointSize, color);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    const Vec2 corners[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawPoly(corners, 4, true, color);
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    _fills.push_back({origin, destination, color});
    // Origin and destination are the opposite corners a and d, so the two triangles meet along the
    // other diagonal.
    appendQuad(origin, Vec2(destination.x, origin.y), Vec2(origin.x, destination.y), destination, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const Color4F& color)
{
    if (segments < 2)
        return;
    std::vector<Vec2> points;
    points.reserve(segments + 1);
    // Points are evenly spaced from angle: 4 segments give a step of pi/2 and a square outline.
    const float step = 2 * static_cast<float>(M_PI) / static_cast<float>(segments);
    for (unsigned int i = 0; i < segments; ++i) {
        const float a = angle + step * static_cast<float>(i);
        points.emplace_back(center.x + radius * std::cos(a) * scaleX, center.y + radius * std::sin(a) * scaleY);
    }
    drawPoly(points.data(), static_cast<unsigned int>(points.size()), true, color);
    if (drawLineToCenter)
        drawLine(points.front(), center, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          const Color4F& color)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1, 1, color);
}

void DrawNode::clear()
{
    if (!_triangles.empty())
        noteChange();
    _segments.clear();
    _dots.clear();
    _fills.clear();
    _triangles.clear();
    _dirty = true;
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    // The buffer is rebuilt from all triangles after any change; after clear it is resized to
    // empty.
    if (_dirty) {
        _command.createVertexBuffer(sizeof(Vertex), _triangles.size(), CustomCommand::BufferUsage::DYNAMIC);
        _command.updateVertexBuffer(_triangles.data(), _triangles.size() * sizeof(Vertex));
        _command.setVertexDrawInfo(0, _triangles.size());
        _dirty = false;
        ++_bufferUpdates;
    }
    // An empty or fully transparent node queues no command, but its buffer is still refreshed
    // above.
    if (_triangles.empty() || getDisplayedOpacity() == 0)
        return;
    // Opacity in 0..255 becomes a 0..1 uniform, so 128 gives about 0.502.
    const float alpha = getDisplayedOpacity() / 255.0f;
    _programState->setUniform(_programState->getUniformLocation("u_alpha"), &alpha, sizeof alpha);
    // Projection times the node's transform, so the vertices are given in node space.
    const Mat4 mvp = Director::getInstance()->getMatrix(Director::MATRIX_STACK_PROJECTION) * transform;
    _programState->setUniform(_programState->getUniformLocation("u_MVPMatrix"), mvp.m, sizeof mvp.m);
    // Order and blend are set on every draw, so a change to global Z or the blend func takes
    // effect on the next frame.
    _command.init(getGlobalZOrder(), _blendFunc);
    renderer->addCommand(&_command);
}

} // namespace cocos2d
