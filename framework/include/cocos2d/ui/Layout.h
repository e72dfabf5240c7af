#pragma once
// A container widget that places its widget children: ABSOLUTE leaves
// them where they are; HORIZONTAL puts them side by side from the left,
// VERTICAL one below the other from the top, each by its
// LinearLayoutParameter (margins, gravity across the direction; a child
// without one has zero margins). The size of a child is its bounding box,
// so scaled children take their scaled room. The layout pass runs before
// the next visit after a change, or at once with forceDoLayout().
//
// With clipping on, the children are drawn only inside the layout's
// rectangle (by scissor, for either clipping type; a rotated layout clips
// to the box around it) and widgets outside it take no touches.
//
// Anchor (0, 0); content adaptation off.
#include <memory>

#include "cocos2d/ui/Widget.h"

namespace cocos2d {
namespace ui {

class ScissorClip;

class Layout : public Widget {
public:
    enum class Type { ABSOLUTE, VERTICAL, HORIZONTAL };
    enum class ClippingType { STENCIL, SCISSOR };

    static Layout* create();
    bool init() override;

    void setLayoutType(Type type);
    Type getLayoutType() const { return _layoutType; }

    virtual void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }
    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type) { _clippingType = type; }
    ClippingType getClippingType() const { return _clippingType; }

    // Places the children now.
    void forceDoLayout();
    // Places them before the next visit.
    void requestDoLayout()
    {
        _doLayoutDirty = true;
        noteChange();
    }

    using Widget::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    Layout();
    ~Layout() override;

    void onSizeChanged() override;
    virtual void doLayout();

    Type _layoutType = Type::ABSOLUTE;
    bool _clippingEnabled = false;
    ClippingType _clippingType = ClippingType::STENCIL;
    bool _doLayoutDirty = true;
    std::unique_ptr<ScissorClip> _clip;
};

} // namespace ui
} // namespace cocos2d
