#pragma once
// The base of the ui widgets: a node with touch handling, enabled, bright
// and highlighted states, content adaptation and a layout parameter.
//
// Touch: a touch-enabled widget swallows touches that begin on it. It
// reports BEGAN, MOVED, then ENDED when the touch is released on the widget
// or CANCELED otherwise. A touch hits when the point lies in the content
// rectangle, the widget and every ancestor are visible, the widget is
// enabled and the point is inside every clipping layout above it. The
// highlight follows the touch while it moves and is cleared before ENDED is
// reported, so a handler that sets it again keeps it.
//
// Content adaptation: with it on (ignoreContentAdaptWithSize(true)) the
// content size is the natural size of what the widget draws (an image, a
// title, a text); with it off, the size given to setContentSize.
//
// Widgets cascade their opacity and colour to their parts and children.
#include <functional>

#include "cocos2d/Node.h"

namespace cocos2d {

class EventListenerTouchOneByOne;
class Event;

namespace ui {

class LayoutParameter;

class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    enum class TextureResType { LOCAL, PLIST };
    enum class BrightStyle { NONE, NORMAL, HIGHLIGHT };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;

    static Widget* create();
    bool init() override;

    // --- states ---------------------------------------------------------
    // A disabled widget takes no touches (its look is set by setBright).
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // Not bright: the disabled look.
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    // The pressed look, kept until changed.
    virtual void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }
    BrightStyle getBrightStyle() const { return _brightStyle; }

    // --- touch ------------------------------------------------------------
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return _swallowTouches; }
    // Whether touches on this widget are also shown to the widgets above
    // it (a scroll view scrolls when a drag starts on one of its buttons).
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }

    // A world point on the widget's content rectangle.
    virtual bool hitTest(const Vec2& worldPoint) const;
    // False when a clipping layout above the widget hides the point.
    bool isClippingParentContainsPoint(const Vec2& worldPoint) const;
    // A touch beginning at the world point would hit the widget: it and its
    // ancestors are visible and enabled, the point is on it and no clipping
    // layout above hides it.
    bool isHitAt(const Vec2& worldPoint) const;

    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // Called on the nearest widget above when a child propagates a touch.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);

    // --- size ---------------------------------------------------------------
    // Ignored (but remembered) while nine-slice scaling is on: nine-slice
    // images always take the size they are given.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    void setContentSize(const Size& contentSize) override;
    // The size last given to setContentSize.
    const Size& getCustomSize() const { return _customSize; }
    // The natural size of what the widget draws.
    virtual Size getVirtualRendererSize() const;
    virtual Node* getVirtualRenderer() { return this; }

    // --- layout ---------------------------------------------------------------
    // Retained; read by the layout the widget sits in.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const { return _layoutParameter; }

    // The nearest widget above this one, or null.
    Widget* getWidgetParent() const;

    void onEnter() override;

protected:
    Widget();
    ~Widget() override;

    // The look of each state; subclasses show the matching images.
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    // The content size changed; subclasses resize their parts.
    virtual void onSizeChanged() {}
    // Re-evaluates the content size after the natural size changed; with
    // adaptation on, the natural size also becomes the custom size.
    void updateContentSizeWithNaturalSize();

    // For widgets with nine-slice images: on turns content adaptation off,
    // off restores what it was before.
    void setScale9Mode(bool enabled);

    void setBrightStyle(BrightStyle style);
    void applyStateLook();
    void propagateTouchEvent(TouchEventType event, Touch* touch);
    void dispatchTouchEvent(TouchEventType event);

    bool _enabled = true;
    bool _bright = true;
    bool _highlighted = false;
    BrightStyle _brightStyle = BrightStyle::NONE;
    bool _touchEnabled = false;
    bool _swallowTouches = true;
    bool _propagateTouchEvents = true;
    bool _hitted = false;
    bool _ignoreSize = false;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = false;
    Size _customSize;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    // The last event reported to the touch listener.
    TouchEventType _lastTouchEvent = TouchEventType::CANCELED;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    ccWidgetTouchCallback _touchEventCallback;
    LayoutParameter* _layoutParameter = nullptr;

private:
    void registerTouchListener();
    void unregisterTouchListener();
};

} // namespace ui
} // namespace cocos2d
