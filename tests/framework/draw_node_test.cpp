// Draw-node geometry, inspected without a display.
#include "cocos2d/Director.h"
#include "cocos2d/DrawNode.h"
#include "cocos2d/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace cocos2d;

namespace {

// Starts at extreme values so that the first vertex replaces all four; an empty range leaves min
// above max.
struct Bounds {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
};

// Scans vertices[first, first + count); the caller must keep that range inside the vector.
Bounds boundsOf(const std::vector<DrawNode::Vertex>& vertices, std::size_t first, std::size_t count)
{
    Bounds b;
    for (std::size_t i = first; i < first + count; ++i) {
        b.minX = std::min(b.minX, vertices[i].position.x);
        b.maxX = std::max(b.maxX, vertices[i].position.x);
        b.minY = std::min(b.minY, vertices[i].position.y);
        b.maxY = std::max(b.maxY, vertices[i].position.y);
    }
    return b;
}

} // namespace

TEST(DrawNodeTest, LinesAreQuadsOfTheLineWidthCentredOnTheSegment)
{
    // Lines are drawn 2 units wide, so each is expected to become a quad 1 unit either side of its
    // segment.
    DrawNode* node = DrawNode::create(2);
    ASSERT_NE(node, nullptr);
    node->drawLine(Vec2(10, 20), Vec2(110, 20), Color4F::RED);
    node->drawLine(Vec2(50, 0), Vec2(50, 80), Color4F::GREEN);
    ASSERT_EQ(node->getSegments().size(), 2u);
    EXPECT_EQ(node->getSegments()[0].width, 2);
    // Each line becomes two triangles of 3 vertices, so two lines give 12.
    ASSERT_EQ(node->getTriangles().size(), 12u);

    const Bounds horizontal = boundsOf(node->getTriangles(), 0, 6);
    EXPECT_FLOAT_EQ(horizontal.minX, 10);
    EXPECT_FLOAT_EQ(horizontal.maxX, 110);
    // The horizontal line at y 20 and width 2 spans y 19 to 21, while its x extent stays exactly
    // at the end points 10 and 110.
    EXPECT_FLOAT_EQ(horizontal.minY, 19);
    EXPECT_FLOAT_EQ(horizontal.maxY, 21);
    const Bounds vertical = boundsOf(node->getTriangles(), 6, 6);
    EXPECT_FLOAT_EQ(vertical.minX, 49);
    EXPECT_FLOAT_EQ(vertical.maxX, 51);
    EXPECT_FLOAT_EQ(vertical.minY, 0);
    EXPECT_FLOAT_EQ(vertical.maxY, 80);
    // Color4F::RED is stored per vertex as bytes, so full-intensity red becomes 255, 0, 0, 255.
    EXPECT_EQ(node->getTriangles()[0].color, Color4B(255, 0, 0, 255));

    // A diagonal keeps its width across the segment.
    node->clear();
    node->drawLine(Vec2(0, 0), Vec2(30, 40), Color4F::WHITE);
    const auto& t = node->getTriangles();
    // The segment from (0,0) to (30,40) is 50 long, so vertices 0 and 2 lie across the width (2
    // apart) and vertices 0 and 1 lie along the length (50 apart).
    EXPECT_NEAR(t[0].position.distance(t[2].position), 2, 1e-4);
    EXPECT_NEAR(t[0].position.distance(t[1].position), 50, 1e-4);
}

TEST(DrawNodeTest, PolylinesRectanglesDotsAndCirclesRecordTheirParts)
{
    DrawNode* node = DrawNode::create(2);
    const Vec2 trace[] = {Vec2(0, 0), Vec2(10, 5), Vec2(20, 0)};
    node->drawPoly(trace, 3, false, Color4F::BLUE);
    // An open polyline of 3 points has 2 segments; the closed one adds 3 more (5 in total), and a
    // rectangle adds 4 (9 in total).
    EXPECT_EQ(node->getSegments().size(), 2u);
    node->drawPoly(trace, 3, true, Color4F::BLUE);
    EXPECT_EQ(node->getSegments().size(), 5u);
    node->drawRect(Vec2(0, 0), Vec2(40, 30), Color4F::WHITE);
    EXPECT_EQ(node->getSegments().size(), 9u);

    node->drawPoints(trace, 3, 2, Color4F::RED);
    ASSERT_EQ(node->getDots().size(), 3u);
    // Three dots of 6 vertices each are the last 18; the second dot, at (10, 5) with size 2, spans
    // 9 to 11 across and 4 to 6 up.
    const std::size_t dotStart = node->getTriangles().size() - 18;
    const Bounds dot = boundsOf(node->getTriangles(), dotStart + 6, 6);
    EXPECT_FLOAT_EQ(dot.minX, 9);
    EXPECT_FLOAT_EQ(dot.maxX, 11);
    EXPECT_FLOAT_EQ(dot.minY, 4);
    EXPECT_FLOAT_EQ(dot.maxY, 6);

    node->drawSolidRect(Vec2(5, 6), Vec2(15, 26), Color4F(0, 0.6f, 0.937f, 0.5f));
    ASSERT_EQ(node->getFills().size(), 1u);
    const Bounds fill = boundsOf(node->getTriangles(), node->getTriangles().size() - 6, 6);
    EXPECT_FLOAT_EQ(fill.minX, 5);
    EXPECT_FLOAT_EQ(fill.maxY, 26);
    // An alpha of 0.5 is stored as the byte 128.
    EXPECT_EQ(node->getTriangles().back().color.a, 128);

    node->clear();
    // Radius 40 with a y scale of 0.5 gives an ellipse with half-axes 40 and 20, split into 40
    // segments; each start point must satisfy the ellipse equation, and the last segment must end
    // where the first one starts.
    node->drawCircle(Vec2(100, 50), 40, 0, 40, false, 1, 0.5f, Color4F::GREEN);
    ASSERT_EQ(node->getSegments().size(), 40u);
    for (const DrawNode::Segment& s : node->getSegments()) {
        const float dx = (s.from.x - 100) / 40;
        const float dy = (s.from.y - 50) / 20;
        EXPECT_NEAR(dx * dx + dy * dy, 1, 1e-4);
    }
    EXPECT_EQ(node->getSegments().back().to, node->getSegments().front().from);
    node->clear();
    EXPECT_TRUE(node->getSegments().empty() && node->getDots().empty() && node->getTriangles().empty());
}

// Several draws without a change must fill the vertex buffer only once; a clear followed by a new
// line must refill it once more.
TEST(DrawNodeTest, UploadsOncePerRebuild)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    DrawNode* node = DrawNode::create(2);
    node->drawLine(Vec2(0, 0), Vec2(10, 0), Color4F::WHITE);
    for (int frame = 0; frame < 3; ++frame)
        node->draw(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->getBufferUpdateCount(), 1u);
    node->clear();
    node->drawLine(Vec2(0, 0), Vec2(20, 0), Color4F::WHITE);
    node->draw(renderer, Mat4::IDENTITY, 0);
    node->draw(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->getBufferUpdateCount(), 2u);
    // No frame renders these draws, so the commands they queued are dropped here so that they do
    // not reach a later frame.
    renderer->clearCommands();
}
