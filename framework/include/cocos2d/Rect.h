/*
 * Declares an axis-aligned rectangle value with edge accessors, comparison, containment,
 * intersection and union. The accessors only add the size to the origin, so with a negative width
 * getMaxX falls below getMinX.
 */
#pragma once
// An axis-aligned rectangle: origin at its bottom left, then its size.
#include "cocos2d/Size.h"
#include "cocos2d/Vec2.h"

namespace cocos2d {

class Rect {
public:
    Vec2 origin;
    Size size;

    static const Rect ZERO;

    Rect() = default;
    Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    void setRect(float x, float y, float w, float h)
    {
        origin.set(x, y);
        size.setSize(w, h);
    }

    float getMinX() const { return origin.x; }
    // Example: origin x 10 and width 4 give a mid of 12 and a max of 14.
    float getMidX() const { return origin.x + size.width * 0.5f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height * 0.5f; }
    float getMaxY() const { return origin.y + size.height; }

    bool equals(const Rect& r) const { return origin == r.origin && size == r.size; }
    // Inclusive on every edge.
    bool containsPoint(const Vec2& p) const;
    bool intersectsRect(const Rect& r) const;
    // The smallest rectangle holding both.
    Rect unionWithRect(const Rect& r) const;
    // Grows this rectangle in place so that it covers r as well.
    void merge(const Rect& r) { *this = unionWithRect(r); }

    bool operator==(const Rect& r) const { return equals(r); }
    bool operator!=(const Rect& r) const { return !equals(r); }
};

} // namespace cocos2d
