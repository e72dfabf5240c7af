// The channel guide without a display: button rows, the nearest channel
// under a finger, where the popover opens, the states the draw moves
// through and the channel zoom it leaves for the accessory worker.
#include <gtest/gtest.h>

#include <algorithm>

#include "AppState.h"
#include "ChannelGuideLayer.h"
#include "ChannelGuidePlans.h"
#include "ChannelGuidePopoverLayer.h"
#include "Localization.h"
#include "ValueFormat.h"
#include "cocos2d/Director.h"
#include "cocos2d/DrawNode.h"
#include "cocos2d/Label.h"
#include "cocos2d/Renderer.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/Touch.h"
#include "support/AppStateReset.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;

TEST(ChannelGuideRules, NearestChannelTakesTheEarlierOnATie)
{
    // Plan 3 (2.4 GHz, 20 MHz) on a 101-point pane: one point per MHz from
    // 2400 MHz, channel c centred at 5c + 7.
    EXPECT_EQ(ChannelGuideLayer::nearestChannel(3, 12, 101), 1);
    // Positions left of the first channel's centre still go to channel 1. At 39.6 the centre at 42
    // is nearer than the one at 37.
    EXPECT_EQ(ChannelGuideLayer::nearestChannel(3, 0, 101), 1);
    EXPECT_EQ(ChannelGuideLayer::nearestChannel(3, 39.6f, 101), 7);
    // Exactly between channels 6 (37) and 7 (42): the earlier one.
    EXPECT_EQ(ChannelGuideLayer::nearestChannel(3, 39.5f, 101), 6);
    // The right end of the pane goes to the last channel, centred at 5 × 13 + 7 = 72.
    EXPECT_EQ(ChannelGuideLayer::nearestChannel(3, 100, 101), 13);
    // Plan 0 has no channels, so the answer is −1.
    EXPECT_EQ(ChannelGuideLayer::nearestChannel(0, 50, 101), -1);
}

// The arguments are the channel's left and right x, the popover width and the pane width. The
// popover keeps 2 points off the channel: 500 − 2 = 498 on the left and 140 + 2 = 142 on the
// right. When 142 + 200 would pass a 300-point pane, it falls back to x 0.
TEST(ChannelGuideRules, PopoverOpensLeftThenRightThenAtTheEdge)
{
    // Left of the channel when there is room, anchored at its right edge.
    EXPECT_EQ(ChannelGuideLayer::popoverPlacement(500, 540, 200, 958), Vec2(1, 498));
    // Near the left edge: right of it.
    EXPECT_EQ(ChannelGuideLayer::popoverPlacement(100, 140, 200, 958), Vec2(0, 142));
    // A narrow pane with no room on either side: at x = 0.
    EXPECT_EQ(ChannelGuideLayer::popoverPlacement(100, 140, 200, 300), Vec2(0, 0));
}

namespace {

class ChannelGuideLayerTest : public ::testing::Test {
protected:
    // SetUp resets the shared state and selects band 0 with guide plan 1 shown. It creates a 958 ×
    // 400 layer and retains it so it survives between draws; TearDown releases it.
    void SetUp() override
    {
        resetAppStateForLayers();
        app.spectrum_settings.band = 0;
        app.spectrum_settings.guide2_4GHz = 1;
        app.spectrum_settings.guideVisible = true;
        app.channelGuidePopoverShown = false;
        app.channelGuideSelected = false;
        layer = ChannelGuideLayer::create();
        ASSERT_NE(layer, nullptr);
        layer->retain();
        layer->setContentSize(Size(958, 400));
    }
    void TearDown() override
    {
        layer->release();
        app.spectrum_settings.guideVisible = false;
        // Queued render commands are cleared so one test's draw commands don't reach the next
        // test.
        Director::getInstance()->getRenderer()->clearCommands();
    }
    // One update of a 60 Hz frame; the layer builds its buttons, popover and shading from update.
    void draw() { layer->update(1.0f / 60); }

    // Buttons are tagged with their channel number. The function returns nullptr when that channel
    // has no button shown.
    ui::Button* button(int channel) const
    {
        for (ui::Button* b : layer->buttons())
            if (b->getTag() == channel)
                return b;
        return nullptr;
    }

    // AppState is a single instance shared by every test, so SetUp and TearDown restore the fields
    // these tests change.
    AppState& app = *AppState::getInstance();
    ChannelGuideLayer* layer = nullptr;
};

} // namespace

TEST_F(ChannelGuideLayerTest, OverlappingChannelsStepDownOneRowEachAndWrap)
{
    draw();
    const std::vector<uint16_t> channels = channelGuideChannels(1);
    ASSERT_EQ(layer->buttons().size(), channels.size());
    ASSERT_EQ(channelGuideSpanInChannels(1), 5);
    const ChannelGuideLayer::ButtonMetrics m = ChannelGuideLayer::buttonMetrics(3);
    // Rows stack down from the top edge at 400. Each row is one button height plus one gap below
    // the one above, with one gap above row 0.
    auto rowTop = [&](int row) { return 400 - row * m.height - (row + 1) * m.gap; };
    for (int channel : {1, 6, 11})
        EXPECT_FLOAT_EQ(button(channel)->getPositionY(), rowTop(0)) << channel;
    EXPECT_FLOAT_EQ(button(2)->getPositionY(), rowTop(1));
    EXPECT_FLOAT_EQ(button(14)->getPositionY(), rowTop(3));
    // Over the frequencies the channel occupies: 802.11b's 22 MHz around
    // 2412 MHz for channel 1.
    float low, high;
    channelGuideFrequencySpan(1, 1, &low, &high);
    // The pane maps 100000 units of frequency, starting at 2400000, onto 958 points. These are the
    // same units channelGuideFrequencySpan returns.
    const float scale = 958.0f / 100000.0f;
    EXPECT_NEAR(button(1)->getPositionX(), (low - 2400000) * scale, 0.01);
    EXPECT_NEAR(button(1)->getContentSize().width, (high - low) * scale, 0.01);
    EXPECT_FALSE(app.channelGuidePopoverShown.load());
}

TEST_F(ChannelGuideLayerTest, AButtonOpensThePopoverWithShadingAndClosingBringsTheButtonsBack)
{
    // The first draw builds the buttons; the draw after the selection replaces them with the
    // popover.
    draw();
    layer->setSelectedChannel(6); // what the button's touch-ended does
    draw();
    EXPECT_TRUE(layer->buttons().empty()) << "the buttons give way to the popover";
    ChannelGuidePopoverLayer* popover = layer->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(app.channelGuidePopoverShown.load());
    EXPECT_EQ(popover->titleLabel()->getString(),
              formatString(localizedString("CHANNEL_GUIDE_POPOVER_B").c_str(), 6));
    float low, high;
    channelGuideFrequencySpan(1, 6, &low, &high);
    EXPECT_EQ(popover->rangeLabel()->getString(), formatString("%.0fMHz - %.0fMHz", low / 1000, high / 1000));
    // Two shading fills are drawn while the popover is open, and none after it closes.
    EXPECT_EQ(layer->shading()->getFills().size(), 2u);
    // Centred vertically, left of the channel.
    EXPECT_FLOAT_EQ(popover->getPositionY(), 200);
    EXPECT_FLOAT_EQ(popover->getAnchorPoint().x, 1);

    // popoverDidClose is the popover's close callback. The draw after it removes the popover and
    // shading, brings the buttons back and clears the shared flag.
    layer->popoverDidClose(popover);
    draw();
    EXPECT_EQ(layer->popover(), nullptr);
    EXPECT_TRUE(layer->shading()->getFills().empty());
    EXPECT_FALSE(layer->buttons().empty());
    EXPECT_FALSE(app.channelGuidePopoverShown.load());
}

TEST_F(ChannelGuideLayerTest, NoGuideOffTheWifiBandsOrWithoutAPlan)
{
    draw();
    EXPECT_EQ(layer->expandIcon()->getOpacity(), 255);
    app.spectrum_settings.band = 2;
    app.spectrum_settings.guide2_4GHz = 2; // a change, so the draw runs
    draw();
    // On band 2 the icon fades to opacity 0, no buttons are built and currentGuide reports plan 0.
    EXPECT_EQ(layer->expandIcon()->getOpacity(), 0);
    EXPECT_TRUE(layer->buttons().empty());
    EXPECT_EQ(ChannelGuideLayer::currentGuide(), 0);

    app.spectrum_settings.band = 0;
    app.spectrum_settings.guide2_4GHz = 0;
    draw();
    EXPECT_EQ(layer->expandIcon()->getOpacity(), 0);
    Touch touch;
    // The test below uses this same point and the icon accepts it there, so the refusal here comes
    // from plan 0.
    touch.setTouchInfo(0, 5, 395);
    EXPECT_FALSE(layer->onExpandButtonTouchBegan(&touch, nullptr)) << "plan 0 refuses the icon";
}

TEST_F(ChannelGuideLayerTest, TheIconTogglesTheGuideAndShowsTheMatchingHalf)
{
    draw();
    // The icon texture holds two halves side by side. The shown guide uses the right half and the
    // hidden guide the left half.
    const Size icon = layer->expandIcon()->getTexture()->getContentSize();
    EXPECT_FLOAT_EQ(layer->expandIcon()->getTextureRect().origin.x, icon.width / 2);
    Touch touch;
    touch.setTouchInfo(0, 5, 395);
    ASSERT_TRUE(layer->onExpandButtonTouchBegan(&touch, nullptr));
    // A touch that begins and then ends on the icon flips guideVisible. The following draw removes
    // the buttons.
    layer->onExpandButtonTouchEnded(&touch, nullptr);
    EXPECT_FALSE(app.spectrum_settings.guideVisible);
    draw();
    EXPECT_FLOAT_EQ(layer->expandIcon()->getTextureRect().origin.x, 0);
    EXPECT_TRUE(layer->buttons().empty());
}

TEST_F(ChannelGuideLayerTest, TheZoomIsWrittenOnlyWhenTheFingerLiftsAndClearedOnClose)
{
    // The zoom is written only with an accessory connected that supports RSSI zoom. Both fields
    // are cleared again at the end because the state is shared.
    app.accessoryConnected = true;
    app.hardwareInfo.support_rssi_zoom = true;
    draw();
    layer->setSelectedChannel(1);
    draw();
    EXPECT_TRUE(app.channelGuideSelected.load());
    EXPECT_EQ(app.selectedGuideChannels, channelGuideCoveredChannels(1, 1));

    // Sliding: the popover follows, the zoom waits for the lift.
    Touch touch;
    touch.setTouchInfo(0, 5, 200);
    ASSERT_TRUE(layer->onTouchBegan(&touch, nullptr));
    // The x is 37/101 of the pane width, where the nearestChannel scale above centres channel 6.
    // The selected channel follows the finger right away.
    touch.setTouchInfo(0, 958.0f * 37 / 101, 200);
    layer->onTouchMoved(&touch, nullptr);
    EXPECT_EQ(layer->selectedChannel(), 6);
    draw();
    // After a draw mid-slide the zoom still holds channel 1's channels.
    EXPECT_EQ(app.selectedGuideChannels, channelGuideCoveredChannels(1, 1));
    layer->onTouchEnded(&touch, nullptr);
    draw();
    EXPECT_EQ(app.selectedGuideChannels, channelGuideCoveredChannels(1, 6));
    float low, high;
    channelGuideFrequencySpan(1, 6, &low, &high);
    // The span is stored as the frequency span multiplied by 0.001.
    EXPECT_FLOAT_EQ(app.channelGuideSpan[0], low * 0.001f);
    EXPECT_FLOAT_EQ(app.channelGuideSpan[1], high * 0.001f);

    // Closing clears the selection flag, the covered channels and the span.
    layer->popoverDidClose(layer->popover());
    draw();
    EXPECT_FALSE(app.channelGuideSelected.load());
    EXPECT_TRUE(app.selectedGuideChannels.empty());
    EXPECT_FLOAT_EQ(app.channelGuideSpan[1], 0);
    app.accessoryConnected = false;
    app.hardwareInfo.support_rssi_zoom = false;
}
