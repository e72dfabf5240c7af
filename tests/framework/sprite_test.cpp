// Sprite and nine-slice geometry without a display.
#include "support/DrawingTestSupport.h"

#include "cocos2d/Director.h"
#include "cocos2d/Renderer.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/ui/Scale9Sprite.h"

#include <gtest/gtest.h>

using namespace cocos2d;

namespace {

class SpriteTest : public ::testing::Test {
protected:
    // Each test writes its own opaque white PNG to the scratch path.
    void SetUp() override
    {
        // 40 x 20 image.
        png = drawtest::scratchPath("sprite.png");
        drawtest::writeRgbaPng(png, 40, 20, std::vector<unsigned char>(40 * 20 * 4, 255));
    }
    std::string png;
};

// The vertex at a corner of the node (0 or 1 along each axis).
const V3F_C4B_T2F& corner(const Sprite* sprite, bool right, bool top)
{
    // Returns the vertex whose position is exactly (0 or width, 0 or height). If no vertex
    // matches, it records a failure and returns a static default, so the caller's reference still
    // points at something.
    const Size& size = sprite->getContentSize();
    for (const V3F_C4B_T2F& v : sprite->getVertices())
        if (v.vertices.x == (right ? size.width : 0) && v.vertices.y == (top ? size.height : 0))
            return v;
    static V3F_C4B_T2F none;
    ADD_FAILURE() << "no such corner";
    return none;
}

} // namespace

// The rect (20, 0, 20, 10) is in image pixels with y measured down from the top, so u runs from
// 20/40 = 0.5 to 1 and v from 0 to 10/20 = 0.5. The top-left vertex gets (0.5, 0) and the
// bottom-right (1, 0.5). Flipping X swaps the u ends and flipping Y swaps the v ends. A file that
// does not exist gives nullptr.
TEST_F(SpriteTest, TextureRectIsInImageCoordinatesFromTheTopLeft)
{
    Sprite* sprite = Sprite::create(png);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(40, 20));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    sprite->setTextureRect(Rect(20, 0, 20, 10)); // the top-right quarter
    EXPECT_EQ(sprite->getContentSize(), Size(20, 10));
    EXPECT_FLOAT_EQ(corner(sprite, false, true).texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(corner(sprite, false, true).texCoords.v, 0.0f);
    EXPECT_FLOAT_EQ(corner(sprite, true, false).texCoords.u, 1.0f);
    EXPECT_FLOAT_EQ(corner(sprite, true, false).texCoords.v, 0.5f);

    sprite->setFlippedX(true);
    EXPECT_FLOAT_EQ(corner(sprite, false, true).texCoords.u, 1.0f);
    sprite->setFlippedY(true);
    EXPECT_FLOAT_EQ(corner(sprite, false, true).texCoords.v, 0.5f);
    EXPECT_EQ(Sprite::create(drawtest::scratchPath("missing.png")), nullptr);
}

// The tint and the opacity combine into every vertex colour as RGBA.
TEST_F(SpriteTest, TintAndOpacityGoToTheVertices)
{
    Sprite* sprite = Sprite::create(png);
    sprite->setColor(Color3B(10, 20, 30));
    sprite->setOpacity(40);
    for (const V3F_C4B_T2F& v : sprite->getVertices())
        EXPECT_EQ(v.colors, Color4B(10, 20, 30, 40));
}

// With anchor 0, position (100, 200) and scale (2, -3), the 40 x 20 quad spans x 100 to 100 + 80 =
// 180. In y, the top edge at 20 maps to 200 - 60 = 140 and the bottom edge stays at 200. Drawing
// queues the command and clearCommands drops it from the renderer; the sprite's own triangles
// command keeps its six scene vertices (two triangles).
TEST_F(SpriteTest, QuadIsInSceneCoordinatesAndNegativeScaleFlipsIt)
{
    Sprite* sprite = Sprite::create(png);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(100, 200);
    sprite->setScale(2, -3);
    sprite->draw(Director::getInstance()->getRenderer(), sprite->getNodeToParentTransform(), 0);
    Director::getInstance()->getRenderer()->clearCommands();
    const std::vector<V3F_C4B_T2F> scene = sprite->getTrianglesCommand().getSceneVertices();
    ASSERT_EQ(scene.size(), 6u);
    for (const V3F_C4B_T2F& v : scene) {
        // The first image row (v = 0) now lies lowest.
        if (v.texCoords.v == 0)
            EXPECT_FLOAT_EQ(v.vertices.y, 200 - 60);
        else
            EXPECT_FLOAT_EQ(v.vertices.y, 200);
        EXPECT_FLOAT_EQ(v.vertices.x, v.texCoords.u == 0 ? 100 : 180);
    }
    EXPECT_EQ(sprite->getTrianglesCommand().getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

// The default caps are a third of the image: 40/3 ≈ 13.33 and 20/3 ≈ 6.67. Nine quads of four
// vertices each. Vertex 3 is the bottom-right of the top-left quad: (13.33, 100 - 6.67), u 1/3.
// With left inset 7.428 and right inset 2.284 the frame still ends at x 300, and vertex 3 moves to
// the left inset. At width 4, less than 7.428 + 2.284, the caps shrink so the widest x is 4.
TEST_F(SpriteTest, NineSliceKeepsCornersAndStretchesTheRest)
{
    // Default insets: the image in thirds (40 x 20 -> caps 13.3 x 6.7).
    ui::Scale9Sprite* frame = ui::Scale9Sprite::create(png);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getCapInsets(), Rect(40.0f / 3, 20.0f / 3, 40.0f / 3, 20.0f / 3));
    frame->setContentSize(Size(300, 100));
    EXPECT_EQ(frame->getVertices().size(), 9u * 4);
    // The top-left quad: the corner of the image at its own size.
    const V3F_C4B_T2F& topLeft = frame->getVertices()[0];
    const V3F_C4B_T2F& bottomRightOfCorner = frame->getVertices()[3];
    EXPECT_FLOAT_EQ(topLeft.vertices.y, 100);
    EXPECT_FLOAT_EQ(bottomRightOfCorner.vertices.x, 40.0f / 3);
    EXPECT_FLOAT_EQ(bottomRightOfCorner.vertices.y, 100 - 20.0f / 3);
    EXPECT_FLOAT_EQ(bottomRightOfCorner.texCoords.u, 1.0f / 3);

    // Explicit left and right insets, as a label background uses them.
    frame->setInsetLeft(0.1857f * 40);
    frame->setInsetRight(0.0571f * 40);
    EXPECT_FLOAT_EQ(frame->getInsetLeft(), 0.1857f * 40);
    EXPECT_FLOAT_EQ(frame->getInsetRight(), 0.0571f * 40);
    float maxX = 0;
    for (const V3F_C4B_T2F& v : frame->getVertices())
        maxX = std::max(maxX, v.vertices.x);
    EXPECT_FLOAT_EQ(maxX, 300);
    EXPECT_FLOAT_EQ(frame->getVertices()[3].vertices.x, 0.1857f * 40);

    // Narrower than both caps: they shrink in proportion.
    frame->setContentSize(Size(4, 100));
    float widest = 0;
    for (const V3F_C4B_T2F& v : frame->getVertices())
        widest = std::max(widest, v.vertices.x);
    EXPECT_FLOAT_EQ(widest, 4);
}
