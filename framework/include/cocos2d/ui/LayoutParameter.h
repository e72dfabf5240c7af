#pragma once
// How a layout places one widget: the margins around it. Subclasses add
// what their kind of layout needs (LinearLayoutParameter: gravity).
#include "cocos2d/Ref.h"
#include "cocos2d/ui/Margin.h"

namespace cocos2d {
namespace ui {

class LayoutParameter : public Ref {
public:
    enum class Type { NONE, LINEAR };

    static LayoutParameter* create();

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterType; }

protected:
    LayoutParameter() = default;
    explicit LayoutParameter(Type type) : _layoutParameterType(type) {}

    Margin _margin;
    Type _layoutParameterType = Type::NONE;
};

} // namespace ui
} // namespace cocos2d
