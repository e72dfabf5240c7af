/*
 * Checks cocos2d math types: an orthographic projection that maps the 960 by 640 design area onto
 * clip space from -1 to 1, matrix product order with inverse and rotation, Rect containment,
 * intersection and union, and colour conversions.
 */
#include <gtest/gtest.h>

#include "cocos2d.h"

using namespace cocos2d;

TEST(MathTest, OrthographicProjectionMapsDesignRectToClipSpace)
{
    Mat4 p = Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024);
    Vec3 bl(0, 0, 0), tr(960, 640, 0), mid(480, 320, 0);
    p.transformPoint(&bl);
    p.transformPoint(&tr);
    p.transformPoint(&mid);
    EXPECT_FLOAT_EQ(bl.x, -1.0f);
    EXPECT_FLOAT_EQ(bl.y, -1.0f);
    EXPECT_FLOAT_EQ(tr.x, 1.0f);
    EXPECT_FLOAT_EQ(tr.y, 1.0f);
    EXPECT_NEAR(mid.x, 0.0f, 1e-6);
    EXPECT_NEAR(mid.y, 0.0f, 1e-6);
}

TEST(MathTest, MultiplyAppliesRightHandSideFirstAndInverseUndoesIt)
{
    // The scale is applied first: (1,1) scales to (2,3), then the translation moves it to (12,23).
    Mat4 m = Mat4::createTranslation(10, 20, 0) * Mat4::createScale(2, 3, 1);
    Vec2 p = m.transformPoint(Vec2(1, 1));
    EXPECT_FLOAT_EQ(p.x, 12.0f);
    EXPECT_FLOAT_EQ(p.y, 23.0f);
    Vec2 back = m.getInversed().transformPoint(p);
    EXPECT_NEAR(back.x, 1.0f, 1e-5);
    EXPECT_NEAR(back.y, 1.0f, 1e-5);
    Mat4 r = Mat4::createRotationZ(static_cast<float>(M_PI / 2));
    Vec2 q = r.transformPoint(Vec2(1, 0));
    EXPECT_NEAR(q.x, 0.0f, 1e-6);
    EXPECT_NEAR(q.y, 1.0f, 1e-6);
}

TEST(MathTest, RectContainmentIntersectionAndUnion)
{
    Rect r(10, 10, 20, 10);
    EXPECT_TRUE(r.containsPoint(Vec2(10, 10)));
    EXPECT_TRUE(r.containsPoint(Vec2(30, 20)));
    // Edges are inclusive: the rect spans x 10..30 and y 10..20, so (30,20) is inside and x 30.5
    // is not.
    EXPECT_FALSE(r.containsPoint(Vec2(30.5f, 20)));
    EXPECT_TRUE(r.intersectsRect(Rect(29, 19, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(Rect(31, 0, 5, 5)));
    EXPECT_EQ(r.unionWithRect(Rect(0, 0, 5, 5)), Rect(0, 0, 30, 20));
    EXPECT_EQ(Color3B::GRAY, Color3B(166, 166, 166));
    // 0.5 times 255 is 127.5, which comes out as 128.
    EXPECT_EQ(Color4B(Color4F(1.0f, 0.5f, 0.0f, 1.0f)), Color4B(255, 128, 0, 255));
}
