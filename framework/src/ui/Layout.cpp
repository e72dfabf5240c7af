/*
 * A container widget that places its Widget children in one of three ways: it leaves them where
 * they are (ABSOLUTE), stacks them top to bottom (VERTICAL), or lines them up left to right
 * (HORIZONTAL). Each child's LinearLayoutParameter margin and gravity adjust where it goes.
 * Changes to the child list, the layout type and the size only call requestDoLayout. The actual
 * placement happens in visit, before drawing, whenever _doLayoutDirty is set. When clipping is
 * enabled, drawing is wrapped in the scissor clip's begin and end calls.
 */
#include "cocos2d/ui/Layout.h"

#include "ScissorClip.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/ui/LinearLayoutParameter.h"

#include <new>

namespace cocos2d {
namespace ui {

Layout::Layout() : _clip(new ScissorClip()) {}

Layout::~Layout() = default;

Layout* Layout::create()
{
    auto* layout = new (std::nothrow) Layout();
    return autoreleaseOnInit(layout, layout && layout->init());
}

bool Layout::init()
{
    if (!Widget::init())
        return false;
    // The layout keeps the size it is given instead of taking its size from content; it starts
    // empty, with its anchor at the bottom left.
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    return true;
}

void Layout::setLayoutType(Type type)
{
    _layoutType = type;
    requestDoLayout();
}

void Layout::forceDoLayout()
{
    doLayout();
}

void Layout::addChild(Node* child, int localZOrder, int tag)
{
    Widget::addChild(child, localZOrder, tag);
    requestDoLayout();
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name)
{
    Widget::addChild(child, localZOrder, name);
    requestDoLayout();
}

void Layout::removeChild(Node* child, bool cleanup)
{
    Widget::removeChild(child, cleanup);
    requestDoLayout();
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    Widget::removeAllChildrenWithCleanup(cleanup);
    requestDoLayout();
}

void Layout::onSizeChanged()
{
    requestDoLayout();
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    // Placement is lazy, so several changes within one frame lead to a single layout pass just
    // before drawing.
    if (_doLayoutDirty)
        doLayout();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // Begin and end must bracket the whole widget visit so that every child is clipped.
    _clip->begin(renderer, this);
    Widget::visit(renderer, parentTransform, parentFlags);
    _clip->end(renderer, this);
}

namespace {

using Gravity = LinearLayoutParameter::LinearGravity;

struct Placement {
    Margin margin;
    Gravity gravity = Gravity::NONE;
};

// Children without a LinearLayoutParameter get the default Margin and gravity NONE, which places
// them by the type's default alignment.
Placement placementOf(const Widget* child)
{
    Placement placement;
    if (auto* parameter = dynamic_cast<const LinearLayoutParameter*>(child->getLayoutParameter())) {
        placement.margin = parameter->getMargin();
        placement.gravity = parameter->getGravity();
    }
    return placement;
}

} // namespace

void Layout::doLayout()
{
    // The flag is cleared first, so even ABSOLUTE, which moves nothing, counts as laid out.
    _doLayoutDirty = false;
    if (_layoutType == Type::ABSOLUTE)
        return;
    // Children are sorted first so that stacking follows the sorted child order.
    sortAllChildren();
    const Size& size = _contentSize;
    // The cursor is the next free edge: the top for VERTICAL (y grows upward) and the left for
    // HORIZONTAL.
    float cursor = _layoutType == Type::VERTICAL ? size.height : 0.0f;
    for (Node* node : _children) {
        auto* child = dynamic_cast<Widget*>(node);
        // Children that are not Widgets keep their position and take up no space.
        if (!child)
            continue;
        const Placement placement = placementOf(child);
        const Margin& margin = placement.margin;
        const Vec2& anchor = child->getAnchorPoint();
        const Size box = child->getBoundingBox().size;
        Vec2 position;
        if (_layoutType == Type::VERTICAL) {
            position.x = anchor.x * box.width;
            // VERTICAL defaults to left alignment; RIGHT puts the right edge at width minus
            // margin.right; CENTER_HORIZONTAL centres the child, shifted by half the difference
            // between the left and right margins.
            if (placement.gravity == Gravity::RIGHT)
                position.x = size.width - (1.0f - anchor.x) * box.width - margin.right;
            else if (placement.gravity == Gravity::CENTER_HORIZONTAL)
                position.x = size.width / 2.0f - box.width * (0.5f - anchor.x) + (margin.left - margin.right) / 2.0f;
            else
                position.x += margin.left;
            const float top = cursor - margin.top;
            // For example, with a height of 100, margin top 5 and bottom 3, and a child 20 high
            // with anchor y 0.5: top = 95, y = 85, and the cursor moves to 72.
            position.y = top - (1.0f - anchor.y) * box.height;
            cursor = top - box.height - margin.bottom;
        } else {
            const float left = cursor + margin.left;
            position.x = left + anchor.x * box.width;
            // HORIZONTAL defaults to top alignment, which BOTTOM or CENTER_VERTICAL override. For
            // example, margin left 4 and a child 30 wide with anchor x 0.5 give x = 19.
            position.y = size.height - (1.0f - anchor.y) * box.height - margin.top;
            if (placement.gravity == Gravity::BOTTOM)
                position.y = anchor.y * box.height + margin.bottom;
            else if (placement.gravity == Gravity::CENTER_VERTICAL)
                position.y = size.height / 2.0f - box.height * (0.5f - anchor.y) + (margin.bottom - margin.top) / 2.0f;
            cursor = left + box.width + margin.right;
        }
        child->setPosition(position);
    }
}

} // namespace ui
} // namespace cocos2d
