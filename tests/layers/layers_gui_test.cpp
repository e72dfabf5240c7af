// The spectrum layers drawn for real in a test scene fed known sweeps, read
// back pixel by pixel. Design size = window size: a point is a pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AppState.h"
#include "ColorMapBuilders.h"
#include "FrameCapture.h"
#include "GridLayer.h"
#include "OverlayLayer.h"
#include "RssiLayer.h"
#include "cocos2d/Director.h"
#include "cocos2d/Scene.h"
#include "support/AppStateReset.h"

using namespace cocos2d;
using fwtest::colourDistance;
using fwtest::Frame;

namespace {

const Color4B kBlack(0, 0, 0, 255);

class LayersGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fwtest::openWindow())
            GTEST_SKIP() << "no display";
        resetAppStateForLayers();
        scene = Scene::create();
        scene->retain();
    }
    void TearDown() override
    {
        if (scene)
            scene->release();
    }

    // One band's sweeps, bins 0..n-1 at the given levels, `count` times.
    void feed(int bandIndex, const std::vector<float>& levels, int count = 1)
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        for (int i = 0; i < count; ++i)
            app.sweepStore(bandIndex).append(levels.data(), static_cast<int>(levels.size()), i);
    }

    // The density grid as the data step builds it from the newest sweeps.
    void buildDensity(int bandIndex)
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        const HardwareInfo::Range range = app.hardwareInfo.displayRange[bandIndex];
        app.sweepStore(bandIndex).rebuildDensity(app.hardwareInfo.densityLevels[bandIndex], range.bottom, range.top);
    }

    RssiLayer* addRssiLayer(const Rect& rect, int bandIndex)
    {
        RssiLayer* layer = RssiLayer::create();
        layer->setBandSub1GHz(bandIndex == HardwareInfo::Sub1GHz);
        layer->setBand2_4GHz(bandIndex == HardwareInfo::Band2_4GHz);
        layer->setBand5GHz(bandIndex == HardwareInfo::Band5GHz);
        layer->setBand6GHz(bandIndex == HardwareInfo::Band6GHz);
        layer->setPosition(rect.origin);
        layer->setContentSize(rect.size);
        scene->addChild(layer);
        return layer;
    }

    Frame frames(int n)
    {
        Frame f;
        for (int i = 0; i < n; ++i)
            f = fwtest::renderFrame(scene);
        return f;
    }

    AppState& app = *AppState::getInstance();
    Scene* scene = nullptr;
};

} // namespace

TEST_F(LayersGuiTest, GraticuleLinesAtTheDivisions)
{
    GridLayer* grid = GridLayer::create();
    grid->setPosition(100, 100);
    grid->setContentSize(Size(202, 162));
    grid->drawGrid();
    scene->addChild(grid);
    const Frame f = frames(1);
    ASSERT_GT(f.width, 0);
    const Color4B frameGrey(127, 127, 127, 255);
    const Color4B major(38, 38, 38, 255);
    // Lines 2 points wide centred on x = 1 + 20k: pixels 20k and 20k + 1.
    for (int x : {20, 21, 40, 41, 180, 181})
        EXPECT_LE(colourDistance(f.at(100 + x, 150), major), 1) << x;
    for (int x : {22, 23, 38, 39})
        EXPECT_LE(colourDistance(f.at(100 + x, 150), kBlack), 1) << x;
    for (int x : {0, 1, 200, 201})
        EXPECT_LE(colourDistance(f.at(100 + x, 150), frameGrey), 1) << "frame " << x;
    // The centre line.
    EXPECT_LE(colourDistance(f.at(100 + 100, 150), frameGrey), 1);
    // Horizontal major lines at y = 1 + 20k.
    EXPECT_LE(colourDistance(f.at(100 + 30, 100 + 41), major), 1);
    // Nothing outside the pane.
    for (int x : {98, 99, 302, 303})
        EXPECT_LE(colourDistance(f.at(x, 150), kBlack), 1) << x;
    f.saveIfRequested("graticule");
}

TEST_F(LayersGuiTest, TracesAtTheExpectedRowsAndClippedToThePane)
{
    app.spectrum_settings.traceKinds[0] = 1; // raw
    app.spectrum_settings.traceKinds[1] = 4; // max hold
    for (uint8_t& c : app.spectrum_settings.peakCounts)
        c = 0;
    const Rect pane(100, 100, 511, 200);
    addRssiLayer(pane, HardwareInfo::Band5GHz);
    // Max hold at -20 dBm (y 160), raw at -50 dBm (y 100); one sweep of
    // +20 dBm first, whose max hold would lie 40 points above the pane.
    std::vector<float> loud(512, 20.0f);
    feed(HardwareInfo::Band5GHz, loud);
    frames(1);
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        app.resetSweepStores(true);
    }
    feed(HardwareInfo::Band5GHz, std::vector<float>(512, -20.0f));
    frames(1);
    feed(HardwareInfo::Band5GHz, std::vector<float>(512, -50.0f));
    const Frame f = frames(2);
    const Color4B raw(63, 63, 213, 255);
    const Color4B maxHold(0, 255, 0, 255);
    for (int x : {20, 250, 500}) {
        EXPECT_LE(colourDistance(f.at(100 + x, 100 + 99), raw), 2) << x;
        EXPECT_LE(colourDistance(f.at(100 + x, 100 + 100), raw), 2) << x;
        EXPECT_LE(colourDistance(f.at(100 + x, 100 + 97), kBlack), 2) << x;
        EXPECT_LE(colourDistance(f.at(100 + x, 100 + 102), kBlack), 2) << x;
        EXPECT_LE(colourDistance(f.at(100 + x, 100 + 159), maxHold), 2) << x;
        EXPECT_LE(colourDistance(f.at(100 + x, 100 + 160), maxHold), 2) << x;
    }
    f.saveIfRequested("traces");

    // A level above the pane is cut off at its edge.
    feed(HardwareInfo::Band5GHz, loud);
    const Frame clipped = frames(1);
    for (int x : {20, 250, 500}) {
        EXPECT_LE(colourDistance(clipped.at(100 + x, 100 + 240), kBlack), 2) << x;
        EXPECT_LE(colourDistance(clipped.at(100 + x, 100 + 239), kBlack), 2) << x;
    }
    for (int x = 0; x < 960; x += 7)
        for (int y : {301, 310, 339, 340, 341})
            ASSERT_LE(colourDistance(clipped.at(x, y), kBlack), 2) << x << "," << y;
}

TEST_F(LayersGuiTest, DensityImageInTheColourMap)
{
    struct Case {
        int code;
        Color4B top;
    };
    for (const Case& c : {Case{0, Color4B(255, 0, 0, 255)}, Case{1, Color4B(255, 255, 255, 255)},
                          Case{3, Color4B(0, 255, 0, 255)}}) {
        SCOPED_TRACE(c.code);
        resetAppStateForLayers();
        scene->removeAllChildren();
        app.spectrum_settings.traceKinds[0] = 6;
        app.spectrum_settings.colorMap = c.code;
        // Display range = band range: 256 rows over 510 points, row r at y = 2r.
        app.visibleRangeBottom = -90.0f;
        app.visibleRangeTop = -10.0f;
        addRssiLayer(Rect(100, 60, 510, 510), HardwareInfo::Band2_4GHz);
        // 25 sweeps at -50 dBm: the nearest row to 255 · 40 / 80 = 127.5,
        // row 128, holds 25.
        feed(HardwareInfo::Band2_4GHz, std::vector<float>(256, -50.0f), 25);
        buildDensity(HardwareInfo::Band2_4GHz);
        const Frame f = frames(2);
        const int y128 = 60 + 2 * 128;
        for (int x : {40, 255, 470}) {
            // The occupied row: the last palette entry at full density alpha.
            EXPECT_LE(colourDistance(f.at(100 + x, y128), c.top), 3) << x;
            // Below it: counted (sum 25) but no sweep here: only the fill,
            // alpha 85 over black.
            const Color4B third(c.top.r / 3, c.top.g / 3, c.top.b / 3, 255);
            EXPECT_LE(colourDistance(f.at(100 + x, 60 + 2 * 60), third), 3) << x;
            // Above it: nothing.
            EXPECT_LE(colourDistance(f.at(100 + x, 60 + 2 * 200), kBlack), 1) << x;
        }
        f.saveIfRequested("density_" + std::to_string(c.code));
    }
}

TEST_F(LayersGuiTest, FourBandsWithTracesDensityAndLabels)
{
    struct Band {
        int index;
        int bins;
        const char* name;
    };
    for (const Band& band : {Band{HardwareInfo::Band2_4GHz, 256, "2_4GHz"}, Band{HardwareInfo::Band5GHz, 512, "5GHz"},
                             Band{HardwareInfo::Band6GHz, 768, "6GHz"}, Band{HardwareInfo::Sub1GHz, 256, "sub1GHz"}}) {
        SCOPED_TRACE(band.name);
        resetAppStateForLayers();
        scene->removeAllChildren();
        app.spectrum_settings.traceKinds[0] = 6;
        app.spectrum_settings.traceKinds[1] = 1;
        app.spectrum_settings.traceKinds[2] = 4;
        app.visibleRangeBottom = -100.0f;
        app.visibleRangeTop = -10.0f;

        const Rect outer(0, 75, 960, 565);
        const Rect inner(1, 76, 958, 563);
        GridLayer* grid = GridLayer::create();
        grid->setPosition(outer.origin);
        grid->setContentSize(outer.size);
        grid->setFixedDivisions(false);
        grid->setCrosshairs(false);
        const float h = outer.size.height;
        const float span = app.visibleRangeTop - app.visibleRangeBottom;
        const float min = app.visibleRangeBottom;
        grid->setPrimaryOriginAndSpacing((std::floor(min / 10) * 10 - min) * (h - 4) / span + 2, 10 * (h - 4) / span);
        grid->setSecondaryOriginAndSpacing(0, 50);
        grid->drawGrid();
        scene->addChild(grid);
        addRssiLayer(inner, band.index);
        OverlayLayer* overlay = OverlayLayer::create();
        overlay->setPosition(inner.origin);
        overlay->setContentSize(inner.size);
        overlay->setBandSub1GHz(band.index == HardwareInfo::Sub1GHz);
        overlay->setBand2_4GHz(band.index == HardwareInfo::Band2_4GHz);
        overlay->setBand5GHz(band.index == HardwareInfo::Band5GHz);
        overlay->setBand6GHz(band.index == HardwareInfo::Band6GHz);
        scene->addChild(overlay);

        // A noise floor near -88 dBm with two carriers of different widths.
        for (int s = 0; s < 60; ++s) {
            std::vector<float> levels(band.bins);
            for (int i = 0; i < band.bins; ++i) {
                const float noise = -88.0f + 3.0f * std::sin(i * 1.7f + s * 2.3f) * std::cos(i * 0.37f + s);
                const float a = -35.0f - 20.0f * std::pow((i - band.bins * 0.3f) / (band.bins * 0.05f), 2.0f);
                const float b = -55.0f + 6.0f * std::sin(s * 0.5f) -
                                10.0f * std::pow((i - band.bins * 0.7f) / (band.bins * 0.02f), 2.0f);
                levels[i] = std::max({noise, a, b});
            }
            feed(band.index, levels);
            if (s % 10 == 9) {
                buildDensity(band.index);
                frames(1);
            }
        }
        const Frame f = frames(20); // the legends fade in over 0.25 s
        f.saveIfRequested("band_" + std::string(band.name));
        // The raw trace's colour inside the pane at the second carrier, below its max hold.
        bool rawSeen = false;
        const int x = static_cast<int>(inner.origin.x + inner.size.width * 0.7f);
        for (int y = 76; y < 640 && !rawSeen; ++y)
            rawSeen = colourDistance(f.at(x, y), Color4B(63, 63, 213, 255)) <= 10;
        EXPECT_TRUE(rawSeen);
        // Band-edge labels made it to the screen: grey text bottom left.
        bool labelSeen = false;
        for (int yy = 76; yy < 96 && !labelSeen; ++yy)
            for (int xx = 4; xx < 60 && !labelSeen; ++xx)
                labelSeen = f.at(xx, yy).r > 100 && std::abs(f.at(xx, yy).r - f.at(xx, yy).b) < 10;
        EXPECT_TRUE(labelSeen);
    }
}
