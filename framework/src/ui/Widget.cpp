/*
 * Turns touches into a highlight state and one callback per touch phase, and keeps the content
 * size either at a custom size or at the renderer's natural size. setTouchEnabled creates a
 * retained one-by-one touch listener whose handlers call back into this widget; the destructor and
 * unregisterTouchListener drop it, and onEnter registers it again after a removal with cleanup. A
 * touch begins only on a widget whose ancestors are visible and enabled, inside its content
 * rectangle and inside every clipping Layout above it. The highlight then follows the finger, and
 * the end is reported as ENDED or CANCELED depending on it. Each phase can first be passed up to
 * the nearest Widget ancestor through interceptTouchEvent.
 */
#include "cocos2d/ui/Widget.h"

#include "ScissorClip.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventListenerTouchOneByOne.h"
#include "cocos2d/Touch.h"
#include "cocos2d/ui/Layout.h"
#include "cocos2d/ui/LayoutParameter.h"

#include <new>

namespace cocos2d {
namespace ui {

Widget::Widget() = default;

Widget::~Widget()
{
    // The listener's handlers capture this, so it must leave the dispatcher before the widget
    // goes; this also releases the reference taken in registerTouchListener.
    unregisterTouchListener();
    // Balances the retain taken in setLayoutParameter.
    CC_SAFE_RELEASE(_layoutParameter);
}

Widget* Widget::create()
{
    auto* widget = new (std::nothrow) Widget();
    return autoreleaseOnInit(widget, widget && widget->init());
}

bool Widget::init()
{
    if (!Node::init())
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    // setBright resets _brightStyle to NONE, so applyStateLook's setBrightStyle(NORMAL) always
    // runs onPressStateChangedToNormal once here.
    setBright(true);
    // Applies the starting size rule: content size from the renderer or from _customSize, followed
    // by onSizeChanged.
    ignoreContentAdaptWithSize(_ignoreSize);
    return true;
}

// --- states -------------------------------------------------------------------

void Widget::setEnabled(bool enabled)
{
    // Only the flag changes; isHitAt reads it through the ancestor walk, and the look stays as it
    // is.
    _enabled = enabled;
}

void Widget::setBright(bool bright)
{
    _bright = bright;
    // Forcing NONE makes the next setBrightStyle run its look callback even when the style would
    // be unchanged.
    _brightStyle = BrightStyle::NONE;
    applyStateLook();
}

void Widget::setHighlighted(bool highlighted)
{
    // Touch moves call this on every event; the guard keeps the look callbacks from running again
    // while nothing changes.
    if (highlighted == _highlighted)
        return;
    _highlighted = highlighted;
    applyStateLook();
}

void Widget::applyStateLook()
{
    // Not bright wins over highlighted: the disabled look is applied every time.
    if (!_bright) {
        _brightStyle = BrightStyle::NONE;
        onPressStateChangedToDisabled();
        return;
    }
    setBrightStyle(_highlighted ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
}

void Widget::setBrightStyle(BrightStyle style)
{
    if (_brightStyle == style)
        return;
    _brightStyle = style;
    if (style == BrightStyle::HIGHLIGHT)
        onPressStateChangedToPressed();
    else
        onPressStateChangedToNormal();
}

// --- touch ----------------------------------------------------------------------

void Widget::setTouchEnabled(bool enabled)
{
    // Without the guard, enabling twice would replace a working listener with a new one.
    if (enabled == _touchEnabled)
        return;
    _touchEnabled = enabled;
    if (enabled)
        registerTouchListener();
    else
        unregisterTouchListener();
}

void Widget::setSwallowTouches(bool swallow)
{
    _swallowTouches = swallow;
    // A listener only exists while touch is enabled; otherwise the stored flag is used by the next
    // registerTouchListener.
    if (_touchListener)
        _touchListener->setSwallowTouches(swallow);
}

void Widget::registerTouchListener()
{
    // Drops any earlier listener first, so two listeners never deliver the same touch to this
    // widget.
    unregisterTouchListener();
    _touchListener = EventListenerTouchOneByOne::create();
    // The widget holds its own reference, released in unregisterTouchListener, so the listener
    // outlives its removal from the dispatcher.
    _touchListener->retain();
    _touchListener->setSwallowTouches(_swallowTouches);
    _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    // Tied to this node, so the dispatcher orders it by the node's place in the scene graph.
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

void Widget::unregisterTouchListener()
{
    if (!_touchListener)
        return;
    // After a removal with cleanup the dispatcher no longer holds it; then it is only released.
    if (_touchListener->isRegistered())
        _eventDispatcher->removeEventListener(_touchListener);
    _touchListener->release();
    _touchListener = nullptr;
}

void Widget::onEnter()
{
    // Removal with cleanup drops the node's listeners; a widget added back
    // takes touches again.
    if (_touchEnabled && (!_touchListener || !_touchListener->isRegistered()))
        registerTouchListener();
    Node::onEnter();
}

bool Widget::hitTest(const Vec2& worldPoint) const
{
    // The point in node space is tested against the rectangle from the origin, so the anchor point
    // does not shift the touch area.
    const Vec2 local = convertToNodeSpace(worldPoint);
    return Rect(Vec2::ZERO, _contentSize).containsPoint(local);
}

bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) const
{
    // Only Layouts with clipping on limit the hit; the point must lie inside each one's rectangle
    // as worldContentRect gives it.
    for (const Node* node = getParent(); node; node = node->getParent()) {
        auto* layout = dynamic_cast<const Layout*>(node);
        if (layout && layout->isClippingEnabled() && !worldContentRect(layout).containsPoint(worldPoint))
            return false;
    }
    return true;
}

namespace {

// Visible with every ancestor, and no disabled widget above.
bool touchableWithAncestors(const Node* node)
{
    // The walk starts at the node itself, so an invisible or disabled widget fails as well as one
    // under such an ancestor.
    for (; node; node = node->getParent()) {
        if (!node->isVisible())
            return false;
        auto* widget = dynamic_cast<const Widget*>(node);
        if (widget && !widget->isEnabled())
            return false;
    }
    return true;
}

} // namespace

bool Widget::isHitAt(const Vec2& worldPoint) const
{
    // Ancestor state is checked before the geometry, and the clipping walk runs last.
    return touchableWithAncestors(this) && hitTest(worldPoint) && isClippingParentContainsPoint(worldPoint);
}

bool Widget::onTouchBegan(Touch* touch, Event*)
{
    _touchBeganPosition = touch->getLocation();
    // Returning false leaves the touch to other listeners; this widget then gets no move or end
    // for it.
    _hitted = isHitAt(_touchBeganPosition);
    if (!_hitted)
        return false;
    setHighlighted(true);
    // The widget may be removed by a handler; keep it until this returns.
    retain();
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::BEGAN, touch);
    dispatchTouchEvent(TouchEventType::BEGAN);
    release();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*)
{
    _touchMovePosition = touch->getLocation();
    // The highlight follows whether the finger is inside, clipping included; ancestor visibility
    // is not checked again here.
    setHighlighted(hitTest(_touchMovePosition) && isClippingParentContainsPoint(_touchMovePosition));
    retain();
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::MOVED, touch);
    dispatchTouchEvent(TouchEventType::MOVED);
    release();
}

void Widget::onTouchEnded(Touch* touch, Event*)
{
    _touchEndPosition = touch->getLocation();
    retain();
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::ENDED, touch);
    // Still highlighted means the finger was lifted inside, which gives ENDED; lifted after moving
    // out, it gives CANCELED.
    const bool released = _highlighted;
    // The highlight goes before the callback runs, so a handler sees the normal look.
    setHighlighted(false);
    dispatchTouchEvent(released ? TouchEventType::ENDED : TouchEventType::CANCELED);
    release();
}

void Widget::onTouchCancelled(Touch* touch, Event*)
{
    retain();
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::CANCELED, touch);
    setHighlighted(false);
    dispatchTouchEvent(TouchEventType::CANCELED);
    release();
}

void Widget::propagateTouchEvent(TouchEventType event, Touch* touch)
{
    // Only the nearest Widget ancestor is told; plain Nodes in between are skipped.
    if (Widget* parent = getWidgetParent())
        parent->interceptTouchEvent(event, this, touch);
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // Passed on up, still from the widget that was touched.
    if (Widget* parent = getWidgetParent())
        parent->interceptTouchEvent(event, sender, touch);
}

void Widget::dispatchTouchEvent(TouchEventType event)
{
    // Recorded even when no callback is set.
    _lastTouchEvent = event;
    if (_touchEventCallback)
        _touchEventCallback(this, event);
}

Widget* Widget::getWidgetParent() const
{
    for (Node* node = const_cast<Widget*>(this)->getParent(); node; node = node->getParent())
        if (auto* widget = dynamic_cast<Widget*>(node))
            return widget;
    return nullptr;
}

// --- size ---------------------------------------------------------------------------

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    // Records the request even when nine-slice refuses it, so turning nine-slice off restores it.
    _prevIgnoreSize = ignore;
    // With nine-slice on, the size cannot follow the renderer.
    if (_scale9Enabled && ignore)
        return;
    _ignoreSize = ignore;
    Node::setContentSize(ignore ? getVirtualRendererSize() : _customSize);
    onSizeChanged();
}

void Widget::setScale9Mode(bool enabled)
{
    if (enabled == _scale9Enabled)
        return;
    if (enabled) {
        // The call below overwrites _prevIgnoreSize with false, so the earlier setting is saved
        // here and put back. For example, with ignore on, enabling nine-slice shows _customSize
        // and keeps true for later.
        const bool before = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = before;
        _scale9Enabled = true;
    } else {
        // Cleared first, or the nine-slice guard in ignoreContentAdaptWithSize would refuse the
        // restored setting.
        _scale9Enabled = false;
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
}

void Widget::setContentSize(const Size& contentSize)
{
    // Always kept, but shown only while the renderer size is not followed.
    _customSize = contentSize;
    Node::setContentSize(_ignoreSize ? getVirtualRendererSize() : contentSize);
    onSizeChanged();
}

void Widget::updateContentSizeWithNaturalSize()
{
    if (_ignoreSize) {
        // Also the size kept when adaptation is turned off later (nine-slice
        // on, a fixed text area): the widget keeps the size it shows.
        _customSize = getVirtualRendererSize();
        Node::setContentSize(_customSize);
    }
    onSizeChanged();
}

Size Widget::getVirtualRendererSize() const
{
    // With no renderer of its own, the natural size is the custom size, so for a plain Widget
    // either setting gives the same size.
    return _customSize;
}

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    // Retaining before releasing keeps a parameter passed again from reaching zero references in
    // between.
    CC_SAFE_RETAIN(parameter);
    CC_SAFE_RELEASE(_layoutParameter);
    _layoutParameter = parameter;
}

} // namespace ui
} // namespace cocos2d
