/*
 * A layer that scrolls a single container: the container's position is the content offset, kept
 * between the view size minus the scaled content size and zero on each axis. A touch drags the
 * container once it moves past a DPI-based threshold. Releasing after a drag starts inertia in
 * update(); when inertia ends, or after a release without a drag, the offset animates back inside.
 * Wheel steps move the container directly. Children added to the view go into the container, and
 * drawing can be clipped to the view's rectangle.
 */
#include "cocos2d/extension/ScrollView.h"

#include "../ui/ScissorClip.h"
#include "../ui/WheelStepListener.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Device.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventListenerTouchOneByOne.h"
#include "cocos2d/GLView.h"
#include "cocos2d/Touch.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace cocos2d {
namespace extension {

namespace {

// A touch becomes a drag after this distance.
const float MOVE_INCH = 7.0f / 160.0f;
// Inertia: the last move per frame (at 60 frames a second), slowed by this
// factor every frame, ends below this distance or this far past an end.
const float DECELERATION_RATE = 0.95f;
const float DECELERATION_MIN_DISTANCE = 1.0f;
// Overshoot is a fraction of the view size: a view 400 high lets inertia run 80 past either end
// before it stops.
const float OVERSHOOT_RATIO = 0.2f;
// Seconds for an animated offset change, moving linearly in time.
const float ANIMATION_DURATION = 0.15f;

} // namespace

// The wheel listener is owned by the view, so the this its callback captures stays valid for the
// listener's whole life.
ScrollView::ScrollView()
    : _clip(new ui::ScissorClip())
    , _wheelListener(std::make_unique<ui::WheelStepListener>(
          [this](const GLView::WheelStep& step) { return scrollByWheel(step.location, step.direction); }))
{
}

ScrollView::~ScrollView()
{
    // The view holds its own reference to the listener, so it is released even when no longer
    // registered.
    if (_touchListener) {
        if (_touchListener->isRegistered())
            _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
    }
    CC_SAFE_RELEASE(_container);
}

ScrollView* ScrollView::create(Size size, Node* container)
{
    auto* view = new (std::nothrow) ScrollView();
    return autoreleaseOnInit(view, view && view->initWithViewSize(size, container));
}

bool ScrollView::initWithViewSize(Size size, Node* container)
{
    if (!Layer::init())
        return false;
    // Without a container, a plain layer is made and anchored bottom-left so its position is its
    // lower-left corner.
    if (!container) {
        container = Layer::create();
        container->setIgnoreAnchorPointForPosition(false);
        container->setAnchorPoint(Vec2::ZERO);
    }
    setContainer(container);
    setViewSize(size);
    setTouchEnabled(true);
    return true;
}

void ScrollView::setContainer(Node* container)
{
    // A null container, or the current one, changes nothing.
    if (!container || container == _container)
        return;
    if (_container) {
        // Removed with cleanup, then released, because the view held its own reference as well.
        Layer::removeChild(_container, true);
        _container->release();
    }
    _container = container;
    _container->retain();
    _container->setPosition(Vec2::ZERO);
    // Added through Layer directly, since this class's addChild sends other nodes into the
    // container.
    Layer::addChild(_container, 0, INVALID_TAG);
}

void ScrollView::setViewSize(Size size)
{
    _viewSize = size;
    Layer::setContentSize(size);
}

void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    // Only the container attaches to the view; anything else becomes a child of the container and
    // scrolls with it.
    if (child == _container)
        Layer::addChild(child, localZOrder, tag);
    else
        _container->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (child == _container)
        Layer::addChild(child, localZOrder, name);
    else
        _container->addChild(child, localZOrder, name);
}

// --- offset ---------------------------------------------------------------------------

Vec2 ScrollView::getContentOffset() const
{
    return _container->getPosition();
}

// Lowest offset, from the scaled content size: a view 300 high with content 1000 at scale 1 gives
// -700, where the content's top meets the view's top.
Vec2 ScrollView::minContainerOffset() const
{
    const Size& size = _container->getContentSize();
    return Vec2(_viewSize.width - size.width * _container->getScaleX(),
                _viewSize.height - size.height * _container->getScaleY());
}

Vec2 ScrollView::maxContainerOffset() const
{
    return Vec2::ZERO;
}

Vec2 ScrollView::clampedOffset(const Vec2& offset) const
{
    // A container smaller than the view keeps its top (right) edge at the
    // view's: the minimum wins.
    const Vec2 min = minContainerOffset();
    const Vec2 max = maxContainerOffset();
    return Vec2(std::max(min.x, std::min(max.x, offset.x)), std::max(min.y, std::min(max.y, offset.y)));
}

void ScrollView::setContentOffset(Vec2 offset, bool animated)
{
    // Non-bounceable views clamp every offset given here; bounceable ones may go past the ends
    // until relocateContainer brings them back.
    if (!_bounceable)
        offset = clampedOffset(offset);
    // An immediate set cancels any running animation.
    if (!animated) {
        _animating = false;
        applyOffset(offset);
        return;
    }
    _animating = true;
    // An animated set is carried out by update(), from here to the target over ANIMATION_DURATION.
    _animationStart = getContentOffset();
    _animationTarget = offset;
    _animationElapsed = 0;
}

void ScrollView::applyOffset(const Vec2& offset)
{
    _container->setPosition(offset);
    onContentOffsetChanged();
}

void ScrollView::relocateContainer(bool animated)
{
    const Vec2 offset = getContentOffset();
    const Vec2 inside = clampedOffset(offset);
    // Nothing is set when the offset is already inside, so there is no change notice.
    if (inside != offset)
        setContentOffset(inside, animated);
}

Rect ScrollView::getViewRect() const
{
    return ui::worldContentRect(this);
}

// --- touch ------------------------------------------------------------------------------

void ScrollView::setTouchEnabled(bool enabled)
{
    _touchEnabled = enabled;
    if (enabled && !_touchListener) {
        registerTouchListener();
    } else if (!enabled && _touchListener) {
        if (_touchListener->isRegistered())
            _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
        _dragging = false;
        _touchMoved = false;
    }
}

void ScrollView::registerTouchListener()
{
    // Any earlier listener, such as one the dispatcher dropped on removal with cleanup, is
    // released and replaced.
    if (_touchListener)
        _touchListener->release();
    _touchListener = EventListenerTouchOneByOne::create();
    _touchListener->retain();
    // Swallowing keeps a touch that began in the view from reaching listeners beneath it.
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

void ScrollView::onEnter()
{
    // Removal with cleanup drops the node's listeners.
    if (_touchEnabled && (!_touchListener || !_touchListener->isRegistered()))
        registerTouchListener();
    _wheelListener->listenOn(this);
    Layer::onEnter();
    // The per-frame update drives inertia and animation.
    scheduleUpdate();
}

// --- wheel ---------------------------------------------------------------------------------

bool ScrollView::scrollByWheel(const Vec2& worldPoint, int direction)
{
    // Returning false leaves the wheel step for others: touch off, scrolling disabled, the view or
    // an ancestor hidden, or the point outside the view.
    if (!_touchListener || _direction == Direction::NONE)
        return false;
    for (const Node* node = this; node; node = node->getParent())
        if (!node->isVisible())
            return false;
    if (!getViewRect().containsPoint(worldPoint))
        return false;
    // During a drag, the step is consumed but not applied.
    if (_dragging)
        return true;
    const float length = wheelStepLength() * static_cast<float>(direction);
    // Up brings the top (or left) into view: the container moves down (or
    // right).
    const Vec2 move = _direction == Direction::HORIZONTAL ? Vec2(length, 0.0f) : Vec2(0.0f, -length);
    _decelerating = false;
    _animating = false;
    // Wheel scrolling is always clamped, even when bounceable, and it stops inertia and animation.
    applyOffset(clampedOffset(getContentOffset() + move));
    return true;
}

float ScrollView::wheelStepLength() const
{
    return GLView::kWheelScrollPoints;
}

bool ScrollView::onTouchBegan(Touch* touch, Event*)
{
    for (const Node* node = this; node; node = node->getParent())
        if (!node->isVisible())
            return false;
    // Only one touch drags at a time; another is refused while one is active.
    if (_dragging || !getViewRect().containsPoint(touch->getLocation()))
        return false;
    // Points are kept in this node's space, so moves are measured in the view's own units.
    _touchPoint = convertToNodeSpace(touch->getLocation());
    _touchMoved = false;
    _dragging = true;
    _decelerating = false;
    _animating = false;
    _scrollDistance = Vec2::ZERO;
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*)
{
    if (!_dragging)
        return;
    const Vec2 point = convertToNodeSpace(touch->getLocation());
    Vec2 move = point - _touchPoint;
    if (!_touchMoved) {
        // The threshold scales with DPI: at 320 DPI it is 7/160 * 320 = 14, so a move of 10 still
        // counts as a tap.
        if (move.length() < MOVE_INCH * static_cast<float>(Device::getDPI()))
            return;
        // The drag starts here; the distance to get here is not scrolled.
        move = Vec2::ZERO;
        _touchMoved = true;
    }
    // Each move is measured from the last accepted point, so _scrollDistance holds only the latest
    // step, which inertia then continues.
    _touchPoint = point;
    switch (_direction) {
    case Direction::VERTICAL:
        move.x = 0;
        break;
    case Direction::HORIZONTAL:
        move.y = 0;
        break;
    case Direction::NONE:
        move = Vec2::ZERO;
        break;
    case Direction::BOTH:
        break;
    }
    _scrollDistance = move;
    // This goes through setContentOffset, so a non-bounceable view stays clamped while dragging.
    setContentOffset(getContentOffset() + move);
}

void ScrollView::onTouchEnded(Touch*, Event*)
{
    if (!_dragging)
        return;
    // A real drag continues by inertia; a tap only snaps back in case the offset was left outside.
    if (_touchMoved)
        _decelerating = true;
    else
        relocateContainer(true);
    _dragging = false;
    _touchMoved = false;
}

void ScrollView::onTouchCancelled(Touch*, Event*)
{
    if (!_dragging)
        return;
    _dragging = false;
    _touchMoved = false;
    relocateContainer(true);
}

// --- motion ---------------------------------------------------------------------------------

void ScrollView::update(float dt)
{
    if (_decelerating) {
        // The per-frame step is scaled by elapsed frames at 60 a second; dt = 1/30 moves two steps
        // and slows by 0.95^2 = 0.9025, matching two frames at 60.
        const float frames = dt * 60.0f;
        const Vec2 offset = getContentOffset() + _scrollDistance * frames;
        setContentOffset(offset);
        _scrollDistance *= std::pow(DECELERATION_RATE, frames);
        const Vec2 min = minContainerOffset() - Vec2(_viewSize.width, _viewSize.height) * OVERSHOOT_RATIO;
        const Vec2 max = maxContainerOffset() + Vec2(_viewSize.width, _viewSize.height) * OVERSHOOT_RATIO;
        const bool slow = std::fabs(_scrollDistance.x) <= DECELERATION_MIN_DISTANCE &&
                          std::fabs(_scrollDistance.y) <= DECELERATION_MIN_DISTANCE;
        // Inertia stops once the step is at most 1 on both axes or the offset reaches the
        // overshoot margin, and the offset then animates back inside.
        const bool tooFar = offset.x <= min.x || offset.x >= max.x || offset.y <= min.y || offset.y >= max.y;
        if (slow || tooFar) {
            _decelerating = false;
            relocateContainer(true);
        }
    }
    if (_animating) {
        _animationElapsed += dt;
        // t is clamped at 1, so the last frame lands exactly on the target; with dt 0.05, t runs
        // 0.33, 0.67, 1.
        const float t = std::min(1.0f, _animationElapsed / ANIMATION_DURATION);
        if (t >= 1.0f)
            _animating = false;
        // Applied directly, without clamping, because the target was already clamped when one was
        // needed.
        applyOffset(_animationStart.lerp(_animationTarget, t));
    }
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A hidden view draws nothing, its children included.
    if (!_visible)
        return;
    if (!_clippingToBounds) {
        Layer::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The clip wraps the whole layer visit, so the container and all its children are cut to the
    // view.
    _clip->begin(renderer, this);
    Layer::visit(renderer, parentTransform, parentFlags);
    _clip->end(renderer, this);
}

} // namespace extension
} // namespace cocos2d
