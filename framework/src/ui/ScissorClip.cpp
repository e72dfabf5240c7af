#include "ScissorClip.h"

#include "cocos2d/Director.h"
#include "cocos2d/GLView.h"
#include "cocos2d/Node.h"
#include "cocos2d/Renderer.h"

#include <algorithm>

namespace cocos2d {
namespace ui {

Rect worldContentRect(const Node* node)
{
    const Size& size = node->getContentSize();
    const Mat4 toWorld = node->getNodeToWorldTransform();
    const Vec2 corners[4] = {toWorld.transformPoint(Vec2(0, 0)), toWorld.transformPoint(Vec2(size.width, 0)),
                             toWorld.transformPoint(Vec2(0, size.height)),
                             toWorld.transformPoint(Vec2(size.width, size.height))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

void ScissorClip::begin(Renderer* renderer, const Node* node)
{
    _rect = worldContentRect(node);
    _beginCommand.init(node->getGlobalZOrder());
    _beginCommand.func = [this, renderer]() {
        GLView* view = Director::getInstance()->getOpenGLView();
        if (!view)
            return;
        Rect clip = _rect;
        _outerEnabled = renderer->getScissorTest();
        if (_outerEnabled) {
            _outerRect = view->getScissorRect();
            const float x0 = std::max(clip.getMinX(), _outerRect.getMinX());
            const float y0 = std::max(clip.getMinY(), _outerRect.getMinY());
            const float x1 = std::min(clip.getMaxX(), _outerRect.getMaxX());
            const float y1 = std::min(clip.getMaxY(), _outerRect.getMaxY());
            clip = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
        }
        renderer->setScissorTest(true);
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    };
    renderer->addCommand(&_beginCommand);
}

void ScissorClip::end(Renderer* renderer, const Node* node)
{
    _endCommand.init(node->getGlobalZOrder());
    _endCommand.func = [this, renderer]() {
        GLView* view = Director::getInstance()->getOpenGLView();
        if (!view)
            return;
        if (_outerEnabled)
            view->setScissorInPoints(_outerRect.origin.x, _outerRect.origin.y, _outerRect.size.width,
                                     _outerRect.size.height);
        else
            renderer->setScissorTest(false);
    };
    renderer->addCommand(&_endCommand);
}

} // namespace ui
} // namespace cocos2d
