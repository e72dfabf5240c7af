/*
 * Clips a layer's drawing to a rectangle by wrapping the normal visit in two member callback
 * commands, re-initialised on each visit: the first turns the scissor test on with the box from
 * scissorRect(), the second turns it off.
 */
#include "ClippedLayer.h"

#include "cocos2d/Director.h"
#include "cocos2d/GLView.h"
#include "cocos2d/Renderer.h"

using namespace cocos2d;

void ClippedLayer::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A hidden layer queues neither command, so the scissor state stays as it was.
    if (!isVisible())
        return;
    // Both commands take the layer's global Z order, so they sort with the children's commands and
    // stay around them in queue order.
    _beginScissorCommand.init(getGlobalZOrder());
    _beginScissorCommand.func = [this] { beginScissor(); };
    renderer->addCommand(&_beginScissorCommand);

    Layer::visit(renderer, parentTransform, parentFlags);

    _endScissorCommand.init(getGlobalZOrder());
    _endScissorCommand.func = [this] { disableScissorTest(); };
    renderer->addCommand(&_endScissorCommand);
}

Rect ClippedLayer::scissorRect() const
{
    // Pane layers are direct children of the scene; the world position of
    // the origin also covers layers placed inside another node.
    const Vec2 origin = getNodeToWorldTransform().transformPoint(Vec2::ZERO);
    return Rect(origin, getContentSize());
}

void ClippedLayer::beginScissor()
{
    Director* director = Director::getInstance();
    director->getRenderer()->setScissorTest(true);
    if (GLView* view = director->getOpenGLView()) {
        const Rect r = scissorRect();
        view->setScissorInPoints(r.origin.x, r.origin.y, r.size.width, r.size.height);
    }
}

void ClippedLayer::disableScissorTest()
{
    Director::getInstance()->getRenderer()->setScissorTest(false);
}
