#pragma once
// A scroll view of widget items in a column (or a row for a horizontal
// list), placed from the top (left) with a margin between items.
//
// With magnetic type CENTER the item nearest the middle of the view snaps
// there when a drag or a flick ends, and the ends of the list may be
// scrolled until the first or last item sits in the middle (no further, so
// a list shorter than the view springs back with its last item there).
// A wheel step then turns it by one item: the one above (wheel up) or below
// the middle one comes to the middle.
#include <sys/types.h>

#include "cocos2d/ui/ScrollView.h"

namespace cocos2d {
namespace ui {

class ListView : public ScrollView {
public:
    enum class MagneticType { NONE, CENTER };

    static ListView* create();
    bool init() override;

    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, ssize_t index);
    void removeItem(ssize_t index);
    void removeAllItems();
    Widget* getItem(ssize_t index) const;
    Vector<Widget*>& getItems() { return _items; }
    // -1 when the widget is not an item.
    ssize_t getIndex(Widget* item) const;

    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void setMagneticType(MagneticType type) { _magneticType = type; }
    MagneticType getMagneticType() const { return _magneticType; }

    // Puts the item's anchor point (fractions of the item) at the point of
    // the view given by ratio (fractions of the view), at once or over time.
    void jumpToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                      float timeInSec = 1.0f);

    // The item whose anchor point is nearest a point of the inner container
    // (along the list's direction); null without items.
    Widget* getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const;
    Widget* getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                  const Vec2& itemAnchorPoint) const;
    Widget* getCenterItemInCurrentView() const;

    // Widgets added as children become items.
    using ScrollView::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    ListView();
    ~ListView() override;

    void doLayout() override;
    void onSizeChanged() override;
    Extension boundaryExtension() const override;
    Vec2 inertiaDestination(const Vec2& destination) const override;
    void onReleasedAtRest() override;
    void scrollByWheelStep(int direction) override;

private:
    // Places the items and sizes the inner container.
    void refreshItems();
    Vec2 itemPositionWithAnchor(const Widget* item, const Vec2& anchor) const;
    Vec2 destinationForItem(ssize_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);

    Vector<Widget*> _items;
    float _itemsMargin = 0;
    MagneticType _magneticType = MagneticType::NONE;
};

} // namespace ui
} // namespace cocos2d
