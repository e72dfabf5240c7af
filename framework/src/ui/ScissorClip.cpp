/*
 * Queues two callback commands at the node's global Z order, one before and one after the clipped
 * content. begin records the node's world content rectangle now. Its command, run later by the
 * renderer, saves whether the scissor test was on and the scissor in force, intersects the
 * rectangle with it and applies the result. The end command restores the saved scissor, or turns
 * the test off. _rect is read only when the command runs, so a second begin on the same object
 * before rendering replaces it.
 */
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
    return node->getNodeToWorldTransform().transformRect(Rect(Vec2::ZERO, node->getContentSize()));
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
            // Disjoint rectangles give a zero width or height, never a negative one: clip x 0..50
            // against outer x 60..100 gives x0 60, x1 50, width 0, so nothing draws.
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
