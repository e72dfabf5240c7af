// The chosen-network panel and the channel guide's buttons in the running
// main scene, in a real window at the start size and at the smallest the
// program allows: in each band the guide has buttons for, with each of its
// channel plans, with and without a chosen network, in the real-time and
// split views, the panel's box stays inside the spectrum pane and meets no
// button's box (neither could be read) wherever the pane has a place clear
// of them, and it is not pushed lower than that place. The report's
// picture of the spectrum shows them as the scene draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppConstants.h"
#include "AppState.h"
#include "ChannelGuideLayer.h"
#include "ChannelGuidePlans.h"
#include "DataFolders.h"
#include "MainScene.h"
#include "SpectrumMeasureLayer.h"
#include "WindowFixture.h"
#include "support/SceneFixture.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;

namespace {

constexpr int64_t kNow = 1'700'000'000'000;
const uint8_t kBssid[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

struct WindowSize {
    int width, height;
};

// `node`'s box in the scene's coordinates.
Rect worldBox(const Node* node)
{
    const Rect box = node->getBoundingBox();
    const Vec2 low = node->getParent()->convertToWorldSpace(box.origin);
    const Vec2 high = node->getParent()->convertToWorldSpace(Vec2(box.getMaxX(), box.getMaxY()));
    return Rect(low.x, low.y, high.x - low.x, high.y - low.y);
}

// Whether two boxes share more than an edge.
bool overlap(const Rect& a, const Rect& b)
{
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

// The highest top edge, in steps of a point from the pane's top down, at
// which a box of `panel`'s columns and height inside `pane` meets none of
// `buttons`; none when every place meets one.
std::optional<float> highestClearTop(const Rect& panel, const Rect& pane, const std::vector<Rect>& buttons)
{
    for (float top = pane.getMaxY(); top - panel.size.height >= pane.getMinY(); top -= 1.0f) {
        const Rect at(panel.getMinX(), top - panel.size.height, panel.size.width, panel.size.height);
        if (std::none_of(buttons.begin(), buttons.end(), [&](const Rect& button) { return overlap(at, button); }))
            return top;
    }
    return std::nullopt;
}

std::string describe(const Rect& r)
{
    return "(" + std::to_string(r.getMinX()) + ", " + std::to_string(r.getMinY()) + ")-(" +
           std::to_string(r.getMaxX()) + ", " + std::to_string(r.getMaxY()) + ")";
}

class MeasurePanelDrawingTest : public fwtest::WindowFixture, public ::testing::WithParamInterface<WindowSize> {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (IsSkipped())
            return;
        FileUtils::getInstance()->setSearchPaths({"res/desktop/sd", "res", ""});
        scenetest::resetAppState(kNow);
        state = AppState::getInstance();
        HardwareInfo& hardware = state->hardwareInfo;
        hardware.support_2p4GHz = hardware.support_5GHz = hardware.support_6E = true;
        state->spectrum_settings.ssidScanOn = true;
        state->spectrum_settings.ssidInfoMode = 1;
        state->spectrum_settings.guideVisible = true;
        if (GetParam().width != 960 || GetParam().height != 640) {
            view->setWindowSize(GetParam().width, GetParam().height);
            ASSERT_TRUE(waitForFrameSize(GetParam().width, GetParam().height));
        }
        scene = MainScene::create();
        scene->setClock([] { return kNow; });
        director->runWithScene(scene);
        renderFor(0.1f);
    }
    void TearDown() override
    {
        choose(false, 0);
        WindowFixture::TearDown();
    }

    // With `chosen`, a network of `band` with a long name and its level,
    // grade and margins: the widest panel; else no network.
    void choose(bool chosen, int band)
    {
        std::lock_guard<std::mutex> lock(state->accessPointMutex);
        state->accessPoints.clear();
        state->reportAccessPoint = ReportAccessPoint();
        if (!chosen)
            return;
        const char* ssid = "Upstairs office network";
        auto ap = std::make_unique<AccessPoint>();
        std::copy(std::begin(kBssid), std::end(kBssid), ap->bssid);
        ap->ssidLength = static_cast<uint8_t>(std::strlen(ssid));
        std::memcpy(ap->ssid, ssid, ap->ssidLength);
        ap->band = band;
        ap->rssi = -61.25f;
        ap->channelLevel = -80.5f;
        ap->graded = true;
        ap->grade = 75.0f;
        state->accessPoints.push_back(std::move(ap));
        std::copy(std::begin(kBssid), std::end(kBssid), state->reportAccessPoint.bssid);
        state->reportAccessPoint.ssidLength = static_cast<uint8_t>(std::strlen(ssid));
        std::memcpy(state->reportAccessPoint.ssid, ssid, state->reportAccessPoint.ssidLength);
    }

    // The view, band and plan shown, a few frames later.
    void show(int layout, int band, int plan, bool chosen)
    {
        SpectrumSettings& s = state->spectrum_settings;
        s.paneLayout = static_cast<uint8_t>(layout);
        s.band = band;
        (band == 0 ? s.guide2_4GHz : band == 1 ? s.guide5GHz : s.guide6GHz) = plan;
        choose(chosen, band);
        renderFor(0.1f);
    }

    std::vector<Rect> buttonBoxes() const
    {
        std::vector<Rect> boxes;
        for (ui::Button* button : scene->channelGuideLayer()->buttons())
            boxes.push_back(worldBox(button));
        return boxes;
    }

    std::string sizeName() const { return std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height); }

    AppState* state = nullptr;
    MainScene* scene = nullptr;
};

} // namespace

TEST_P(MeasurePanelDrawingTest, ThePanelStaysClearOfTheGuidesButtons)
{
    using P = ChannelGuidePlans;
    struct Case {
        int band;
        int plan;
    };
    const Case cases[] = {{0, P::Plan80211b},  {0, P::Plan80211g},  {0, P::Plan2_4GHz20}, {0, P::Plan2_4GHz40Below},
                          {0, P::Plan2_4GHz40Above}, {0, P::ZigBee}, {0, P::Custom},       {1, P::Plan5GHz20},
                          {1, P::Plan5GHz40},  {1, P::Plan5GHz80},  {1, P::Plan5GHz160},  {3, P::Plan6GHz80},
                          {3, P::Plan6GHz160}};
    for (int layout : {0, 2})
        for (const Case& c : cases)
            for (bool chosen : {false, true}) {
                const std::string what = sizeName() + "_view" + std::to_string(layout) + "_plan" +
                                         std::to_string(c.plan) + (chosen ? "_chosen" : "_none");
                SCOPED_TRACE(what);
                show(layout, c.band, c.plan, chosen);
                frame.saveIfRequested("measure_panel_" + what);
                ASSERT_NE(scene->channelGuideLayer(), nullptr);
                const std::vector<Rect> buttons = buttonBoxes();
                ASSERT_FALSE(buttons.empty());
                SpectrumMeasureLayer* panel = scene->spectrumMeasureLayer();
                ASSERT_NE(panel, nullptr);
                if (!panel->background()) {
                    EXPECT_EQ(c.band, 3) << "the panel shows in the 2.4 and 5 GHz bands";
                    continue;
                }
                const Rect box = worldBox(panel->background());
                const Rect pane = worldBox(panel);
                EXPECT_TRUE(pane.containsPoint(box.origin) && pane.containsPoint(Vec2(box.getMaxX(), box.getMaxY())))
                    << "the panel " << describe(box) << " leaves the pane " << describe(pane);
                const std::optional<float> clearTop = highestClearTop(box, pane, buttons);
                // The guide's single row never leaves the panel without a
                // place; the 2.4 GHz plans' five or nine rows may fill a
                // short pane's height.
                if (c.band != 0) {
                    EXPECT_TRUE(clearTop.has_value());
                }
                if (!clearTop) {
                    EXPECT_NEAR(box.getMinY(), pane.getMinY(), 0.5f) << "with no place clear, on the pane's bottom";
                    continue;
                }
                for (const Rect& button : buttons)
                    EXPECT_FALSE(overlap(box, button))
                        << "the panel " << describe(box) << " over the button " << describe(button);
                // Below the highest clear place by no more than a margin.
                EXPECT_LE(*clearTop - box.getMaxY(), 16.0f) << "the panel " << describe(box);
            }
}

TEST_P(MeasurePanelDrawingTest, TheReportsPictureShowsThePanelAndTheGuideApart)
{
    show(0, 1, ChannelGuidePlans::Plan5GHz20, true);
    const Rect box = worldBox(scene->spectrumMeasureLayer()->background());
    for (const Rect& button : buttonBoxes())
        ASSERT_FALSE(overlap(box, button)) << describe(box) << " " << describe(button);
    const fwtest::FramebufferReader drawn = frame;
    const std::string picture = dataFolderPath() + AppConstants::kTemporaryImageName;
    FileUtils::getInstance()->removeFile(picture);

    // The report hides the menus, takes the picture a second later and
    // opens its preview a second after that.
    scene->startSiteEvaluationReport();
    renderFor(1.5f);
    Image image;
    ASSERT_TRUE(image.initWithImageFile(picture));
    if (const char* folder = std::getenv("TREVALO_TEST_SCREENSHOT_DIR"); folder && *folder)
        image.saveToFile(std::string(folder) + "/measure_panel_" + sizeName() + "_report.png", true);
    ASSERT_EQ(image.getWidth(), GetParam().width);
    ASSERT_EQ(image.getHeight(), GetParam().height);
    // The picture's panel, and the guide's buttons in its columns, where
    // the scene drew them.
    EXPECT_LT(fwtest::differingShare(drawn, image, box), 0.02);
    int above = 0;
    for (const Rect& button : buttonBoxes())
        if (button.getMinX() < box.getMaxX() && box.getMinX() < button.getMaxX()) {
            EXPECT_LT(fwtest::differingShare(drawn, image, button), 0.02) << describe(button);
            ++above;
        }
    EXPECT_GT(above, 0);
    FileUtils::getInstance()->removeFile(picture);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, MeasurePanelDrawingTest,
                         ::testing::Values(WindowSize{960, 640},
                                           WindowSize{static_cast<int>(AppConstants::kMinimumWindowWidth),
                                                      static_cast<int>(AppConstants::kMinimumWindowHeight)}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });
