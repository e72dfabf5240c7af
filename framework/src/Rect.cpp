/*
 * Implements point containment, overlap and union for axis-aligned rectangles, all worked out from
 * each rectangle's min and max edges.
 */
#include "cocos2d/Rect.h"

#include <algorithm>

namespace cocos2d {

const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

bool Rect::containsPoint(const Vec2& p) const
{
    return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& r) const
{
    // Edges that only touch count as intersecting, because only a strict less-than separates the
    // two rectangles.
    return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
             r.getMaxY() < getMinY());
}

Rect Rect::unionWithRect(const Rect& r) const
{
    float minX = std::min(getMinX(), r.getMinX());
    float minY = std::min(getMinY(), r.getMinY());
    float maxX = std::max(getMaxX(), r.getMaxX());
    float maxY = std::max(getMaxY(), r.getMaxY());
    // Example: (0,0,2,2) with (1,1,3,3) has max edges 4,4, so the union is (0,0,4,4).
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace cocos2d
