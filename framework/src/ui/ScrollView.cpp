/*
 * Scrolls an inner container layout that holds every added child, inside a view that clips to its
 * own bounds. Touches arrive either directly or, when a child widget owns them, through
 * interceptTouchEvent. Both paths feed press, move and release handling, which records recent
 * moves and on release starts a bounce back, an inertial glide or nothing. Timed motion runs in
 * update, scheduled by onEnter, easing the container from a start by a delta. Every position
 * change passes through setInnerContainerPosition, which refreshes the scroll bar and reports
 * bounce and scrolling events to the callback.
 */
#include "cocos2d/ui/ScrollView.h"

#include "WheelStepListener.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Device.h"
#include "cocos2d/GLView.h"
#include "cocos2d/LayerColor.h"
#include "cocos2d/Touch.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace cocos2d {
namespace ui {

namespace {

// A child keeps a touch until it travels this much times Device::getDPI from where it began: at a
// DPI of 320 the limit is 16.
const float CHILD_FOCUS_CANCEL_OFFSET_INCH = 0.05f;
// Scale applied to the drag delta on an axis that is already past its limit, while bounce is on.
const float OUT_OF_BOUNDARY_DRAG_FACTOR = 0.5f;
const float BOUNCE_BACK_DURATION = 0.5f;
// A glide's target is the position plus the release velocity times this, so in points per second
// it reads as seconds of travel.
const float INERTIA_MOVEMENT_FACTOR = 0.7f;
// Upper bound on a glide's duration, which is otherwise the fourth root of speed over 5.
const float INERTIA_MAX_DURATION = 1.5f;
// Only the last moves count for the release velocity, and none when the
// finger rested before letting go.
const std::size_t VELOCITY_MOVES = 5;
// When the recorded moves' times add up to this or more, the release gives no glide.
const float VELOCITY_TIME_LIMIT = 0.5f;
// Puts the bar above the container, which is added at local Z 0.
const int SCROLL_BAR_Z = 100;

float easeOutQuint(float t)
{
    const float u = 1.0f - t;
    return 1.0f - u * u * u * u * u;
}

} // namespace

// Each wheel step goes to scrollByWheel, and its result decides whether the step event stops.
ScrollView::ScrollView()
    : _wheelListener(std::make_unique<WheelStepListener>(
          [this](const GLView::WheelStep& step) { return scrollByWheel(step.location, step.direction); }))
{
}

ScrollView::~ScrollView()
{
    // Balances the retains taken in init.
    CC_SAFE_RELEASE(_innerContainer);
    CC_SAFE_RELEASE(_scrollBar);
}

ScrollView* ScrollView::create()
{
    auto* view = new (std::nothrow) ScrollView();
    return autoreleaseOnInit(view, view && view->init());
}

bool ScrollView::init()
{
    // The container and bar are created and retained before Layout::init, and the destructor
    // releases those references.
    _innerContainer = Layout::create();
    _scrollBar = LayerColor::create(Color4B(_scrollBarColor, _scrollBarOpacity), 0, 0);
    if (!_innerContainer || !_scrollBar)
        return false;
    _innerContainer->retain();
    _scrollBar->retain();
    if (!Layout::init())
        return false;
    // Calls Layout::addChild directly, because this class's addChild puts children into the
    // container. The bar at Z 100 draws over the content.
    Layout::addChild(_innerContainer, 0, INVALID_TAG);
    Layout::addChild(_scrollBar, SCROLL_BAR_Z, INVALID_TAG);
    // Hides content that lies outside the view.
    setClippingEnabled(true);
    setTouchEnabled(true);
    updateInnerContainerSize();
    return true;
}

void ScrollView::setDirection(Direction direction)
{
    _direction = direction;
    updateScrollBar();
}

// --- children ------------------------------------------------------------------

void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    // Children go into the container so they move with it. Removal and lookups below act on the
    // container as well, so they see neither the container itself nor the bar.
    _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    _innerContainer->addChild(child, localZOrder, name);
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    _innerContainer->removeChild(child, cleanup);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

Vector<Node*>& ScrollView::getChildren()
{
    return _innerContainer->getChildren();
}

const Vector<Node*>& ScrollView::getChildren() const
{
    return static_cast<const Layout*>(_innerContainer)->getChildren();
}

std::size_t ScrollView::getChildrenCount() const
{
    return _innerContainer->getChildrenCount();
}

Node* ScrollView::getChildByTag(int tag) const
{
    return _innerContainer->getChildByTag(tag);
}

Node* ScrollView::getChildByName(const std::string& name) const
{
    return _innerContainer->getChildByName(name);
}

// --- geometry -------------------------------------------------------------------

void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    // The container does not exist until init creates it, so a size change before then only
    // reaches the base class.
    if (_innerContainer)
        updateInnerContainerSize();
}

void ScrollView::setInnerContainerSize(const Size& size)
{
    _requestedInnerSize = size;
    updateInnerContainerSize();
}

void ScrollView::updateInnerContainerSize()
{
    const Size& view = getContentSize();
    // The container is never smaller than the view on either axis: a 300x400 view with 200x1000
    // requested gives 300x1000.
    const Size inner(std::max(_requestedInnerSize.width, view.width),
                     std::max(_requestedInnerSize.height, view.height));
    _innerContainer->setContentSize(inner);
    // The top left corner of the container goes to the top left of the view.
    setInnerContainerPosition(Vec2(0.0f, view.height - inner.height));
    // Needed on its own because setInnerContainerPosition returns early when the position is
    // unchanged, which would leave the bar stale after a size-only change.
    updateScrollBar();
}

const Size& ScrollView::getInnerContainerSize() const
{
    return _innerContainer->getContentSize();
}

const Vec2& ScrollView::getInnerContainerPosition() const
{
    return _innerContainer->getPosition();
}

void ScrollView::setInnerContainerPosition(const Vec2& position)
{
    // An unchanged position does nothing and dispatches no events.
    if (position == _innerContainer->getPosition())
        return;
    _innerContainer->setPosition(position);
    updateScrollBar();
    // Retained across the callbacks so the view outlives a handler that removes it.
    retain();
    if (_bounceEnabled) {
        // out.y > 0 means the container sits below its lowest allowed y, so its top edge has come
        // down into the view, hence BOUNCE_TOP. The other three signs are read the same way.
        const Vec2 out = getHowMuchOutOfBoundary();
        if (out.y > 0)
            dispatchEvent(EventType::BOUNCE_TOP);
        if (out.y < 0)
            dispatchEvent(EventType::BOUNCE_BOTTOM);
        if (out.x < 0)
            dispatchEvent(EventType::BOUNCE_LEFT);
        if (out.x > 0)
            dispatchEvent(EventType::BOUNCE_RIGHT);
    }
    dispatchEvent(EventType::SCROLLING);
    release();
}

// Returns what must be added to the position, after addition is applied, to bring the container
// within its range; an axis already inside gives 0. With a 300 view, a 500 container and no
// extension, x may lie in -200..0, so x 30 gives -30 and x -250 gives 50. The max keeps the clamp
// valid when extensions push the lower bound above the upper.
Vec2 ScrollView::getHowMuchOutOfBoundary(const Vec2& addition) const
{
    const Size& view = getContentSize();
    const Size& inner = _innerContainer->getContentSize();
    const Extension ext = boundaryExtension();
    const Vec2 position = _innerContainer->getPosition() + addition;
    const float minX = view.width - inner.width - ext.right;
    const float maxX = ext.left;
    const float minY = view.height - inner.height - ext.top;
    const float maxY = ext.bottom;
    return Vec2(std::clamp(position.x, minX, std::max(minX, maxX)) - position.x,
                std::clamp(position.y, minY, std::max(minY, maxY)) - position.y);
}

Vec2 ScrollView::flattenByDirection(const Vec2& vector) const
{
    // Zeroes the axes the direction does not scroll; NONE gives a zero vector, so nothing moves.
    switch (_direction) {
    case Direction::VERTICAL:
        return Vec2(0.0f, vector.y);
    case Direction::HORIZONTAL:
        return Vec2(vector.x, 0.0f);
    case Direction::BOTH:
        return vector;
    case Direction::NONE:
        break;
    }
    return Vec2::ZERO;
}

// --- scroll bar -------------------------------------------------------------------

void ScrollView::setScrollBarEnabled(bool enabled)
{
    _scrollBarEnabled = enabled;
    updateScrollBar();
}

void ScrollView::setScrollBarWidth(float width)
{
    _scrollBarWidth = width;
    updateScrollBar();
}

void ScrollView::setScrollBarPositionFromCorner(const Vec2& position)
{
    _scrollBarPositionFromCorner = position;
    updateScrollBar();
}

void ScrollView::setScrollBarColor(const Color3B& color)
{
    _scrollBarColor = color;
    _scrollBar->setColor(color);
}

void ScrollView::setScrollBarOpacity(uint8_t opacity)
{
    _scrollBarOpacity = opacity;
    _scrollBar->setOpacity(opacity);
}

void ScrollView::updateScrollBar()
{
    if (!_scrollBar || !_innerContainer)
        return;
    const Size& view = getContentSize();
    const Size& inner = _innerContainer->getContentSize();
    const Vec2& position = _innerContainer->getPosition();
    const Vec2& corner = _scrollBarPositionFromCorner;
    const bool horizontal = _direction == Direction::HORIZONTAL;
    const float viewLength = horizontal ? view.width : view.height;
    const float innerLength = horizontal ? inner.width : inner.height;
    // corner.y is the offset along the bar at both ends and corner.x the offset across it, from
    // the right or bottom edge. BOTH uses the vertical bar.
    const float track = viewLength - 2.0f * corner.y;
    // The bar hides when it is disabled, when there is no scroll axis, when the content fits the
    // view, or when the offsets leave no track.
    if (!_scrollBarEnabled || _direction == Direction::NONE || innerLength <= viewLength || track <= 0) {
        _scrollBar->setVisible(false);
        return;
    }
    _scrollBar->setVisible(true);
    // The length is the track scaled by the visible share, but never below the bar's width: a 400
    // view, 1600 of content and corner.y 10 give a track of 380 and a length of 95.
    const float length = std::max(_scrollBarWidth, track * viewLength / innerLength);
    // 0 with the start (top, or left) in view, 1 at the other end.
    const float range = innerLength - viewLength;
    // Vertically, the lowest y, view.height - inner.height, shows the top and gives 0. With a 400
    // view and 1600 of content, y -600 gives scrolled 600 and fraction 0.5.
    const float scrolled = horizontal ? -position.x : position.y - (view.height - inner.height);
    const float fraction = std::clamp(scrolled / range, 0.0f, 1.0f);
    if (horizontal) {
        _scrollBar->changeWidthAndHeight(length, _scrollBarWidth);
        _scrollBar->setPosition(Vec2(corner.y + (track - length) * fraction, corner.x));
    } else {
        _scrollBar->changeWidthAndHeight(_scrollBarWidth, length);
        // The fraction is flipped because y grows upward, so fraction 0 puts the bar at the top of
        // the track.
        _scrollBar->setPosition(
            Vec2(view.width - corner.x - _scrollBarWidth, corner.y + (track - length) * (1.0f - fraction)));
    }
}

// --- touch ----------------------------------------------------------------------------

bool ScrollView::onTouchBegan(Touch* touch, Event* event)
{
    const bool claimed = Layout::onTouchBegan(touch, event);
    // The base class decides whether the touch is taken and sets _hitted. A press starts only on a
    // hit, and only while no child's touch is being intercepted.
    if (!_isInterceptTouch && _hitted)
        handlePressLogic(touch);
    return claimed;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event)
{
    Layout::onTouchMoved(touch, event);
    // While a child's touch is intercepted, interceptTouchEvent drives the scroll for it instead.
    if (!_isInterceptTouch)
        handleMoveLogic(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event)
{
    Layout::onTouchEnded(touch, event);
    if (!_isInterceptTouch)
        handleReleaseLogic(touch);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event)
{
    Layout::onTouchCancelled(touch, event);
    if (!_isInterceptTouch)
        handleReleaseLogic(touch);
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // Called for touches a child widget owns. With touch off, or no scroll axis, they go to the
    // base class unchanged.
    if (!_touchEnabled || _direction == Direction::NONE) {
        Layout::interceptTouchEvent(event, sender, touch);
        return;
    }
    switch (event) {
    case TouchEventType::BEGAN:
        _isInterceptTouch = true;
        _childDragStarted = false;
        handlePressLogic(touch);
        break;
    case TouchEventType::MOVED: {
        const float offset = sender->getTouchBeganPosition().distance(touch->getLocation());
        // Once the finger passes the cancel distance, the child loses its highlight, and that move
        // and every later one scroll the view.
        if (_childDragStarted || offset > CHILD_FOCUS_CANCEL_OFFSET_INCH * static_cast<float>(Device::getDPI())) {
            _childDragStarted = true;
            sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        // A touch that never passed the distance leaves the child's highlight as it was.
        if (_childDragStarted)
            sender->setHighlighted(false);
        handleReleaseLogic(touch);
        _isInterceptTouch = false;
        _childDragStarted = false;
        break;
    }
}

Vec2 ScrollView::touchDelta(Touch* touch) const
{
    // Both points are converted to this view's space before subtracting, so the delta matches the
    // container's units; then the unused axes are dropped.
    return flattenByDirection(convertToNodeSpace(touch->getLocation()) -
                              convertToNodeSpace(touch->getPreviousLocation()));
}

void ScrollView::recordMove(const Vec2& delta)
{
    // Each record pairs a delta with the clock time since the previous record; only the newest
    // five are kept.
    _moves.push_back({delta, _clock - _lastMoveTime});
    _lastMoveTime = _clock;
    if (_moves.size() > VELOCITY_MOVES)
        _moves.pop_front();
}

void ScrollView::handlePressLogic(Touch*)
{
    // A press halts any glide or bounce and starts a fresh velocity window.
    stopAutoScroll();
    _scrolling = true;
    _moves.clear();
    _lastMoveTime = _clock;
}

void ScrollView::handleMoveLogic(Touch* touch)
{
    Vec2 delta = touchDelta(touch);
    // A zero delta, including a move only along an ignored axis, leaves no record.
    if (delta.isZero())
        return;
    recordMove(delta);
    // out is measured before this delta is applied, so the half-speed rule starts with the move
    // after the edge is crossed.
    const Vec2 out = getHowMuchOutOfBoundary();
    if (_bounceEnabled) {
        // Past an end the container follows at half speed.
        if (out.x != 0)
            delta.x *= OUT_OF_BOUNDARY_DRAG_FACTOR;
        if (out.y != 0)
            delta.y *= OUT_OF_BOUNDARY_DRAG_FACTOR;
    } else {
        // Without bounce the delta is cut so the container stops exactly at its limit: 5 points
        // from it, a 20 point drag moves 5.
        delta += getHowMuchOutOfBoundary(delta);
    }
    setInnerContainerPosition(getInnerContainerPosition() + delta);
}

void ScrollView::handleReleaseLogic(Touch* touch)
{
    // A release with no press handled here, or a second release, does nothing.
    if (!_scrolling)
        return;
    _scrolling = false;
    // The time since the last move counts, so a drag that stopped before
    // the release leaves no inertia.
    recordMove(touchDelta(touch));
    Vec2 total;
    float time = 0;
    // Records summing 100 points over 0.1 s give a velocity of 1000 points per second.
    for (const MoveRecord& move : _moves) {
        total += move.delta;
        time += move.time;
    }
    _moves.clear();
    // A handler of the release may already have set the view in motion.
    if (_autoScrolling)
        return;
    // A release past an edge springs back instead of gliding.
    if (_bounceEnabled && startBounceBackIfNeeded())
        return;
    if (_inertiaScrollEnabled && time > 0 && time < VELOCITY_TIME_LIMIT && !total.isZero()) {
        const Vec2 velocity = total / time;
        const float speed = velocity.length();
        // 1000 points per second gives a fourth root of 200, about 3.76, capped to 1.5 s; 20
        // points per second gives about 1.41 s.
        const float duration = std::min(INERTIA_MAX_DURATION, std::sqrt(std::sqrt(speed / 5.0f)));
        // At 1000 points per second the target lies 700 points on.
        Vec2 destination = getInnerContainerPosition() + velocity * INERTIA_MOVEMENT_FACTOR;
        const Vec2 delta = destination - getInnerContainerPosition();
        const Vec2 out = getHowMuchOutOfBoundary(delta);
        if (out.isZero()) {
            // A target inside the bounds passes through inertiaDestination before use.
            destination = inertiaDestination(destination);
        } else if (_bounceEnabled) {
            // Overshoot by a little, then spring back.
            const Size& view = getContentSize();
            const Vec2 limit(view.width * 0.1f, view.height * 0.1f);
            // destination + out lands on the limit, and clamping -out to a tenth of the view goes
            // back past it. For example, out.y -300 in a 400 tall view overshoots by 40. The
            // bounce at the glide's end returns the container.
            destination += out + Vec2(std::clamp(-out.x, -limit.x, limit.x), std::clamp(-out.y, -limit.y, limit.y));
        } else {
            // Without bounce the glide stops at the limit.
            destination += out;
        }
        startAutoScrollToDestination(destination, duration);
        return;
    }
    onReleasedAtRest();
}

// --- motion -------------------------------------------------------------------------

void ScrollView::startAutoScrollToDestination(const Vec2& destination, float timeInSec)
{
    _autoScrollStart = getInnerContainerPosition();
    // Motion always starts from the current position and moves only the allowed axes.
    _autoScrollDelta = flattenByDirection(destination - _autoScrollStart);
    _autoScrollDuration = std::max(0.0f, timeInSec);
    _autoScrollElapsed = 0;
    _autoScrolling = true;
    // A zero duration reaches the destination and finishes within this call.
    if (_autoScrollDuration == 0)
        update(0);
}

void ScrollView::stopAutoScroll()
{
    _autoScrolling = false;
}

bool ScrollView::startBounceBackIfNeeded()
{
    const Vec2 out = getHowMuchOutOfBoundary();
    if (out.isZero())
        return false;
    startAutoScrollToDestination(getInnerContainerPosition() + out, BOUNCE_BACK_DURATION);
    return true;
}

void ScrollView::onEnter()
{
    // listenOn does nothing while the listener is still registered, so entering again adds no
    // second listener.
    _wheelListener->listenOn(this);
    Layout::onEnter();
    // update drives the clock and all timed motion.
    scheduleUpdate();
}

// --- wheel ------------------------------------------------------------------------------

bool ScrollView::scrollByWheel(const Vec2& worldPoint, int direction)
{
    // Returns whether the step is taken; a miss lets the event reach other listeners. During a
    // drag the step is still taken, which stops it, but nothing scrolls.
    if (!_touchEnabled || _direction == Direction::NONE || !isHitAt(worldPoint))
        return false;
    if (!_scrolling)
        scrollByWheelStep(direction);
    return true;
}

void ScrollView::scrollByWheelStep(int direction)
{
    // The direction scales the step length, and its sign picks the way.
    const float length = GLView::kWheelScrollPoints * static_cast<float>(direction);
    // Up brings the start into view: the container moves down (or right).
    Vec2 delta = _direction == Direction::HORIZONTAL ? Vec2(length, 0.0f) : Vec2(0.0f, -length);
    // The step is clamped to the limits with no bounce, and any glide is halted so it cannot undo
    // the step.
    delta += getHowMuchOutOfBoundary(delta);
    stopAutoScroll();
    if (!delta.isZero())
        setInnerContainerPosition(getInnerContainerPosition() + delta);
}

void ScrollView::update(float dt)
{
    // The clock advances every frame, even when idle, because recordMove times moves against it.
    _clock += dt;
    if (!_autoScrolling)
        return;
    _autoScrollElapsed += dt;
    // t is elapsed time over duration, capped at 1: 0.25 s into a 0.5 s bounce gives t 0.5,
    // placing the container about 97% of the way.
    const float t = _autoScrollDuration > 0 ? std::min(1.0f, _autoScrollElapsed / _autoScrollDuration) : 1.0f;
    retain();
    setInnerContainerPosition(_autoScrollStart + _autoScrollDelta * easeOutQuint(t));
    // A handler of the move may have started another motion.
    const bool finished = t >= 1.0f && _autoScrolling && _autoScrollElapsed >= _autoScrollDuration;
    if (finished) {
        _autoScrolling = false;
        // A motion that ends past an edge, such as a glide's overshoot, chains a bounce back, and
        // AUTOSCROLL_ENDED waits until that bounce ends.
        if (!(_bounceEnabled && startBounceBackIfNeeded()))
            dispatchEvent(EventType::AUTOSCROLL_ENDED);
    }
    release();
}

void ScrollView::dispatchEvent(EventType event)
{
    if (_eventCallback)
        _eventCallback(this, event);
}

} // namespace ui
} // namespace cocos2d
