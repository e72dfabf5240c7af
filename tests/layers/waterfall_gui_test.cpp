// The waterfall drawn for real: pixels read back after stepped frames.
// Design size = window size: a point is a pixel.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "AppState.h"
#include "ColorMapBuilders.h"
#include "FrameCapture.h"
#include "WaterfallLayer.h"
#include "cocos2d/Scene.h"
#include "support/AppStateReset.h"

using namespace cocos2d;
using fwtest::colourDistance;
using fwtest::Frame;

namespace {

constexpr int64_t kStart = 1'700'000'000'000;
constexpr int kBand = HardwareInfo::Band2_4GHz;
const Color4B kBlack(0, 0, 0, 255);
// The pane: 512 x 300 points at (100, 100): two pixels a bin; a minute on
// 300 pixels is 400 ms a row, two pixels high.
const Rect kPane(100, 100, 512, 300);

Color4B entry(int index)
{
    ColorMap palette;
    makeWaterfallColorMap(palette, 0, 256);
    return Color4B(palette[index].r, palette[index].g, palette[index].b, 255);
}

class WaterfallGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fwtest::openWindow())
            GTEST_SKIP() << "no display";
        resetAppStateForLayers();
        app.recordedStart = kStart;
        app.waterfallSpan = 60000;
        app.hardwareInfo.loggedBins[kBand] = 255;
        scene = Scene::create();
        scene->retain();
        layer = WaterfallLayer::create();
        layer->setBandSub1GHz(false);
        layer->setBand5GHz(false);
        layer->setBand6GHz(false);
        layer->setPosition(kPane.origin);
        layer->setContentSize(kPane.size);
        scene->addChild(layer);
    }
    void TearDown() override
    {
        if (scene)
            scene->release();
    }
    // Sweeps every 100 ms in [from, until], bins below `split` at `low`,
    // the others at `high`.
    void feed(int64_t from, int64_t until, int split, float low, float high)
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        std::vector<float> levels(256, high);
        std::fill(levels.begin(), levels.begin() + split, low);
        for (int64_t t = from; t <= until; t += 100)
            app.sweepStore(kBand).append(levels.data(), 256, kStart + t);
    }
    // The pixel in the middle of bin `bin`, `rowsDown` rows below the top.
    Color4B cell(const Frame& f, int bin, int rowsDown) const
    {
        return f.at(100 + 2 * bin + 1, 400 - 1 - 2 * rowsDown);
    }

    AppState& app = *AppState::getInstance();
    Scene* scene = nullptr;
    WaterfallLayer* layer = nullptr;
};

} // namespace

TEST_F(WaterfallGuiTest, NewestRowOnTopScrollingDownOneRowAtATime)
{
    feed(0, 29500, 0, 0, -37.0f);             // everything at the upper limit
    feed(29600, 29900, 128, -85.0f, -37.0f);  // the newest whole row: the lower half at the lower limit
    feed(30000, 30200, 64, -50.0f, -200.0f);  // the partial row, not shown yet
    app.replayPosition = kStart + 30200;
    fwtest::renderFrame(scene); // the scene starts running
    Frame f = fwtest::renderFrame(scene);
    ASSERT_GT(f.width, 0);
    f.saveIfRequested("waterfall-rows");
    EXPECT_EQ(layer->rowInterval(), 400);
    // Top row: at the lower limit transparent, at the upper limit entry 254.
    EXPECT_LE(colourDistance(cell(f, 10, 0), kBlack), 1);
    EXPECT_LE(colourDistance(cell(f, 200, 0), entry(254)), 1);
    EXPECT_LE(colourDistance(f.at(100 + 400, 398), entry(254)), 1) << "the row is two pixels high";
    EXPECT_LE(colourDistance(cell(f, 10, 1), entry(254)), 1);
    EXPECT_LE(colourDistance(cell(f, 10, 73), entry(254)), 1) << "the oldest row of the window";
    // Exact cells: no darker fringe where a coloured cell meets a
    // transparent one.
    EXPECT_LE(colourDistance(f.at(100 + 2 * 127 + 1, 399), kBlack), 1);
    EXPECT_LE(colourDistance(f.at(100 + 2 * 128, 399), entry(254)), 1);
    EXPECT_LE(colourDistance(f.at(100 + 2 * 128, 397), entry(254)), 1);
    // Below the window (before the recorded start) and outside the pane:
    // nothing.
    EXPECT_LE(colourDistance(cell(f, 10, 76), kBlack), 1);
    for (const Vec2& outside : {Vec2(99, 398), Vec2(612, 398), Vec2(300, 400), Vec2(300, 99)})
        EXPECT_LE(colourDistance(f.at(static_cast<int>(outside.x), static_cast<int>(outside.y)), kBlack), 1)
            << outside.x << "," << outside.y;

    // A row interval later, with no new sweep: the picture moved down one
    // row, and only the row that entered was uploaded.
    const uint64_t uploaded = layer->uploadedRows();
    app.replayPosition = kStart + 30600;
    f = fwtest::renderFrame(scene);
    f.saveIfRequested("waterfall-rows-later");
    EXPECT_EQ(layer->uploadedRows(), uploaded + 1);
    const int midEntry = WaterfallRing::colourIndex(-50.0f, -85.0f, -37.0f) - 1;
    EXPECT_LE(colourDistance(cell(f, 10, 0), entry(midEntry)), 1);
    EXPECT_LE(colourDistance(cell(f, 200, 0), kBlack), 1);
    EXPECT_LE(colourDistance(cell(f, 10, 1), kBlack), 1);
    EXPECT_LE(colourDistance(cell(f, 200, 1), entry(254)), 1);

    // A limit change recolours without a rebuild: everything at -37 is now
    // below the lower limit.
    app.spectrum_settings.waterfallBottom = -36.0f;
    app.spectrum_settings.waterfallTop = -20.0f;
    f = fwtest::renderFrame(scene);
    EXPECT_EQ(layer->rebuildCount(), 1u);
    EXPECT_LE(colourDistance(cell(f, 200, 1), kBlack), 1);
    EXPECT_LE(colourDistance(cell(f, 10, 5), kBlack), 1);
}
