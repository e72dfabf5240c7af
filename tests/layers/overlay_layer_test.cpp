// The axis-label layer without a display: its fade, the scale labels it
// keeps, their texts, and which of them it hides.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "AppState.h"
#include "OverlayLayer.h"
#include "RetryLock.h"
#include "cocos2d/Director.h"
#include "cocos2d/Label.h"
#include "cocos2d/LayerColor.h"
#include "cocos2d/Renderer.h"
#include "support/AppStateReset.h"

using namespace cocos2d;

namespace {

// Drives OverlayLayer headless by calling update and draw by hand at 60 steps a second, then
// checks the labels it keeps. Scale labels and their boxes are exposed as parallel lists indexed
// bottom to top. Their texts follow the visible range, units setting, waterfall span or power
// range in the shared AppState, which tests change between frames. A fade value rises or falls
// 4/60 per frame and decides when the labels appear and when they are dropped. Hidden labels stay
// in the list at opacity 0.
class OverlayLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAppStateForLayers();
        layer = OverlayLayer::create();
        ASSERT_NE(layer, nullptr);
        layer->retain();
        layer->setContentSize(Size(958, 400));
        layer->setBand2_4GHz(true);
        // A null edge label means no font was loaded, and every later text check would fail
        // without saying why.
        ASSERT_NE(layer->getLowEdgeLabel(), nullptr) << "the label font must be found under fonts/";
    }
    void TearDown() override
    {
        layer->release();
        // draw() queues commands on the shared renderer that no frame ever renders; clearing them
        // keeps them from reaching the next test.
        Director::getInstance()->getRenderer()->clearCommands();
    }

    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Each step advances the layer by 1/60 s before drawing, so fades move by one frame's
            // worth.
            layer->update(1.0f / 60);
            layer->draw(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
        }
    }

    // at() throws on an index past the end, so a wrong label count fails the test instead of
    // reading past the list.
    std::string text(std::size_t i) const { return layer->getScaleLabels().at(i)->getString(); }
    int opacity(std::size_t i) const { return layer->getScaleLabels().at(i)->getOpacity(); }

    AppState& app = *AppState::getInstance();
    OverlayLayer* layer = nullptr;
};

} // namespace

TEST_F(OverlayLayerTest, AmplitudeScaleEveryTenDbWithTheUnitWhereItIsNeeded)
{
    app.visibleRangeBottom = -100.0f;
    app.visibleRangeTop = -20.0f;
    // The fade rises 4/60 a frame, so 15 frames reach 1.0; the 16th shows it stays clamped there.
    frames(16);
    EXPECT_FLOAT_EQ(layer->getFade(), 1.0f);
    // -100 to -20 every 10 dB: 9 labels.
    ASSERT_EQ(layer->getScaleLabels().size(), 9u);
    EXPECT_EQ(layer->getLowEdgeLabel()->getString(), "2.4 GHz");
    EXPECT_EQ(layer->getHighEdgeLabel()->getString(), "2.5 GHz");
    // -100 sits on the band-edge box: hidden, and -90 carries the unit.
    EXPECT_EQ(opacity(0), 0);
    EXPECT_EQ(text(1), "-90 dBm");
    EXPECT_EQ(opacity(1), 255);
    EXPECT_EQ(text(4), "-60");
    EXPECT_EQ(text(8), "-20 dBm");
    // Boxes are drawn at 0.55 of full opacity, truncated to an int.
    EXPECT_EQ(layer->getScaleBoxes().at(4)->getOpacity(), static_cast<int>(255 * 0.55f));

    // Linear units: watts, the milliwatt value × 0.001 (nano is the
    // smallest prefix).
    app.common_settings.unitsWatts = 1;
    frames(1);
    // -90 dBm is 10⁻¹² W, 0.001 nW, which shows as 0.00 at two decimals; -20 dBm is 0.01 mW, or
    // 10.00 µW.
    EXPECT_EQ(text(1), "0.00 nW");
    EXPECT_EQ(text(8), "10.00 \u00b5W");
}

TEST_F(OverlayLayerTest, FadesOutThenDropsTheScaleLabels)
{
    frames(16);
    ASSERT_FALSE(layer->getScaleLabels().empty());
    app.common_settings.axisLegends = 0;
    frames(8);
    // Eight frames falling 4/60 each: 1 - 32/60. The labels are still kept while the fade is above
    // zero.
    EXPECT_NEAR(layer->getFade(), 1.0f - 8 * 4.0f / 60, 1e-4);
    EXPECT_FALSE(layer->getScaleLabels().empty());
    frames(8);
    EXPECT_FLOAT_EQ(layer->getFade(), 0.0f);
    // The labels are dropped on the frame after the fade reaches 0, not on the same frame.
    frames(1);
    EXPECT_TRUE(layer->getScaleLabels().empty());
    EXPECT_EQ(layer->getLowEdgeLabel()->getOpacity(), 0);
    app.common_settings.axisLegends = 1;
    frames(1);
    EXPECT_NEAR(layer->getFade(), 4.0f / 60, 1e-4);
    EXPECT_FALSE(layer->getScaleLabels().empty());
}

TEST_F(OverlayLayerTest, WaterfallTimeScale)
{
    layer->setWaterfallPane(true);
    layer->setShowsBandEdgeLabels(false);
    // A span of 300000 gives one label a minute from 5m down to 0s; 1000 is too short for any
    // label.
    app.waterfallSpan = 300000;
    frames(16);
    ASSERT_EQ(layer->getScaleLabels().size(), 6u);
    const char* texts[6] = {"5m", "4m", "3m", "2m", "1m", "0s"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(text(i), texts[i]) << i;
    EXPECT_EQ(opacity(5), 0) << "the 0 at the top is hidden";
    EXPECT_EQ(opacity(1), 255);
    EXPECT_EQ(layer->getLowEdgeLabel()->getOpacity(), 0);
    app.waterfallSpan = 1000;
    frames(1);
    EXPECT_TRUE(layer->getScaleLabels().empty());
}

TEST_F(OverlayLayerTest, PowerPaneShowsBottomAndTop)
{
    layer->setSpectrumMode(false);
    app.hardwareInfo.powerRange = {-40.0f, 0.0f};
    frames(16);
    ASSERT_EQ(layer->getScaleLabels().size(), 2u);
    EXPECT_EQ(text(0), "-40.00 dBm");
    EXPECT_EQ(text(1), "0.00 dBm");
    // The top label sits 2 points below the 400-point pane height.
    EXPECT_FLOAT_EQ(layer->getScaleLabels().at(1)->getPosition().y, 400 - 2);
    EXPECT_EQ(layer->getLowEdgeLabel()->getOpacity(), 0);
}

// The I/O thread replaces the hardware description under the sweep mutex; a
// frame drawn meanwhile waits for it and then shows the new power range.
TEST_F(OverlayLayerTest, ReadsTheHardwareDescriptionUnderTheSweepMutex)
{
    layer->setSpectrumMode(false);
    app.hardwareInfo.powerRange = {-40.0f, 0.0f};
    frames(16);
    std::atomic<bool> drawn{false};
    std::thread frame;
    {
        RetryLock lock(app.sweepMutex);
        app.hardwareInfo.powerRange = {-60.0f, 0.0f}; // half way through a replacement
        frame = std::thread([&] {
            frames(1);
            drawn = true;
        });
        // While this thread holds the sweep mutex, the frame on the other thread must block and
        // leave drawn false.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(drawn) << "the frame read the description while it was being replaced";
        // Only the value set last before the lock is released may reach the labels; the -60
        // written earlier must never show.
        app.hardwareInfo.powerRange = {-50.0f, 10.0f};
    }
    // Joined before the checks, so the frame has finished reading the range.
    frame.join();
    EXPECT_EQ(text(0), "-50.00 dBm");
    EXPECT_EQ(text(1), "10.00 dBm");
}

// Small panes: a label pushed up above the band-edge box, or down below the
// top edge, never lies on its neighbour; it is hidden instead, and the
// lowest one shown carries the unit.
TEST_F(OverlayLayerTest, PushedLabelsNeverCoverTheirNeighbours)
{
    app.visibleRangeBottom = -100.0f;
    app.visibleRangeTop = -20.0f;
    int pushedAndHidden = 0;
    // Width 638 and heights 160 to 420 in steps of 5, each settled with 16 frames so the fade and
    // label positions are final.
    for (float height = 160; height <= 420; height += 5) {
        layer->setContentSize(Size(638, height));
        frames(16);
        const auto& labels = layer->getScaleLabels();
        const auto& boxes = layer->getScaleBoxes();
        int previous = -1;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (opacity(i) == 0)
                continue;
            if (previous < 0) {
                EXPECT_NE(text(i).find(" dBm"), std::string::npos) << "lowest shown label at height " << height;
                // Counts panes where the lowest shown label has index above 1, meaning more than
                // the one bottom label was hidden.
                pushedAndHidden += i > 1 ? 1 : 0;
            } else {
                const float gap = labels.at(i)->getPositionY() - labels.at(previous)->getPositionY();
                // Labels are centred on their boxes, so neighbours touch when their gap equals
                // half the sum of their box heights.
                const float needed = (boxes.at(i)->getContentSize().height +
                                      boxes.at(previous)->getContentSize().height) / 2;
                EXPECT_GE(gap, needed) << text(previous) << " and " << text(i) << " at height " << height;
            }
            previous = static_cast<int>(i);
        }
    }
    EXPECT_GT(pushedAndHidden, 0) << "no pane small enough to push a label into its neighbour";
}
