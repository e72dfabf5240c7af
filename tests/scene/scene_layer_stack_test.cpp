// The graph layers the main scene builds for each view: which, in which
// order, over which pane, and how they are set up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppState.h"
#include "CursorsLayer.h"
#include "GridLayer.h"
#include "MainScene.h"
#include "OverlayLayer.h"
#include "PowerLayer.h"
#include "PowerUIAndTouchLayer.h"
#include "RssiLayer.h"
#include "ScalingPopoverLayer.h"
#include "WaterfallLayer.h"
#include "WaterfallThresholdAndTouchLayer.h"
#include "support/SceneFixture.h"

using namespace cocos2d;

namespace {

// One graph layer as the scene placed it: its kind and rectangle.
struct Placed {
    // The kind name kindOf gives, or empty for nodes that are not graph layers.
    std::string kind;
    // Position and content size as seen in the scene's coordinates.
    Rect rect;
};

// The first matching type decides the kind. Anything unmatched returns an empty string, which
// stack skips.
std::string kindOf(Node* node)
{
    if (dynamic_cast<GridLayer*>(node))
        return "grid";
    if (dynamic_cast<RssiLayer*>(node))
        return "traces";
    if (dynamic_cast<WaterfallLayer*>(node))
        return "waterfall";
    if (dynamic_cast<WaterfallThresholdAndTouchLayer*>(node))
        return "limits";
    if (auto* cursors = dynamic_cast<CursorsLayer*>(node))
        return !cursors->spectrumMode() ? "power cursors" : cursors->waterfallPane() ? "time cursors" : "cursors";
    if (dynamic_cast<OverlayLayer*>(node))
        return "labels";
    if (dynamic_cast<PowerLayer*>(node))
        return "power traces";
    if (dynamic_cast<PowerUIAndTouchLayer*>(node))
        return "power readouts";
    return "";
}

class SceneLayerStackTest : public scenetest::SceneFixture {
protected:
    // The graph layers (local z-order 0) in drawing order.
    std::vector<Placed> stack(MainScene* scene)
    {
        std::vector<Placed> out;
        for (Node* child : scene->getChildren()) {
            const std::string kind = kindOf(child);
            // Only z-order 0 children count, which keeps any other children with a listed kind out
            // of the stack.
            if (!kind.empty() && child->getLocalZOrder() == 0)
                out.push_back({kind, Rect(child->getPosition(), child->getContentSize())});
        }
        return out;
    }
    std::vector<std::string> kinds(MainScene* scene)
    {
        std::vector<std::string> out;
        for (const Placed& p : stack(scene))
            out.push_back(p.kind);
        return out;
    }

    AppState* state = AppState::getInstance();
};

// The panes of a 960 x 640 window above the 75-point strip.
const Rect kFullInner(1, 76, 958, 563);
// The split panes are 280.5 high each, leaving a 563 - 561 = 2 point gap, so the upper pane starts
// at 76 + 280.5 + 2 = 358.5.
const Rect kUpperInner(1, 358.5f, 958, 280.5f);
const Rect kLowerInner(1, 76, 958, 280.5f);

} // namespace

TEST_F(SceneLayerStackTest, EachViewsLayersInOrderOverTheirPanes)
{
    state->spectrum_settings.paneLayout = 0;
    MainScene* scene = startMainScene();
    EXPECT_EQ(kinds(scene), (std::vector<std::string>{"grid", "traces", "cursors", "labels"}));
    // Index 2 is the cursors layer, and it covers the full pane.
    EXPECT_TRUE(stack(scene)[2].rect.equals(kFullInner));

    state->spectrum_settings.paneLayout = 1;
    // One step is enough for the scene to rebuild its layers after the pane layout changes.
    step(1.0f / 60);
    EXPECT_EQ(kinds(scene), (std::vector<std::string>{"grid", "waterfall", "time cursors", "limits", "labels"}));
    EXPECT_TRUE(stack(scene)[1].rect.equals(kFullInner));

    state->spectrum_settings.paneLayout = 2;
    step(1.0f / 60);
    EXPECT_EQ(kinds(scene), (std::vector<std::string>{"grid", "grid", "waterfall", "traces", "cursors", "time cursors",
                                                      "limits", "labels", "labels"}));
    const std::vector<Placed> split = stack(scene);
    EXPECT_TRUE(split[2].rect.equals(kLowerInner));
    EXPECT_TRUE(split[3].rect.equals(kUpperInner));
    EXPECT_TRUE(split[4].rect.equals(kUpperInner));
    EXPECT_TRUE(split[5].rect.equals(kLowerInner));
    // The limits layer covers both panes; its graph is the lower one.
    EXPECT_TRUE(split[6].rect.equals(kFullInner));
    WaterfallThresholdAndTouchLayer* limits = nullptr;
    for (Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<WaterfallThresholdAndTouchLayer*>(child))
            limits = layer;
    ASSERT_NE(limits, nullptr);
    // The graph rectangle is relative to the layer, while the scissor rectangle is the lower pane
    // in scene coordinates.
    EXPECT_TRUE(limits->graphRect().equals(Rect(0, 0, 958, 280.5f)));
    EXPECT_TRUE(limits->scissorRect().equals(kLowerInner));

    state->common_settings.display_mode = 0;
    step(1.0f / 60);
    EXPECT_EQ(kinds(scene),
              (std::vector<std::string>{"grid", "power traces", "power cursors", "power readouts", "labels"}));
    // In the power view the traces, cursors and readouts all cover the full pane.
    for (int i : {1, 2, 3})
        EXPECT_TRUE(stack(scene)[i].rect.equals(kFullInner)) << i;
}

TEST_F(SceneLayerStackTest, WheelOverTheWaterfallStepsTheDurationInTheScenesPopover)
{
    state->spectrum_settings.paneLayout = 1;
    MainScene* scene = startMainScene();
    // The waterfall opens with a 300000 span, and one wheel step over the pane shortens it to
    // 180000.
    ASSERT_EQ(state->waterfallSpan.load(), 300000);
    director->getOpenGLView()->handleMouseScroll(480, 300, 1.0f);
    EXPECT_EQ(state->waterfallSpan.load(), 180000);
    ASSERT_NE(scene->scalingPopover(), nullptr);
    EXPECT_TRUE(scene->scalingPopover()->isShown());
    // Changing the span marks the scene as needing its data reloaded.
    EXPECT_TRUE(scene->needsDataReload());
    step(1.0f, 1); // the fingers lift
    EXPECT_FALSE(scene->scalingPopover()->isShown());
}
