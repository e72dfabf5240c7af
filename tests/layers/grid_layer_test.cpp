// The graticule's segment list: setters that change nothing draw nothing,
// the fixed divisions, the secondary scale, the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "GridLayer.h"
#include "cocos2d/DrawNode.h"

using namespace cocos2d;
using Segment = DrawNode::Segment;

namespace {

// Checks the line segments GridLayer leaves in its draw node by reading them back as plain data,
// with no window. Each test starts from a 202 × 162 pane drawn once in SetUp, changes flags or
// scales, and filters the segment list by direction, colour or exact endpoints. Coordinates are
// whole or half-whole numbers, so exact float comparisons hold. The redraw counter shows which
// setters repaint. The frame, grey and 2 points wide, is inset by 1 point and is the last four
// segments drawn.
class GridLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid = GridLayer::create();
        ASSERT_NE(grid, nullptr);
        // create() returns an autoreleased node; retaining keeps it alive across the test until
        // TearDown releases it.
        grid->retain();
        grid->setContentSize(Size(202, 162));
        // One explicit draw so the segment list is filled before any setter runs; later setters
        // repaint on their own when a value changes.
        grid->drawGrid();
    }
    void TearDown() override { grid->release(); }

    // Returns a live reference whose contents change on every redraw, so tests that compare before
    // and after copy it first.
    const std::vector<Segment>& segments() const { return grid->getDrawNode()->getSegments(); }

    // Copies the matching segments in drawing order, so later redraws do not change the result.
    std::vector<Segment> select(const std::function<bool(const Segment&)>& keep) const
    {
        std::vector<Segment> out;
        for (const Segment& s : segments())
            if (keep(s))
                out.push_back(s);
        return out;
    }

    // Five flags switched off; the frame still stays, as EveryFlagOffLeavesOnlyTheFrame shows.
    void allOff()
    {
        grid->setCrosshairs(false);
        grid->setMajorTics(false);
        grid->setMinorTics(false);
        grid->setMajorGrid(false);
        grid->setMinorGrid(false);
    }

    GridLayer* grid = nullptr;
};

// Exact equality works because every endpoint here is a whole or half-whole number; the frame's
// segments also pass one of the two tests.
bool horizontal(const Segment& s) { return s.from.y == s.to.y; }
bool vertical(const Segment& s) { return s.from.x == s.to.x; }
bool sameColour(const Color4F& a, const Color4F& b) { return a == b; }

const Color4F kFrame(0.5f, 0.5f, 0.5f, 1);
const Color4F kMajor(0.15f, 0.15f, 0.15f, 1);

} // namespace

TEST_F(GridLayerTest, SettersWithTheStoredValueDrawNothing)
{
    const unsigned before = grid->getRedrawCount();
    grid->setCrosshairs(true);
    grid->setMajorTics(true);
    grid->setMinorTics(true);
    grid->setMajorGrid(true);
    grid->setMinorGrid(true);
    grid->setHorizontalLines(true);
    grid->setVerticalLines(true);
    grid->setSecondaryScale(false);
    grid->setFixedDivisions(true);
    grid->setPrimaryOriginAndSpacing(0, 400);
    grid->setSecondaryOriginAndSpacing(0, 400);
    EXPECT_EQ(grid->getRedrawCount(), before);
    // Spacing 50 repaints once even with fixed divisions on, so the stored scale is compared apart
    // from which divisions are shown.
    grid->setPrimaryOriginAndSpacing(0, 50);
    EXPECT_EQ(grid->getRedrawCount(), before + 1);
    // Same value again: no repaint. Only the minor-grid change adds the second.
    grid->setPrimaryOriginAndSpacing(0, 50);
    grid->setMinorGrid(false);
    EXPECT_EQ(grid->getRedrawCount(), before + 2);
}

TEST_F(GridLayerTest, EveryFlagOffLeavesOnlyTheFrame)
{
    allOff();
    ASSERT_EQ(segments().size(), 4u);
    // Inset by 1 point from the 202 × 162 content, so a 2-point line centred on the corner stays
    // inside the pane.
    const Vec2 corners[4] = {Vec2(1, 1), Vec2(201, 1), Vec2(201, 161), Vec2(1, 161)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(segments()[i].from, corners[i]);
        EXPECT_EQ(segments()[i].to, corners[(i + 1) % 4]);
        EXPECT_TRUE(sameColour(segments()[i].color, kFrame));
        EXPECT_EQ(segments()[i].width, 2);
    }
}

TEST_F(GridLayerTest, MajorGridAtTheDivisions)
{
    allOff();
    grid->setMajorGrid(true);
    // Fixed: 10 columns of 20 points from x = 1, 8 rows of 20 points from y = 1.
    const auto lines = select([](const Segment& s) { return sameColour(s.color, kMajor); });
    std::vector<float> xs, ys;
    for (const Segment& s : lines)
        (vertical(s) ? xs : ys).push_back(vertical(s) ? s.from.x : s.from.y);
    EXPECT_EQ(xs, (std::vector<float>{1, 21, 41, 61, 81, 101, 121, 141, 161, 181}));
    EXPECT_EQ(ys, (std::vector<float>{1, 21, 41, 61, 81, 101, 121, 141}));

    // Primary scale from origin 7 every 50 points.
    grid->setFixedDivisions(false);
    // From origin 7 every 50 points: 7, 57, 107, 157; the next line, 207, lies past the top edge
    // at 161.
    grid->setPrimaryOriginAndSpacing(7, 50);
    ys.clear();
    for (const Segment& s : select([](const Segment& s) { return horizontal(s) && sameColour(s.color, kMajor); }))
        ys.push_back(s.from.y);
    EXPECT_EQ(ys, (std::vector<float>{7, 57, 107, 157}));
}

TEST_F(GridLayerTest, SpacingOfPointTwoOrLessSelectsTheFixedDivisions)
{
    const std::vector<Segment> fixed = segments();
    grid->setFixedDivisions(false);
    // Spacings of 0.2 or less, negative ones and NaN all fall back to the same segments as the
    // fixed 10 × 8 divisions.
    for (float spacing : {0.2f, 0.0f, -30.0f, NAN}) {
        grid->setPrimaryOriginAndSpacing(5, spacing);
        ASSERT_EQ(segments().size(), fixed.size()) << spacing;
        for (std::size_t i = 0; i < fixed.size(); ++i) {
            EXPECT_EQ(segments()[i].from, fixed[i].from) << spacing;
            EXPECT_EQ(segments()[i].to, fixed[i].to) << spacing;
        }
    }
}

TEST_F(GridLayerTest, SecondaryScaleTicsTheLeftEdgeOnly)
{
    allOff();
    grid->setMajorTics(true);
    grid->setFixedDivisions(false);
    grid->setPrimaryOriginAndSpacing(0, 50);
    // Spacing -30 counts as 30: 10, 40, …, 160 on the left, with 190 past the top edge.
    grid->setSecondaryOriginAndSpacing(10, -30); // used by its absolute value
    grid->setSecondaryScale(true);
    std::vector<float> left, right;
    for (const Segment& s : select(horizontal)) {
        // Left tics run 4 points inward from the frame line at x = 1; right tics end on the frame
        // line at x = 201.
        if (s.from.x == 1 && s.to.x == 5)
            left.push_back(s.from.y);
        if (s.from.x == 197 && s.to.x == 201)
            right.push_back(s.from.y);
    }
    EXPECT_EQ(left, (std::vector<float>{10, 40, 70, 100, 130, 160}));
    // The right edge keeps the primary scale: origin 0 every 50 points.
    EXPECT_EQ(right, (std::vector<float>{0, 50, 100, 150}));

    grid->setSecondaryScale(false);
    left.clear();
    for (const Segment& s : select(horizontal))
        if (s.from.x == 1 && s.to.x == 5)
            left.push_back(s.from.y);
    EXPECT_EQ(left, (std::vector<float>{0, 50, 100, 150}));

    // A secondary spacing that cannot make a scale keeps the fixed 8 rows.
    grid->setSecondaryScale(true);
    grid->setSecondaryOriginAndSpacing(10, 0);
    left.clear();
    for (const Segment& s : select(horizontal))
        if (s.from.x == 1 && s.to.x == 5)
            left.push_back(s.from.y);
    // Spacing 0 cannot make a secondary scale, so the left tics fall back to the fixed rows, not
    // to the primary scale.
    EXPECT_EQ(left, (std::vector<float>{1, 21, 41, 61, 81, 101, 121, 141}));
}

TEST_F(GridLayerTest, CrosshairsTicTheCentreLineOnBothSides)
{
    allOff();
    grid->setMajorTics(true);
    grid->setCrosshairs(true);
    // The vertical crosshair at x = 101, the middle of the inset frame, spans the full height from
    // 1 to 161.
    const auto centre = select([](const Segment& s) { return vertical(s) && s.from.x == 101 && s.from.y == 1 && s.to.y == 161; });
    ASSERT_EQ(centre.size(), 1u);
    EXPECT_EQ(centre[0].to.y, 161);
    // Row 1: from 97 to 105 at every fixed row.
    EXPECT_EQ(select([](const Segment& s) { return horizontal(s) && s.from.x == 97 && s.to.x == 105; }).size(), 8u);
    // No tics along the horizontal centre (y = 81).
    EXPECT_TRUE(select([](const Segment& s) { return vertical(s) && (s.from.y == 77 || s.to.y == 85); }).empty());
    // Bottom tics rise 4 points, top tics hang 4 points.
    EXPECT_EQ(select([](const Segment& s) { return vertical(s) && s.from.y == 1 && s.to.y == 5; }).size(), 10u);
    EXPECT_EQ(select([](const Segment& s) { return vertical(s) && s.from.y == 157 && s.to.y == 161; }).size(), 10u);
}

TEST_F(GridLayerTest, TwoPointsOrLessDrawOnlyTheFrameThatWay)
{
    // A pane 2 points wide: the inset frame leaves no room, so no interior vertical lines or
    // vertical tics are drawn.
    grid->setContentSize(Size(2, 162));
    grid->drawGrid();
    EXPECT_TRUE(select([](const Segment& s) { return vertical(s) && s.from.y >= 1 && s.to.y == 161 &&
                                                     !sameColour(s.color, kFrame); })
                    .empty());
    EXPECT_TRUE(select([](const Segment& s) { return vertical(s) && s.to.y > s.from.y && s.to.y - s.from.y <= 4; }).empty());
    EXPECT_EQ(select([](const Segment& s) { return sameColour(s.color, kFrame); }).size() >= 4u, true);

    // Height 1.5: no horizontal line other than the frame.
    grid->setContentSize(Size(202, 1.5f));
    grid->drawGrid();
    EXPECT_TRUE(select([](const Segment& s) { return horizontal(s) && !sameColour(s.color, kFrame); }).empty());
    const auto& all = segments();
    ASSERT_GE(all.size(), 4u);
    // The frame comes last, so its first segment starts four from the end at the corner (1, 1).
    EXPECT_EQ(all[all.size() - 4].from, Vec2(1, 1));
}
