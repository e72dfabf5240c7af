/*
 * A float 2D vector with component-wise arithmetic and geometric helpers. Every comparison here is
 * exact except fuzzyEquals.
 */
#pragma once
// A 2D point or vector in points.
#include <cmath>

namespace cocos2d {

class Vec2 {
public:
    float x = 0.0f;
    float y = 0.0f;

    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 UNIT_X;
    static const Vec2 UNIT_Y;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_LEFT;
    static const Vec2 ANCHOR_MIDDLE_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_TOP;
    static const Vec2 ANCHOR_MIDDLE_BOTTOM;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    void set(float xx, float yy) { x = xx; y = yy; }
    void setZero() { x = y = 0.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f; }

    // lengthSquared skips the square root, so compare it against a squared limit when only
    // ordering matters.
    float length() const { return std::sqrt(x * x + y * y); }
    float lengthSquared() const { return x * x + y * y; }
    float getLength() const { return length(); }
    float distance(const Vec2& v) const { return (*this - v).length(); }
    float getDistance(const Vec2& v) const { return distance(v); }
    float distanceSquared(const Vec2& v) const { return (*this - v).lengthSquared(); }
    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    // This is the z of the 3D cross product. It is positive when v lies counter-clockwise of this
    // vector: (1,0) cross (0,1) gives 1.
    float cross(const Vec2& v) const { return x * v.y - y * v.x; }
    // A zero vector comes back unchanged rather than being divided by zero. For example, (3,4) has
    // length 5 and gives (0.6,0.8).
    Vec2 getNormalized() const
    {
        float n = length();
        return n > 0.0f ? Vec2(x / n, y / n) : *this;
    }
    void normalize() { *this = getNormalized(); }
    Vec2 getMidpoint(const Vec2& other) const { return Vec2((x + other.x) * 0.5f, (y + other.y) * 0.5f); }
    // The result is in radians in [-π, π], measured from the +x axis. For example, (0,1) gives
    // π/2.
    float getAngle() const { return std::atan2(y, x); }
    bool equals(const Vec2& v) const { return x == v.x && y == v.y; }
    // The check is inclusive on each axis separately, not on the distance.
    bool fuzzyEquals(const Vec2& v, float variance) const
    {
        return std::fabs(x - v.x) <= variance && std::fabs(y - v.y) <= variance;
    }
    // The result is not clamped: alpha 0 gives this vector and 1 gives other. For example, (0,0)
    // to (10,0) at 0.25 gives (2.5,0).
    Vec2 lerp(const Vec2& other, float alpha) const { return *this * (1.0f - alpha) + other * alpha; }

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) { x += v.x; y += v.y; return *this; }
    Vec2& operator-=(const Vec2& v) { x -= v.x; y -= v.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vec2& operator/=(float s) { x /= s; y /= s; return *this; }
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }
    // Orders by x, then by y, so vectors can key ordered containers. For example, (1,5) < (2,0).
    bool operator<(const Vec2& v) const { return x < v.x || (x == v.x && y < v.y); }
};

// Lets the scalar stand on the left, as in 2 * v.
inline Vec2 operator*(float s, const Vec2& v) { return v * s; }

using Point = Vec2;

} // namespace cocos2d
