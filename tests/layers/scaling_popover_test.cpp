// The scale popover without a display: which quarter of the box image each
// step shows, how far the bars fill, when it rebuilds, and the fade.
#include <gtest/gtest.h>

#include <vector>

#include "ScalingPopoverLayer.h"
#include "cocos2d/Director.h"
#include "cocos2d/Label.h"
#include "cocos2d/Renderer.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/ui/ImageView.h"
#include "support/AppStateReset.h"

using namespace cocos2d;
using Role = ScalingPopoverLayer::BoxRole;

namespace {

// Each test gets a fresh popover after the shared app state is reset. retain keeps the
// autoreleased layer alive across visits because it is never added to a running scene, and
// TearDown balances it with release.
class ScalingPopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAppStateForLayers();
        popover = ScalingPopoverLayer::create();
        ASSERT_NE(popover, nullptr);
        popover->retain();
        popover->setContentSize(Size(960, 640));
        popover->setOpacity(0); // as the scene adds it
    }
    void TearDown() override
    {
        popover->release();
        // Each visit queues commands in the shared renderer, so they are cleared to keep them from
        // carrying into the next test.
        Director::getInstance()->getRenderer()->clearCommands();
    }
    // A visit with the identity transform is what applies pending changes: it rebuilds after
    // setters and advances the fade by one step, as the fade expectations below show.
    void visit() { popover->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0); }

    // Classifies each box by comparing its texture rect with every quarter. A box matching none
    // counts as Plain, and if several quarters matched, the last one in the list would win.
    std::vector<Role> roles() const
    {
        std::vector<Role> out;
        for (Sprite* box : popover->boxes()) {
            Role role = Role::Plain;
            for (Role r : {Role::Plain, Role::Start, Role::Marked})
                if (box->getTextureRect().equals(popover->quarterFor(r)))
                    role = r;
            out.push_back(role);
        }
        return out;
    }

    ScalingPopoverLayer* popover = nullptr;
};

} // namespace

// With six boxes, {4, 1} gives Start at index 1, Marked at 4 and at the 2 and 3 between them, and
// Plain at 0 and 5. Out-of-range steps such as {-1, 9} leave every box Marked.
TEST_F(ScalingPopoverTest, BoxesMarkTheCurrentStepTheStartAndTheStepsBetween)
{
    struct Case {
        int current, start;
        std::vector<Role> expected;
    };
    const Role P = Role::Plain, S = Role::Start, M = Role::Marked;
    const Case cases[] = {
        {4, 1, {P, S, M, M, M, P}},
        {1, 4, {P, M, M, M, S, P}}, // start above the current step
        {2, 2, {P, P, M, P, P, P}}, // the same step: marked as current only
        {-1, 9, {M, M, M, M, M, M}},
    };
    // With no horizontal steps, the pool holds only the six vertical boxes, so roles() lines up
    // with the expected vectors.
    popover->setHorizontalCount(0);
    for (const Case& c : cases) {
        popover->setVerticalCount(6);
        popover->setVerticalIndex(c.current);
        popover->setVerticalStartIndex(c.start);
        visit();
        EXPECT_EQ(roles(), c.expected) << c.current << " from " << c.start;
    }
    // Both scales as boxes: the pool grows, and shrinks again.
    popover->setHorizontalCount(16);
    visit();
    // 22 = 6 vertical boxes + 16 horizontal ones in one pool.
    EXPECT_EQ(popover->boxes().size(), 22u);
    popover->setHorizontalCount(0);
    popover->setVerticalCount(3);
    visit();
    // Shrinking both scales leaves exactly the three vertical boxes, not a pool left over from the
    // larger build.
    EXPECT_EQ(popover->boxes().size(), 3u);
    // The quarters: top left plain, top right start, bottom left marked.
    const Rect plain = popover->quarterFor(Role::Plain);
    // The quarters are stated relative to the plain quarter's size, so the test holds for any
    // texture dimensions.
    EXPECT_TRUE(popover->quarterFor(Role::Start).equals(Rect(plain.size.width, 0, plain.size.width, plain.size.height)));
    EXPECT_TRUE(popover->quarterFor(Role::Marked).equals(Rect(0, plain.size.height, plain.size.width, plain.size.height)));
}

// Bars are 75% of the glass image in each direction. Index 40 of 100 fills 0.4 of the vertical
// bar. On the horizontal scale of 10, index 40 gives 4x, which clamps to the full bar; 150 clamps
// both bars; -5 gives zero; 5 fills 0.05 and 0.5.
TEST_F(ScalingPopoverTest, BarsFillInProportionAndClampAtBothEnds)
{
    popover->setVerticalBoxes(false);
    popover->setHorizontalBoxes(false);
    popover->setVerticalCount(100);
    popover->setHorizontalCount(10);
    const float glassHeight = 64.0f, glassWidth = 64.0f; // magnifying-glass.png
    const float v = glassHeight * 0.75f, r = glassWidth * 0.75f;
    struct Case {
        int index;
        float vertical, horizontal;
    };
    for (const Case& c : {Case{40, 0.4f * v, 4.0f * r}, Case{150, v, r}, Case{-5, 0.0f, 0.0f}, Case{5, 0.05f * v, 0.5f * r}}) {
        popover->setVerticalIndex(c.index);
        popover->setHorizontalIndex(c.index);
        visit();
        EXPECT_NEAR(popover->verticalBarFill()->getContentSize().height, c.vertical, 1e-3) << c.index;
        // std::min applies the clamp the expected table leaves out for horizontal values above the
        // full length.
        EXPECT_NEAR(popover->horizontalBarFill()->getContentSize().width, std::min(c.horizontal, r), 1e-3)
            << c.index;
    }
    // When both scales are bars, no boxes are built at all.
    EXPECT_TRUE(popover->boxes().empty());
    EXPECT_EQ(popover->verticalBarFill()->getOpacity(), 255);
    // A scale with no steps hides its bar and its text.
    popover->setVerticalText("Duration: 1 min");
    // Only the horizontal scale loses its steps, so the vertical label must stay opaque with its
    // text.
    popover->setHorizontalCount(0);
    visit();
    EXPECT_EQ(popover->horizontalBarFill()->getOpacity(), 0);
    EXPECT_EQ(popover->horizontalLabel()->getOpacity(), 0);
    EXPECT_EQ(popover->verticalLabel()->getOpacity(), 255);
    EXPECT_EQ(popover->verticalLabel()->getString(), "Duration: 1 min");
}

TEST_F(ScalingPopoverTest, OnlyChangesRebuildAndTheFadeFollowsShowAndHide)
{
    popover->setVerticalText("A: 10 dBm");
    visit();
    // This is the baseline after the first build. Setting texts equal to the current ones must not
    // add to it.
    const int built = popover->rebuildCount();
    popover->setVerticalText("A: 10 dBm");
    popover->setHorizontalText("");
    visit();
    EXPECT_EQ(popover->rebuildCount(), built) << "an unchanged text rebuilt";
    popover->setVerticalCount(6); // the same count: a setter always rebuilds
    visit();
    EXPECT_EQ(popover->rebuildCount(), built + 1);

    EXPECT_FALSE(popover->isShowing());
    popover->show();
    visit();
    EXPECT_TRUE(popover->isShowing());
    // From opacity 0, one visit after show gives 40, and six more reach 255. Both values fit steps
    // of 40 per visit clamped at 255.
    EXPECT_EQ(popover->getOpacity(), 40);
    for (int i = 0; i < 6; ++i)
        visit();
    EXPECT_EQ(popover->getOpacity(), 255);
    popover->hide();
    visit();
    // Hiding steps down by 6 per visit: 255 → 249, then 41 more visits give 249 - 246 = 3, and the
    // next visit clamps to 0, which also ends isShowing.
    EXPECT_EQ(popover->getOpacity(), 249);
    for (int i = 0; i < 41; ++i)
        visit();
    EXPECT_EQ(popover->getOpacity(), 3);
    visit();
    EXPECT_EQ(popover->getOpacity(), 0);
    EXPECT_FALSE(popover->isShowing());
}
