#pragma once
// A layer that shows a window (the view size) onto a larger container
// node, which the user drags. The content offset is the container's
// position: (0, 0) shows its bottom left corner; minContainerOffset() is
// the offset that shows its top right corner.
//
// A touch inside the view is claimed (and swallowed); it starts dragging
// once it has moved a little (7/160 inch), and a release while dragging
// goes on with inertia. With bounce on (the default) the container may be
// dragged past its ends and springs back; with bounce off it stops there.
// The children are drawn clipped to the view by scissor. Time comes from
// the frames.
//
// The desktop's wheel (GLView::EVENT_WHEEL_STEP) over a view that takes
// touches scrolls it, a step at a time, within its ends: up shows what lies
// above (or left), down what lies below.
#include <memory>

#include "cocos2d/Layer.h"

namespace cocos2d {

class EventListenerTouchOneByOne;
class Event;

namespace ui {
class ScissorClip;
class WheelStepListener;
} // namespace ui

namespace extension {

class ScrollView : public Layer {
public:
    enum class Direction { NONE = -1, HORIZONTAL = 0, VERTICAL, BOTH };

    static ScrollView* create(Size size, Node* container = nullptr);
    virtual bool initWithViewSize(Size size, Node* container = nullptr);

    // Without animation the offset is set at once; animated, it moves there
    // in a short time. With bounce off it is kept inside its range.
    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset() const;
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;

    void setViewSize(Size size);
    Size getViewSize() const { return _viewSize; }
    Node* getContainer() const { return _container; }
    void setContainer(Node* container);

    virtual void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    bool isBounceable() const { return _bounceable; }
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchListener != nullptr; }
    void setClippingToBounds(bool clipping) { _clippingToBounds = clipping; }
    bool isClippingToBounds() const { return _clippingToBounds; }
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }

    // A wheel step (+1 up, -1 down) at a world point: when the point lies
    // on the visible view, it scrolls wheelStepLength() and takes the step
    // (true), whether or not it had room to move.
    bool scrollByWheel(const Vec2& worldPoint, int direction);

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // Children go into the container.
    using Layer::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void onEnter() override;
    void update(float dt) override;

protected:
    ScrollView();
    ~ScrollView() override;

    // Called after every change of the content offset.
    virtual void onContentOffsetChanged() {}
    // How far a wheel step moves the content (TableView: a row).
    virtual float wheelStepLength() const;
    // Brings the offset back inside its range.
    void relocateContainer(bool animated);
    // The view's rectangle in world points.
    Rect getViewRect() const;
    Vec2 clampedOffset(const Vec2& offset) const;

    Node* _container = nullptr;
    Size _viewSize;
    Direction _direction = Direction::BOTH;
    bool _bounceable = true;
    bool _clippingToBounds = true;
    bool _dragging = false;
    bool _touchMoved = false;

private:
    void registerTouchListener();
    void applyOffset(const Vec2& offset);

    EventListenerTouchOneByOne* _touchListener = nullptr;
    bool _touchEnabled = false;
    Vec2 _touchPoint;
    Vec2 _scrollDistance;
    bool _decelerating = false;
    bool _animating = false;
    Vec2 _animationStart;
    Vec2 _animationTarget;
    float _animationElapsed = 0;
    std::unique_ptr<ui::ScissorClip> _clip;
    std::unique_ptr<ui::WheelStepListener> _wheelListener;
};

} // namespace extension
} // namespace cocos2d
