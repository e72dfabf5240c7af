// The waterfall layer without a display: textures sized by need, what makes
// it rebuild, and its peak table and markers.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "AppState.h"
#include "WaterfallLayer.h"
#include "cocos2d/Configuration.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/Texture2D.h"
#include "support/HeadlessLayerFixture.h"

using namespace cocos2d;

namespace {

constexpr int64_t kStart = 1'700'000'000'000;
constexpr int kBand = HardwareInfo::Band2_4GHz; // 256 bins

class WaterfallLayerTest : public HeadlessLayerFixture {
protected:
    void SetUp() override
    {
        HeadlessLayerFixture::SetUp();
        app.recordedStart = kStart;
        app.replayPosition = kStart;
        app.waterfallSpan = 60000;
        app.hardwareInfo.loggedBins[kBand] = 255;
    }
    void TearDown() override
    {
        Configuration::getInstance()->setValue("max_texture_size", Value(0));
        HeadlessLayerFixture::TearDown();
    }

    // A layer over a pane of the given height (points = device pixels here).
    WaterfallLayer* addLayer(float height = 563.0f)
    {
        WaterfallLayer* layer = WaterfallLayer::create();
        layer->setBandSub1GHz(false);
        layer->setBand5GHz(false);
        layer->setBand6GHz(false);
        layer->setPosition(1, 76);
        layer->setContentSize(Size(958, height));
        scene->addChild(layer);
        return layer;
    }
    // One sweep every 100 ms from the recorded start to `until`, each bin
    // at `level`.
    void feed(int64_t from, int64_t until, float level)
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        const std::vector<float> levels(256, level);
        for (int64_t t = from; t <= until; t += 100)
            app.sweepStore(kBand).append(levels.data(), 256, t);
    }

    AppState& app = *AppState::getInstance();
};

TEST_F(WaterfallLayerTest, TexturesAsTallAsTheWindowNeedsSplitOnlyBeyondTheMaximum)
{
    feed(kStart, kStart + 59000, -50.0f);
    app.replayPosition = kStart + 59000;
    struct Case {
        int maximum;
        int textures;
    };
    // 563 device pixels for a minute: 213 ms a row, 284 rows.
    std::vector<std::vector<float>> reference;
    for (const Case& c : {Case{16384, 1}, Case{2048, 1}, Case{0, 1}, Case{64, 5}}) {
        SCOPED_TRACE(c.maximum);
        Configuration::getInstance()->setValue("max_texture_size", Value(c.maximum));
        WaterfallLayer* layer = addLayer();
        step();
        EXPECT_EQ(layer->maxTextureSize(), c.maximum > 0 ? c.maximum : 2048);
        EXPECT_EQ(layer->rowInterval(), 213);
        ASSERT_EQ(layer->ring().rowCount(), 284);
        ASSERT_EQ(static_cast<int>(layer->textures().size()), c.textures);
        int rows = 0;
        for (Texture2D* texture : layer->textures()) {
            EXPECT_EQ(texture->getPixelsWide(), 256);
            EXPECT_LE(texture->getPixelsHigh(), layer->maxTextureSize());
            rows += texture->getPixelsHigh();
        }
        EXPECT_EQ(rows, 284);
        // Every row uploaded once, whatever the split.
        EXPECT_EQ(layer->uploadedRows(), 284u);
        // The same cells, and rows shown from newest to oldest.
        std::vector<std::vector<float>> cells;
        for (int64_t row = layer->ring().oldestRow(); row <= layer->ring().newestRow(); ++row) {
            const float* levels = layer->ring().rowLevels(row);
            cells.emplace_back(levels, levels + 256);
        }
        if (reference.empty())
            reference = cells;
        EXPECT_EQ(cells.size(), reference.size());
        EXPECT_TRUE(cells == reference) << "cells differ";
        int shown = 0;
        for (Sprite* sprite : layer->rowSprites())
            if (sprite->isVisible())
                shown += static_cast<int>(sprite->getTextureRect().size.height);
        EXPECT_EQ(shown, layer->ring().newestRow() - layer->ring().oldestRow() + 1);
        layer->removeFromParent();
    }
}

TEST_F(WaterfallLayerTest, ALongStoreStillPaintsTheNewestRow)
{
    // 180,000 sweeps (five hours) with a 2048-row texture maximum: more
    // bytes than eight full textures would hold; the window is still drawn.
    Configuration::getInstance()->setValue("max_texture_size", Value(2048));
    feed(kStart, kStart + 179999 * 100, -90.0f);
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        ASSERT_EQ(app.sweepStore(kBand).recordCount(), 180000u);
        const std::vector<float> loud(256, -40.0f);
        app.sweepStore(kBand).append(loud.data(), 256, kStart + 18'000'000);
    }
    app.replayPosition = kStart + 18'040'000; // a row later: that row is whole
    app.waterfallSpan = 10800000;
    WaterfallLayer* layer = addLayer();
    step();
    const WaterfallRing& ring = layer->ring();
    ASSERT_NE(ring.rowLevels(ring.newestRow()), nullptr);
    EXPECT_EQ(ring.rowLevels(ring.newestRow())[0], -40.0f);
    EXPECT_EQ(ring.rowLevels(ring.newestRow() - 10)[0], -90.0f);
}

TEST_F(WaterfallLayerTest, RebuildsOnlyForResetsLayoutAndMovingBack)
{
    feed(kStart, kStart + 30000, -50.0f);
    app.replayPosition = kStart + 30000;
    WaterfallLayer* layer = addLayer();
    step();
    EXPECT_EQ(layer->rebuildCount(), 1u) << "a new layer";
    feed(kStart + 30100, kStart + 31000, -50.0f);
    app.replayPosition = kStart + 31000;
    step(1.0f / 60, 3);
    app.spectrum_settings.waterfallBottom = -60.0f; // recoloured, not rebuilt
    step();
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        app.sweepStore(kBand).density.densityChanged = true; // the flag alone
    }
    step();
    EXPECT_EQ(layer->rebuildCount(), 1u);
    EXPECT_EQ(layer->uploadedRows(), 284u + 284u + 5u) << "the first upload, the recolouring, 5 new rows";

    app.replayPosition = kStart + 20000; // moved back
    step();
    EXPECT_EQ(layer->rebuildCount(), 2u);
    app.waterfallSpan = 120000; // another row interval
    step();
    EXPECT_EQ(layer->rebuildCount(), 3u);
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        app.sweepStore(kBand).reset();
    }
    step();
    EXPECT_EQ(layer->rebuildCount(), 4u);
    app.hardwareInfo.loggedBins[kBand] = 200; // another last bin
    step();
    EXPECT_EQ(layer->rebuildCount(), 5u);
    // Recorded start sliding forward (a day of live running): no re-anchoring.
    app.recordedStart = kStart + 1000;
    step();
    EXPECT_EQ(layer->rebuildCount(), 5u);
    EXPECT_EQ(layer->ring().anchor(), kStart);
}

TEST_F(WaterfallLayerTest, PeakTableAndMarkers)
{
    app.cursors.on = 1;
    app.cursors.positions[CursorSettings::Time] = {1.0f, 0.5f};
    app.cursors.positions[CursorSettings::Vertical] = {0.5f, 1.0f};
    feed(kStart, kStart + 59000, -90.0f);
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        std::vector<float> levels(256, -70.0f);
        levels[10] = -40.0f;
        levels[128] = -30.0f;
        // In the row holding the position: a time cursor at the top edge
        // searches it.
        app.sweepStore(kBand).append(levels.data(), 256, kStart + 60050);
    }
    app.replayPosition = kStart + 60100;
    app.spectrum_settings.waterfallPeakCounts[0] = 2;
    app.spectrum_settings.waterfallPeakCounts[1] = 1;
    WaterfallLayer* layer = addLayer(300.0f);
    step();
    const PeakTable& table = app.peakTable;
    EXPECT_EQ(table.waterfallPeaks[PeakTable::TimeCursor0][0].bin, 128);
    EXPECT_EQ(table.waterfallPeaks[PeakTable::TimeCursor0][1].bin, 10);
    EXPECT_EQ(table.waterfallPeaks[PeakTable::TimeCursor0][2].level, -70.0f);
    // The middle of the pane: sweeps at -90, below the lower limit (-85).
    EXPECT_EQ(table.waterfallPeaks[PeakTable::TimeCursor1][0].bin, -1);
    // Frequency cursor 0 at bin 128: the newest sweep first.
    EXPECT_EQ(table.waterfallPeaks[PeakTable::FrequencyCursor0][0].bin, 0);
    EXPECT_EQ(table.waterfallPeaks[PeakTable::FrequencyCursor0][0].level, -30.0f);
    // Frequency cursor 1 at the right edge: past the last bin.
    EXPECT_EQ(table.waterfallPeaks[PeakTable::FrequencyCursor1][0].bin, -1);

    // Markers: two on time cursor 0, one on frequency cursor 0.
    std::vector<Vec2> shown;
    for (Sprite* marker : layer->peakMarkers())
        if (marker->getOpacity() > 0)
            shown.push_back(marker->getPosition());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NEAR(shown[0].x, 128.5f * 958 / 256, 1e-3);
    EXPECT_NEAR(shown[0].y, 300.0f, 1e-3);
    EXPECT_NEAR(shown[2].x, 479.0f, 1e-3);
    // The sweep lies 50 ms into the row that holds the position (rows of
    // 400 ms from kStart: the one from kStart + 60000), whose start the top
    // edge stands for: 0.25 points above it.
    EXPECT_NEAR(shown[2].y, 300.0f + 50.0f * 300 / 60000, 1e-3);

    // Counts 0: no markers, the table still filled.
    app.spectrum_settings.waterfallPeakCounts[0] = 0;
    app.spectrum_settings.waterfallPeakCounts[1] = 0;
    app.peakTable.reset();
    step();
    for (Sprite* marker : layer->peakMarkers())
        EXPECT_EQ(marker->getOpacity(), 0);
    EXPECT_EQ(table.waterfallPeaks[PeakTable::TimeCursor0][0].bin, 128);
    // Cursors off: no markers.
    app.spectrum_settings.waterfallPeakCounts[0] = 5;
    app.cursors.on = 0;
    step();
    for (Sprite* marker : layer->peakMarkers())
        EXPECT_EQ(marker->getOpacity(), 0);

    // As the clock runs, the frequency cursor's marker moves down with the
    // rows, a whole row at a time, when a new row begins.
    app.cursors.on = 1;
    app.spectrum_settings.waterfallPeakCounts[0] = 0;
    app.spectrum_settings.waterfallPeakCounts[1] = 1;
    auto markerY = [&] {
        step();
        for (Sprite* marker : layer->peakMarkers())
            if (marker->getOpacity() > 0)
                return marker->getPositionY();
        return -1.0f;
    };
    EXPECT_NEAR(markerY(), 300.25f, 1e-3);
    app.replayPosition = kStart + 60390; // still in the same row
    EXPECT_NEAR(markerY(), 300.25f, 1e-3);
    app.replayPosition = kStart + 61130; // in the row from kStart + 60800
    EXPECT_NEAR(markerY(), 300.0f - 750.0f * 300 / 60000, 1e-3);
}

} // namespace
