#pragma once
// A scrolling view: children go into the inner container, which the user
// drags inside the view's rectangle (clipped to it).
//
// Dragging moves the container; released while moving, it goes on with
// inertia and slows down. With bounce on, the container may be dragged
// past its ends (at half speed) and springs back when released; with bounce
// off it stops at the ends. A drag that starts on a child widget (a button)
// scrolls the view once it has moved a little (0.05 inch), and the child
// then reports CANCELED instead of ENDED.
//
// Time comes from the frames (update), so scripted touches between stepped
// frames give the same motion as a real mouse.
//
// The scroll bar is a thin bar at the right edge (at the bottom for a
// horizontal view), shown while the container is larger than the view.
//
// The desktop's wheel (GLView::EVENT_WHEEL_STEP) over a view that takes
// touches scrolls it, a step at a time, within its ends: up shows what lies
// above (or left), down what lies below.
#include <deque>
#include <functional>
#include <memory>

#include "cocos2d/Color3B.h"
#include "cocos2d/ui/Layout.h"

namespace cocos2d {

class LayerColor;

namespace ui {

class WheelStepListener;

class ScrollView : public Layout {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    // BOUNCE_* fire while the container is past that end (with bounce on);
    // AUTOSCROLL_ENDED when a motion that runs by itself (inertia, spring
    // back, scrollTo) has come to rest.
    enum class EventType { SCROLLING, BOUNCE_TOP, BOUNCE_BOTTOM, BOUNCE_LEFT, BOUNCE_RIGHT, AUTOSCROLL_ENDED };
    using ccScrollViewCallback = std::function<void(Ref*, EventType)>;

    static ScrollView* create();
    bool init() override;

    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }

    Layout* getInnerContainer() const { return _innerContainer; }
    // Never smaller than the view; the container's top stays at the top.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }

    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    void setScrollBarWidth(float width);
    float getScrollBarWidth() const { return _scrollBarWidth; }
    // Distance of the bar from the side (x) and from the ends (y).
    void setScrollBarPositionFromCorner(const Vec2& position);
    void setScrollBarPositionFromCornerForVertical(const Vec2& position) { setScrollBarPositionFromCorner(position); }
    const Vec2& getScrollBarPositionFromCorner() const { return _scrollBarPositionFromCorner; }
    void setScrollBarColor(const Color3B& color);
    const Color3B& getScrollBarColor() const { return _scrollBarColor; }
    void setScrollBarOpacity(uint8_t opacity);
    uint8_t getScrollBarOpacity() const { return _scrollBarOpacity; }
    // The bar itself (for inspection).
    LayerColor* getScrollBar() const { return _scrollBar; }

    void addEventListener(const ccScrollViewCallback& callback) { _eventCallback = callback; }

    bool isScrolling() const { return _scrolling; }
    bool isAutoScrolling() const { return _autoScrolling; }
    void stopAutoScroll();
    // A wheel step (+1 up, -1 down) at a world point: when a touch there
    // would begin on the view, the view scrolls one step and takes it
    // (true), whether or not it had room to move.
    bool scrollByWheel(const Vec2& worldPoint, int direction);

    // --- children live in the inner container ---------------------------
    using Layout::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    std::size_t getChildrenCount() const override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    void onEnter() override;
    void update(float dt) override;

protected:
    ScrollView();
    ~ScrollView() override;

    void onSizeChanged() override;

    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);

    // How far the container may go past each end (ListView lets the end
    // items reach the middle).
    struct Extension {
        float top = 0, bottom = 0, left = 0, right = 0;
    };
    virtual Extension boundaryExtension() const { return Extension(); }
    // The move that brings the container (shifted by addition) back
    // inside its range: y > 0 past the top, y < 0 past the bottom, x < 0
    // past the left, x > 0 past the right.
    Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2::ZERO) const;
    Vec2 flattenByDirection(const Vec2& vector) const;

    // Moves the container smoothly (slowing down towards the end).
    void startAutoScrollToDestination(const Vec2& destination, float timeInSec);
    // Inertia after a release: the destination for the release velocity;
    // ListView moves it onto an item.
    virtual Vec2 inertiaDestination(const Vec2& destination) const { return destination; }
    // A release that leaves no motion behind (ListView snaps here).
    virtual void onReleasedAtRest() {}
    // One wheel step: GLView::kWheelScrollPoints along the direction,
    // stopping at the ends (ListView steps an item).
    virtual void scrollByWheelStep(int direction);
    bool startBounceBackIfNeeded();
    void updateInnerContainerSize();
    void updateScrollBar();

    Layout* _innerContainer = nullptr;
    Size _requestedInnerSize;
    Direction _direction = Direction::VERTICAL;
    bool _bounceEnabled = false;
    bool _inertiaScrollEnabled = true;
    ccScrollViewCallback _eventCallback;

private:
    struct MoveRecord {
        Vec2 delta;
        float time;
    };
    void dispatchEvent(EventType event);
    void recordMove(const Vec2& delta);
    Vec2 touchDelta(Touch* touch) const;

    bool _scrolling = false;
    bool _isInterceptTouch = false;
    bool _childDragStarted = false;
    float _clock = 0;
    float _lastMoveTime = 0;
    std::deque<MoveRecord> _moves;

    bool _autoScrolling = false;
    Vec2 _autoScrollStart;
    Vec2 _autoScrollDelta;
    float _autoScrollDuration = 0;
    float _autoScrollElapsed = 0;

    std::unique_ptr<WheelStepListener> _wheelListener;
    LayerColor* _scrollBar = nullptr;
    bool _scrollBarEnabled = true;
    float _scrollBarWidth = 4;
    Vec2 _scrollBarPositionFromCorner = Vec2(20, 20);
    Color3B _scrollBarColor = Color3B(52, 65, 87);
    uint8_t _scrollBarOpacity = 100;
};

} // namespace ui
} // namespace cocos2d
