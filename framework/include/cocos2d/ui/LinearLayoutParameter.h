#pragma once
// Placement in a horizontal or vertical layout: margins and the gravity
// across the layout's direction (a row centres its widgets vertically with
// CENTER_VERTICAL; a column places them left, right or centred).
#include "cocos2d/ui/LayoutParameter.h"

namespace cocos2d {
namespace ui {

class LinearLayoutParameter : public LayoutParameter {
public:
    enum class LinearGravity { NONE, LEFT, TOP, RIGHT, BOTTOM, CENTER_VERTICAL, CENTER_HORIZONTAL };

    static LinearLayoutParameter* create();

    void setGravity(LinearGravity gravity) { _linearGravity = gravity; }
    LinearGravity getGravity() const { return _linearGravity; }

protected:
    LinearLayoutParameter() : LayoutParameter(Type::LINEAR) {}

    LinearGravity _linearGravity = LinearGravity::NONE;
};

} // namespace ui
} // namespace cocos2d
