/*
 * A float 3D point with component-wise add, subtract and scale. Equality compares each component
 * exactly, and there is no division or normalising.
 */
#pragma once
// A 3D point, used where matrices transform vertices.
#include <cmath>

namespace cocos2d {

class Vec3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static const Vec3 ZERO;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    void set(float xx, float yy, float zz) { x = xx; y = yy; z = zz; }
    // This is the Euclidean length; for example, (2,3,6) gives 7.
    float length() const { return std::sqrt(x * x + y * y + z * z); }

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }
};

} // namespace cocos2d
