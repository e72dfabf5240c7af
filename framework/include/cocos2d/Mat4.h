#pragma once
// A 4x4 matrix stored column-major (OpenGL order): m[12], m[13], m[14] hold
// the translation.
#include "cocos2d/Rect.h"
#include "cocos2d/Vec2.h"
#include "cocos2d/Vec3.h"

namespace cocos2d {

class Mat4 {
public:
    float m[16];

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;

    Mat4();
    // Row-major arguments, as a matrix is written on paper.
    Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
         float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44);

    static Mat4 createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNear, float zFar);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNear, float zFar, Mat4* dst);
    static Mat4 createTranslation(float x, float y, float z);
    static void createTranslation(const Vec3& t, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);
    static Mat4 createScale(float x, float y, float z);
    static void createScale(const Vec3& s, Mat4* dst);
    static void createScale(float x, float y, float z, Mat4* dst);
    // Counter-clockwise rotation by angle radians about the z axis.
    static Mat4 createRotationZ(float angle);
    static void createRotationZ(float angle, Mat4* dst);
    // dst = a * b.
    static void multiply(const Mat4& a, const Mat4& b, Mat4* dst);

    void setIdentity();
    bool isIdentity() const;
    // Post-multiplies: this = this * other.
    void multiply(const Mat4& other) { multiply(*this, other, this); }
    void translate(float x, float y, float z);
    void scale(float x, float y, float z);
    void rotateZ(float angle);

    // False when the matrix is singular (it is then left unchanged).
    bool inverse();
    Mat4 getInversed() const;

    // Transforms a point (w = 1) or a direction (w = 0).
    void transformPoint(Vec3* point) const;
    void transformPoint(const Vec3& point, Vec3* dst) const;
    Vec2 transformPoint(const Vec2& point) const;
    // The axis-aligned box around the transformed corners of `rect`.
    Rect transformRect(const Rect& rect) const;
    void transformVector(Vec3* vector) const;

    Mat4 operator*(const Mat4& other) const;
    Mat4& operator*=(const Mat4& other);
    bool operator==(const Mat4& other) const;
    bool operator!=(const Mat4& other) const { return !(*this == other); }
};

} // namespace cocos2d
