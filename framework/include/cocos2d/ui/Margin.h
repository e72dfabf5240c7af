#pragma once
// Space kept around a widget by the layout it sits in, in points.
namespace cocos2d {
namespace ui {

class Margin {
public:
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    static const Margin ZERO;

    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    bool equals(const Margin& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool operator==(const Margin& other) const { return equals(other); }
    bool operator!=(const Margin& other) const { return !equals(other); }
};

} // namespace ui
} // namespace cocos2d
