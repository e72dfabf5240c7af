/*
 * A scroll view that keeps an ordered list, _items, of its Widget children and stacks them in the
 * inner container along the scroll direction, with _itemsMargin between neighbours. Every add,
 * insert, remove, margin change, layout and resize ends in refreshItems. That method drops items
 * that no longer sit in the inner container, sizes the container to the total length, and places
 * the items from the top or the left. Jumping or scrolling to an item works out the container
 * position that puts one point of the item at a chosen point of the view. With
 * MagneticType::CENTER, the boundary extension, the inertia landing point, wheel steps and release
 * at rest all bring the nearest item to the view's middle.
 */
#include "cocos2d/ui/ListView.h"

#include "cocos2d/AutoreleaseOnInit.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace cocos2d {
namespace ui {

namespace {
// The time, in seconds, of the snap to the centre item after release.
const float MAGNETIC_SCROLL_TIME = 0.5f;
const Vec2 MIDDLE(0.5f, 0.5f);
} // namespace

ListView::ListView() = default;
ListView::~ListView() = default;

ListView* ListView::create()
{
    auto* view = new (std::nothrow) ListView();
    return autoreleaseOnInit(view, view && view->init());
}

bool ListView::init()
{
    if (!ScrollView::init())
        return false;
    setDirection(Direction::VERTICAL);
    return true;
}

// --- items ------------------------------------------------------------------------

void ListView::addChild(Node* child, int localZOrder, int tag)
{
    ScrollView::addChild(child, localZOrder, tag);
    // The widget is recorded as an item here, but refreshItems keeps it only if
    // ScrollView::addChild made the inner container its parent.
    if (auto* widget = dynamic_cast<Widget*>(child))
        _items.pushBack(widget);
    refreshItems();
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name)
{
    ScrollView::addChild(child, localZOrder, name);
    if (auto* widget = dynamic_cast<Widget*>(child))
        _items.pushBack(widget);
    refreshItems();
}

void ListView::removeChild(Node* child, bool cleanup)
{
    // The item is dropped from the list before the node is removed, so the refreshItems that
    // follows never sees it.
    if (auto* widget = dynamic_cast<Widget*>(child))
        _items.eraseObject(widget);
    ScrollView::removeChild(child, cleanup);
    refreshItems();
}

void ListView::removeAllChildrenWithCleanup(bool cleanup)
{
    _items.clear();
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    refreshItems();
}

void ListView::pushBackCustomItem(Widget* item)
{
    addChild(item);
}

void ListView::insertCustomItem(Widget* item, ssize_t index)
{
    // This goes straight to ScrollView::addChild, so the item is not appended to the back of
    // _items. The index is clamped to 0..size: with three items, 10 appends at 3 and -2 inserts at
    // the front.
    ScrollView::addChild(item, item->getLocalZOrder(), item->getTag());
    index = std::clamp<ssize_t>(index, 0, static_cast<ssize_t>(_items.size()));
    _items.insert(static_cast<std::size_t>(index), item);
    refreshItems();
}

void ListView::removeItem(ssize_t index)
{
    if (Widget* item = getItem(index))
        removeChild(item, true);
}

void ListView::removeAllItems()
{
    removeAllChildrenWithCleanup(true);
}

Widget* ListView::getItem(ssize_t index) const
{
    // Out-of-range indices give null, which makes removeItem, jumpToItem and scrollToItem do
    // nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= _items.size())
        return nullptr;
    return _items.at(static_cast<std::size_t>(index));
}

ssize_t ListView::getIndex(Widget* item) const
{
    for (std::size_t i = 0; i < _items.size(); ++i)
        if (_items.at(i) == item)
            return static_cast<ssize_t>(i);
    // Returns -1 when the widget is not an item, including for null.
    return -1;
}

void ListView::setItemsMargin(float margin)
{
    _itemsMargin = margin;
    refreshItems();
}

// --- placement -----------------------------------------------------------------------

void ListView::doLayout()
{
    ScrollView::doLayout();
    refreshItems();
}

void ListView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    // refreshItems runs only once an inner container exists.
    if (_innerContainer)
        refreshItems();
}

void ListView::refreshItems()
{
    // An item removed straight from the container is no longer an item.
    for (Widget* item : Vector<Widget*>(_items))
        if (item->getParent() != _innerContainer)
            _items.eraseObject(item);
    const bool horizontal = _direction == Direction::HORIZONTAL;
    float total = 0;
    for (std::size_t i = 0; i < _items.size(); ++i) {
        const Size box = _items.at(i)->getBoundingBox().size;
        // The length is the sum of the item lengths plus one margin between each pair. For
        // example, three items 40 high with a margin of 10 give 140.
        total += (horizontal ? box.width : box.height) + (i > 0 ? _itemsMargin : 0.0f);
    }
    // The cross axis takes the view's own size.
    const Size requested = horizontal ? Size(total, getContentSize().height) : Size(getContentSize().width, total);
    // Resizing the container puts it back at the top; only when it changed.
    if (!requested.equals(_requestedInnerSize))
        setInnerContainerSize(requested);
    const Size& inner = getInnerContainerSize();
    float cursor = horizontal ? 0.0f : inner.height;
    for (Widget* item : _items) {
        const Size box = item->getBoundingBox().size;
        const Vec2& anchor = item->getAnchorPoint();
        if (horizontal) {
            item->setPosition(Vec2(cursor + anchor.x * box.width, inner.height - (1.0f - anchor.y) * box.height));
            cursor += box.width + _itemsMargin;
        } else {
            // Each item's left edge sits at x 0 and its top at the cursor. For example, with an
            // inner height of 140, an item 40 high with anchor y 0.5 gets y 120, and the cursor
            // drops to 90.
            item->setPosition(Vec2(anchor.x * box.width, cursor - (1.0f - anchor.y) * box.height));
            cursor -= box.height + _itemsMargin;
        }
    }
}

// Returns the point at the given fraction of the item's bounding box, in inner-container
// coordinates.
Vec2 ListView::itemPositionWithAnchor(const Widget* item, const Vec2& anchor) const
{
    const Rect box = item->getBoundingBox();
    return Vec2(box.getMinX() + box.size.width * anchor.x, box.getMinY() + box.size.height * anchor.y);
}

Vec2 ListView::destinationForItem(ssize_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint)
{
    // The items are refreshed first so that the item's position is current. Callers check that the
    // index is valid.
    refreshItems();
    const Widget* item = getItem(index);
    const Size& view = getContentSize();
    const Vec2 inView(view.width * positionRatioInView.x, view.height * positionRatioInView.y);
    // This is the container position that moves the item point onto the view point. For example,
    // with a view 200 high and a ratio of 0.5, an item point at y 620 gives -520.
    Vec2 destination = inView - itemPositionWithAnchor(item, itemAnchorPoint);
    const Vec2& current = getInnerContainerPosition();
    // Only the scroll axis moves; the other axis keeps the current position.
    if (_direction == Direction::VERTICAL)
        destination.x = current.x;
    else if (_direction == Direction::HORIZONTAL)
        destination.y = current.y;
    if (!_bounceEnabled)
        destination += getHowMuchOutOfBoundary(destination - current);
    return destination;
}

void ListView::jumpToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint)
{
    if (!getItem(itemIndex))
        return;
    // Any running auto-scroll is stopped so that it does not move the container after the jump.
    stopAutoScroll();
    setInnerContainerPosition(destinationForItem(itemIndex, positionRatioInView, itemAnchorPoint));
    if (_bounceEnabled)
        startBounceBackIfNeeded();
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                            float timeInSec)
{
    if (!getItem(itemIndex))
        return;
    startAutoScrollToDestination(destinationForItem(itemIndex, positionRatioInView, itemAnchorPoint), timeInSec);
}

Widget* ListView::getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const
{
    Widget* closest = nullptr;
    float best = 0;
    for (Widget* item : _items) {
        const Vec2 offset = itemPositionWithAnchor(item, itemAnchorPoint) - targetPosition;
        float distance = offset.length();
        // The distance is measured along the scroll axis alone for VERTICAL and HORIZONTAL, and as
        // a straight-line distance otherwise. Ties go to the earlier item, and an empty list gives
        // null.
        if (_direction == Direction::VERTICAL)
            distance = std::fabs(offset.y);
        else if (_direction == Direction::HORIZONTAL)
            distance = std::fabs(offset.x);
        if (!closest || distance < best) {
            closest = item;
            best = distance;
        }
    }
    return closest;
}

Widget* ListView::getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                        const Vec2& itemAnchorPoint) const
{
    const Size& view = getContentSize();
    const Vec2 inView(view.width * positionRatioInView.x, view.height * positionRatioInView.y);
    // Subtracting the container position turns a point in the view into inner-container
    // coordinates.
    return getClosestItemToPosition(inView - getInnerContainerPosition(), itemAnchorPoint);
}

Widget* ListView::getCenterItemInCurrentView() const
{
    return getClosestItemToPositionInCurrentView(MIDDLE, MIDDLE);
}

// --- magnetic snapping ------------------------------------------------------------------

ScrollView::Extension ListView::boundaryExtension() const
{
    // Past each end, the container may go until the end item sits in the
    // middle of the view, and no further (a short list does not leave the
    // middle empty).
    Extension ext;
    // Only MagneticType::CENTER with items extends the boundary. For example, with a view 200
    // high, an inner container 600 high and the first item's middle at y 580, top = -400 - (-480)
    // = 80.
    if (_magneticType != MagneticType::CENTER || _items.empty())
        return ext;
    const Size& view = getContentSize();
    const Size& inner = getInnerContainerSize();
    const Vec2 middle(view.width / 2.0f, view.height / 2.0f);
    const Vec2 first = middle - itemPositionWithAnchor(_items.front(), MIDDLE);
    const Vec2 last = middle - itemPositionWithAnchor(_items.back(), MIDDLE);
    if (_direction == Direction::HORIZONTAL) {
        ext.left = std::max(0.0f, first.x);
        ext.right = std::max(0.0f, (view.width - inner.width) - last.x);
    } else {
        ext.top = std::max(0.0f, (view.height - inner.height) - first.y);
        ext.bottom = std::max(0.0f, last.y);
    }
    return ext;
}

Vec2 ListView::inertiaDestination(const Vec2& destination) const
{
    if (_magneticType != MagneticType::CENTER || _items.empty())
        return destination;
    const Size& view = getContentSize();
    const Vec2 middle(view.width / 2.0f, view.height / 2.0f);
    const Widget* item = getClosestItemToPosition(middle - destination, MIDDLE);
    Vec2 adjusted = middle - itemPositionWithAnchor(item, MIDDLE);
    if (_direction == Direction::VERTICAL)
        adjusted.x = destination.x;
    else if (_direction == Direction::HORIZONTAL)
        adjusted.y = destination.y;
    return adjusted;
}

void ListView::scrollByWheelStep(int direction)
{
    if (_magneticType != MagneticType::CENTER || _items.empty()) {
        ScrollView::scrollByWheelStep(direction);
        return;
    }
    // The list is not empty, so a centre item exists and the index is valid.
    const ssize_t middle = getIndex(getCenterItemInCurrentView());
    const ssize_t last = static_cast<ssize_t>(_items.size()) - 1;
    // Up brings the item above into the middle.
    scrollToItem(std::clamp<ssize_t>(middle - direction, 0, last), MIDDLE, MIDDLE, 0.0f);
}

void ListView::onReleasedAtRest()
{
    if (_magneticType != MagneticType::CENTER || _items.empty())
        return;
    Widget* item = getCenterItemInCurrentView();
    scrollToItem(getIndex(item), MIDDLE, MIDDLE, MAGNETIC_SCROLL_TIME);
}

} // namespace ui
} // namespace cocos2d
