/*
 * A plain width-and-height value with element-wise arithmetic; it converts to Vec2 implicitly, but
 * a Vec2 becomes a Size only explicitly.
 */
#pragma once
// A width and a height in points.
#include "cocos2d/Vec2.h"

namespace cocos2d {

class Size {
public:
    float width = 0.0f;
    float height = 0.0f;

    static const Size ZERO;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    explicit Size(const Vec2& v) : width(v.x), height(v.y) {}

    operator Vec2() const { return Vec2(width, height); }

    void setSize(float w, float h) { width = w; height = h; }
    // Exact float comparison with no tolerance, so sizes that differ only by rounding compare
    // unequal.
    bool equals(const Size& s) const { return width == s.width && height == s.height; }

    Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    // The divisor is not checked: Size(4, 2) / 0 gives infinite width and height.
    Size operator/(float a) const { return Size(width / a, height / a); }
    bool operator==(const Size& s) const { return equals(s); }
    bool operator!=(const Size& s) const { return !equals(s); }
};

} // namespace cocos2d
