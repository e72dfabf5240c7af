/*
 * Implements a 4x4 float matrix stored column by column, m[col * 4 + row], with its translation in
 * m[12..14]. Static create functions fill a destination with orthographic, translation, scale or
 * z-rotation matrices, and the returning overloads wrap them. The three-argument multiply
 * underlies operator* and operator*=. Points are transformed with an implied w of 1 and no
 * perspective divide, vectors without translation.
 */
#include "cocos2d/Mat4.h"

#include <algorithm>

#include <cmath>
#include <cstring>

namespace cocos2d {

namespace {
// Identity in column order; setIdentity copies it and isIdentity compares against it bit for bit.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

const Mat4 Mat4::IDENTITY;
const Mat4 Mat4::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

Mat4::Mat4()
{
    setIdentity();
}

Mat4::Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
           float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
{
    // Arguments are read row by row (m12 is row 1, column 2) but stored column by column, so m12
    // goes to m[4] and m14, the x translation, to m[12].
    m[0] = m11; m[4] = m12; m[8] = m13;  m[12] = m14;
    m[1] = m21; m[5] = m22; m[9] = m23;  m[13] = m24;
    m[2] = m31; m[6] = m32; m[10] = m33; m[14] = m34;
    m[3] = m41; m[7] = m42; m[11] = m43; m[15] = m44;
}

Mat4 Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                       float zFar)
{
    Mat4 dst;
    createOrthographicOffCenter(left, right, bottom, top, zNear, zFar, &dst);
    return dst;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                       float zFar, Mat4* dst)
{
    std::memset(dst->m, 0, sizeof(dst->m));
    // Maps left..right to -1..1: with left 0 and right 100, m[0] is 0.02 and m[12] is -1, so x 0
    // lands on -1 and x 100 on 1; left and right must differ.
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    // Depth maps z = -zNear to -1 and z = -zFar to 1: with near 0 and far 10, m[10] is -0.2 and
    // m[14] is -1, so z 0 gives -1 and z -10 gives 1.
    dst->m[10] = 2.0f / (zNear - zFar);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNear + zFar) / (zNear - zFar);
    dst->m[15] = 1.0f;
}

Mat4 Mat4::createTranslation(float x, float y, float z)
{
    Mat4 dst;
    createTranslation(x, y, z, &dst);
    return dst;
}

void Mat4::createTranslation(const Vec3& t, Mat4* dst)
{
    createTranslation(t.x, t.y, t.z, dst);
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst)
{
    dst->setIdentity();
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

Mat4 Mat4::createScale(float x, float y, float z)
{
    Mat4 dst;
    createScale(x, y, z, &dst);
    return dst;
}

void Mat4::createScale(const Vec3& s, Mat4* dst)
{
    createScale(s.x, s.y, s.z, dst);
}

void Mat4::createScale(float x, float y, float z, Mat4* dst)
{
    dst->setIdentity();
    dst->m[0] = x;
    dst->m[5] = y;
    dst->m[10] = z;
}

Mat4 Mat4::createRotationZ(float angle)
{
    Mat4 dst;
    createRotationZ(angle, &dst);
    return dst;
}

void Mat4::createRotationZ(float angle, Mat4* dst)
{
    dst->setIdentity();
    float c = std::cos(angle);
    float s = std::sin(angle);
    dst->m[0] = c;
    // Counterclockwise for positive radians: with angle pi/2, c is 0 and s is 1, so the x axis
    // (1,0) turns into (0,1).
    dst->m[1] = s;
    dst->m[4] = -s;
    dst->m[5] = c;
}

void Mat4::multiply(const Mat4& a, const Mat4& b, Mat4* dst)
{
    // Built in a temporary so dst may be a or b, as operator*= passes this.
    float product[16];
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[k * 4 + row] * b.m[col * 4 + k];
            product[col * 4 + row] = sum;
        }
    }
    std::memcpy(dst->m, product, sizeof(product));
}

void Mat4::setIdentity()
{
    std::memcpy(m, kIdentity, sizeof(m));
}

bool Mat4::isIdentity() const
{
    // Exact bit comparison: a -0.0 entry or any rounding left by earlier arithmetic makes this
    // false.
    return std::memcmp(m, kIdentity, sizeof(m)) == 0;
}

void Mat4::translate(float x, float y, float z)
{
    multiply(createTranslation(x, y, z));
}

void Mat4::scale(float x, float y, float z)
{
    multiply(createScale(x, y, z));
}

void Mat4::rotateZ(float angle)
{
    multiply(createRotationZ(angle));
}

bool Mat4::inverse()
{
    const float* a = m;
    float inv[16];
    // Each inv entry is a signed 3x3 cofactor, arranged so inv is the adjugate; dividing it by the
    // determinant gives the inverse.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

    // Laplace expansion along the first column, a[0..3], with the matching cofactors inv[0],
    // inv[4], inv[8] and inv[12].
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // A near-singular matrix is left untouched and false is returned.
    if (std::fabs(det) < 1e-12f)
        return false;
    float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i)
        m[i] = inv[i] * invDet;
    return true;
}

Mat4 Mat4::getInversed() const
{
    // For a singular matrix inverse leaves the copy as it was, so that copy is returned.
    Mat4 copy = *this;
    copy.inverse();
    return copy;
}

void Mat4::transformPoint(Vec3* point) const
{
    transformPoint(*point, point);
}

void Mat4::transformPoint(const Vec3& p, Vec3* dst) const
{
    // The fourth row is not used: w is taken as 1 and nothing is divided, which suits affine
    // matrices.
    float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    dst->set(x, y, z);
}

Vec2 Mat4::transformPoint(const Vec2& point) const
{
    Vec3 p(point.x, point.y, 0.0f);
    transformPoint(&p);
    return Vec2(p.x, p.y);
}

void Mat4::transformVector(Vec3* v) const
{
    // Translation m[12..14] is skipped, so directions and offsets change only by rotation and
    // scale.
    float x = v->x * m[0] + v->y * m[4] + v->z * m[8];
    float y = v->x * m[1] + v->y * m[5] + v->z * m[9];
    float z = v->x * m[2] + v->y * m[6] + v->z * m[10];
    v->set(x, y, z);
}

Mat4 Mat4::operator*(const Mat4& other) const
{
    Mat4 dst;
    multiply(*this, other, &dst);
    return dst;
}

Mat4& Mat4::operator*=(const Mat4& other)
{
    // Works in place because multiply copies its result in only after the whole product is
    // computed.
    multiply(*this, other, this);
    return *this;
}

bool Mat4::operator==(const Mat4& other) const
{
    // Bitwise equality, so 0.0 and -0.0 differ while identical NaN entries compare equal.
    return std::memcmp(m, other.m, sizeof(m)) == 0;
}

Rect Mat4::transformRect(const Rect& rect) const
{
    // All four corners are transformed because a rotation can move any of them to an extreme; e.g.
    // a 10x10 rect at the origin turned 45 degrees spans about 14.1 in width.
    const Vec2 corners[4] = {transformPoint(Vec2(rect.getMinX(), rect.getMinY())),
                             transformPoint(Vec2(rect.getMaxX(), rect.getMinY())),
                             transformPoint(Vec2(rect.getMinX(), rect.getMaxY())),
                             transformPoint(Vec2(rect.getMaxX(), rect.getMaxY()))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace cocos2d
