// The spectrum trace layer without a display: what it puts in its draw node,
// where its peak markers go, when it recomputes and redraws, and the cursor
// readouts it leaves in the application state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AppState.h"
#include "DensityCodes.h"
#include "DensitySprite.h"
#include "RssiLayer.h"
#include "cocos2d/Director.h"
#include "cocos2d/DrawNode.h"
#include "cocos2d/Renderer.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/backend/TextureBackend.h"
#include "HeadlessView.h"
#include "support/AppStateReset.h"

using namespace cocos2d;

namespace {

constexpr int kBins = 256;

class RssiLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAppStateForLayers();
        app.spectrum_settings.band = 0;
        layer = RssiLayer::create();
        ASSERT_NE(layer, nullptr);
        layer->retain();
        layer->setBandSub1GHz(false);
        layer->setBand5GHz(false);
        layer->setBand6GHz(false);
        layer->setContentSize(Size(255, 200)); // 1 point per bin, 2 points per dB
    }
    void TearDown() override
    {
        layer->release();
        Director::getInstance()->getRenderer()->clearCommands();
    }

    void appendSweep(const std::vector<float>& levels)
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        app.sweepStore2_4GHz.append(levels.data(), static_cast<int>(levels.size()), 0);
    }

    void frame()
    {
        layer->update(1.0f / 60);
        layer->draw(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
    }

    // A fresh 2.4 GHz density grid of 256 rows, every cell `count`.
    void setGrid(int16_t count)
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        DensityGrid& g = app.sweepStore2_4GHz.density;
        g.bins = kBins;
        g.rows = 256;
        g.counts.assign(kBins * 256, count);
        g.rebuild = true;
    }

    static std::vector<float> flat(float level) { return std::vector<float>(kBins, level); }

    AppState& app = *AppState::getInstance();
    RssiLayer* layer = nullptr;
};

} // namespace

TEST_F(RssiLayerTest, RawTraceIsOnePolylineAtTheLevelHeights)
{
    app.spectrum_settings.traceKinds[0] = 1;
    std::vector<float> levels = flat(-80);
    levels[100] = -30;
    appendSweep(levels);
    frame();
    const auto& segments = layer->getTraceNode()->getSegments();
    ASSERT_EQ(segments.size(), static_cast<std::size_t>(kBins - 1));
    EXPECT_FLOAT_EQ(segments[0].from.x, 0);
    EXPECT_FLOAT_EQ(segments[0].from.y, 40);
    EXPECT_FLOAT_EQ(segments[99].to.x, 100);
    EXPECT_FLOAT_EQ(segments[99].to.y, 140);
    EXPECT_FLOAT_EQ(segments.back().to.x, 255);
    EXPECT_FLOAT_EQ(segments[0].color.b, 213 / 255.0f);
    EXPECT_EQ(layer->getWaveMask(), 1 << 1);

    // Dots instead of lines: one dot of size 2 per bin.
    app.common_settings.traceStyle = 1;
    frame();
    EXPECT_TRUE(layer->getTraceNode()->getSegments().empty());
    ASSERT_EQ(layer->getTraceNode()->getDots().size(), static_cast<std::size_t>(kBins));
    EXPECT_FLOAT_EQ(layer->getTraceNode()->getDots()[100].size, 2);
}

TEST_F(RssiLayerTest, DrawOrderPutsTheAverageLast)
{
    app.spectrum_settings.traceKinds[0] = 3; // average
    app.spectrum_settings.traceKinds[1] = 1; // raw
    app.spectrum_settings.traceKinds[2] = 4; // max hold
    appendSweep(flat(-50));
    frame();
    const auto& segments = layer->getTraceNode()->getSegments();
    ASSERT_EQ(segments.size(), 3u * (kBins - 1));
    EXPECT_FLOAT_EQ(segments[0].color.b, 213 / 255.0f);            // raw first
    EXPECT_FLOAT_EQ(segments[kBins - 1].color.g, 1.0f);            // max hold (0, 255, 0)
    EXPECT_FLOAT_EQ(segments[kBins - 1].color.r, 0.0f);
    EXPECT_FLOAT_EQ(segments[2 * (kBins - 1)].color.b, 1.0f);      // average (0, 255, 255) last
    EXPECT_FLOAT_EQ(segments[2 * (kBins - 1)].color.g, 1.0f);
}

// Sweeps -50, -80, -20, -60 with a one-sweep hold, 2 dB of decay and a
// two-sweep average: raw -60, decay -22, average -40, max hold -20, min
// hold -80. Each slot draws, marks and reads its own kind.
TEST_F(RssiLayerTest, EachSlotShowsItsOwnKind)
{
    app.spectrum_settings.holdTime = 0.1f;
    app.spectrum_settings.decayAmount = 2.0f;
    app.spectrum_settings.averageTime = 0.2f;
    app.hardwareInfo.sweepPeriod[HardwareInfo::Band2_4GHz] = 0.1f;
    app.cursors.on = 1;
    app.cursors.verticalPair = 1;
    app.cursors.positions[CursorSettings::Vertical] = {0.25f, 0.75f};
    for (float level : {-50.0f, -80.0f, -20.0f, -60.0f}) {
        appendSweep(flat(level));
        frame();
    }
    const float levels[6] = {0, -60, -22, -40, -20, -80}; // by kind code
    for (int kind = 1; kind <= 5; ++kind) {
        EXPECT_FLOAT_EQ(app.peakTable.cursorLevels[kind - 1][0], levels[kind]) << "kind " << kind;
        EXPECT_FLOAT_EQ(app.peakTable.cursorLevels[kind - 1][1], levels[kind]) << "kind " << kind;
    }

    struct Slots {
        uint8_t kinds[3];
        int drawn[3]; // kinds in draw order: the average last
    };
    for (const Slots& c : {Slots{{3, 4, 5}, {4, 5, 3}}, Slots{{1, 2, 0}, {1, 2, 0}}}) {
        std::copy(c.kinds, c.kinds + 3, app.spectrum_settings.traceKinds);
        std::fill(app.spectrum_settings.peakCounts, app.spectrum_settings.peakCounts + 5, 1);
        frame();
        const auto& segments = layer->getTraceNode()->getSegments();
        const auto& icons = layer->getPeakIcons();
        const int traces = c.drawn[2] ? 3 : 2;
        ASSERT_EQ(segments.size(), static_cast<std::size_t>(traces * (kBins - 1)));
        ASSERT_EQ(icons.size(), static_cast<std::size_t>(traces));
        for (int t = 0; t < traces; ++t) {
            const int kind = c.drawn[t];
            const uint8_t* rgb = app.spectrum_settings.traceColors[kind - 1];
            const auto& segment = segments[static_cast<std::size_t>(t * (kBins - 1) + 10)];
            EXPECT_FLOAT_EQ(segment.from.y, (levels[kind] + 100) * 2) << "kind " << kind;
            EXPECT_FLOAT_EQ(segment.color.r, rgb[0] / 255.0f) << "kind " << kind;
            EXPECT_FLOAT_EQ(segment.color.g, rgb[1] / 255.0f) << "kind " << kind;
            EXPECT_FLOAT_EQ(segment.color.b, rgb[2] / 255.0f) << "kind " << kind;
            EXPECT_FLOAT_EQ(icons.at(t)->getPosition().y, (levels[kind] + 100) * 2) << "kind " << kind;
            EXPECT_EQ(icons.at(t)->getColor(), Color3B(rgb[0], rgb[1], rgb[2])) << "kind " << kind;
        }
    }
}

TEST_F(RssiLayerTest, RedrawsOnSettingsWithoutRecomputing)
{
    app.spectrum_settings.traceKinds[0] = 1;
    // The cached range starts undefined: the first frame draws, even empty.
    frame();
    EXPECT_EQ(layer->getTraceRedrawCount(), 1u);
    appendSweep(flat(-60));
    frame();
    const unsigned redraws = layer->getTraceRedrawCount();
    frame();
    EXPECT_EQ(layer->getTraceRedrawCount(), redraws) << "nothing changed";

    // The display range changed: redrawn at the new heights, traces kept.
    app.visibleRangeBottom = -60.0f;
    frame();
    EXPECT_EQ(layer->getTraceRedrawCount(), redraws + 1);
    EXPECT_FLOAT_EQ(layer->getTraceNode()->getSegments()[0].from.y, 0);
    EXPECT_FALSE(app.sweepStore2_4GHz.newData);

    // A new sweep: recomputed and redrawn.
    appendSweep(flat(-30));
    frame();
    EXPECT_EQ(layer->getTraceRedrawCount(), redraws + 2);
    EXPECT_FLOAT_EQ(layer->getTraceNode()->getSegments()[0].from.y, 100);
}

TEST_F(RssiLayerTest, PeakMarkersStandOnPeaksOrHangFromTheTop)
{
    app.spectrum_settings.traceKinds[0] = 1;
    app.spectrum_settings.peakCounts[0] = 3;
    std::vector<float> levels = flat(-90);
    levels[10] = -50; // y 100
    levels[20] = -1;  // y 198: the marker would reach the top
    levels[30] = -60; // y 80
    appendSweep(levels);
    frame();
    const auto& icons = layer->getPeakIcons();
    ASSERT_EQ(icons.size(), 3u) << "PeakIcon.png must be found under res/";
    // Peaks in descending order: bin 20, 10, 30.
    EXPECT_FLOAT_EQ(icons.at(0)->getPosition().x, 20);
    EXPECT_FLOAT_EQ(icons.at(0)->getPosition().y, 200);
    EXPECT_FLOAT_EQ(icons.at(0)->getAnchorPoint().y, 1);
    EXPECT_FLOAT_EQ(icons.at(1)->getPosition().x, 10);
    EXPECT_FLOAT_EQ(icons.at(1)->getPosition().y, 100);
    EXPECT_FLOAT_EQ(icons.at(1)->getAnchorPoint().y, 0);
    EXPECT_EQ(icons.at(1)->getColor(), Color3B(63, 63, 213));

    // The peak-top kind hangs all of its markers.
    app.spectrum_settings.peakMode = 1;
    app.visibleRangeTop = 0.5f; // any change redraws
    frame();
    for (std::size_t i = 0; i < icons.size(); ++i)
        EXPECT_FLOAT_EQ(icons.at(i)->getAnchorPoint().y, 1) << i;

    // Fewer peaks wanted: the extra markers go.
    app.spectrum_settings.peakCounts[0] = 1;
    app.visibleRangeTop = 0.0f;
    frame();
    EXPECT_EQ(layer->getPeakIcons().size(), 1u);
    app.spectrum_settings.traceKinds[0] = 0;
    frame();
    EXPECT_EQ(layer->getPeakIcons().size(), 0u);
}

TEST_F(RssiLayerTest, ReadoutsOnlyWithTheVerticalPairOn)
{
    std::vector<float> levels(kBins);
    for (int i = 0; i < kBins; ++i)
        levels[i] = -100.0f + i * 0.25f;
    appendSweep(levels);
    app.cursors.on = 1;
    app.cursors.verticalPair = 0;
    app.peakTable.cursorLevels[0][0] = 42;
    frame();
    EXPECT_FLOAT_EQ(app.peakTable.cursorLevels[0][0], 42) << "left as it was";
    EXPECT_EQ(app.peakTable.cursorBins[0], -1);

    app.cursors.verticalPair = 1;
    app.cursors.positions[CursorSettings::Vertical] = {0.5f, 1.0f};
    frame();
    EXPECT_EQ(app.peakTable.cursorBins[0], 127);
    EXPECT_FLOAT_EQ(app.peakTable.cursorLevels[0][0], -100.0f + 127.5f * 0.25f);
    EXPECT_FLOAT_EQ(app.peakTable.cursorHeights[0][0], 127.5f * 0.25f * 2);
    EXPECT_EQ(app.peakTable.cursorBins[1], 255);
    EXPECT_FLOAT_EQ(app.peakTable.cursorLevels[4][1], levels[255]);
    EXPECT_EQ(app.peakTable.cursorPointCount, kBins);
}

TEST_F(RssiLayerTest, DensityImageUploadsOnlyWhenTheGridIsDirty)
{
    app.spectrum_settings.traceKinds[0] = 6;
    setGrid(0);
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        app.sweepStore2_4GHz.density.counts[100 * kBins + 5] = 3;
    }
    frame();
    EXPECT_EQ(layer->getDensityUploadCount(), 1u);
    EXPECT_EQ(layer->getDensitySprite()->getParent(), layer);
    EXPECT_EQ(layer->getDensitySprite()->getTexture()->getPixelFormat(), backend::PixelFormat::I8);
    EXPECT_FLOAT_EQ(layer->getDensitySprite()->getTexture()->getMaxS(), 0.25f);
    EXPECT_FLOAT_EQ(layer->getDensitySprite()->getTexture()->getMaxT(), 1.0f);
    EXPECT_EQ(layer->getDensitySprite()->getOpacity(), 255);
    frame();
    EXPECT_EQ(layer->getDensityUploadCount(), 1u);
    // A resize marks it dirty: the same image is uploaded again.
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        app.sweepStore2_4GHz.density.rebuild = true;
    }
    frame();
    EXPECT_EQ(layer->getDensityUploadCount(), 2u);
    // The upload reads the image; the counts stay as the data step left them.
    EXPECT_EQ(app.sweepStore2_4GHz.density.counts[100 * kBins + 5], 3);
    EXPECT_EQ(app.sweepStore2_4GHz.density.counts[0 * kBins + 5], 0);

    // Product 2 hides the density, not the fill: the palette's density
    // alpha goes to 0 while its colours and the image stay.
    const uint8_t code = DensityCodes::code(20, 20);
    auto paletteEntry = [&] {
        const std::vector<unsigned char>& pixels = layer->getPaletteTexture()->getBackendTexture()->getPendingPixels();
        return std::vector<unsigned char>(pixels.begin() + code * 4, pixels.begin() + code * 4 + 4);
    };
    EXPECT_EQ(paletteEntry()[3], 255);
    app.hardwareInfo.product = 2;
    frame();
    EXPECT_EQ(paletteEntry()[3], 0);
    EXPECT_NE(paletteEntry()[0] + paletteEntry()[1] + paletteEntry()[2], 0);
    EXPECT_EQ(layer->getDensitySprite()->getOpacity(), 255);

    // Without the heat-map slot the image leaves the layer.
    app.spectrum_settings.traceKinds[0] = 1;
    frame();
    EXPECT_EQ(layer->getDensitySprite()->getParent(), nullptr);
}

// The image is drawn in quads from row 0 up to the highest reached row of
// each run of columns: every reached cell lies in exactly one quad, no
// quad reaches above its run's top, and runs never reached get none.
TEST_F(RssiLayerTest, DensityIsDrawnOnlyUpToEachRunsHighestReachedRow)
{
    app.spectrum_settings.traceKinds[0] = 6;
    setGrid(0);
    std::vector<int> tops(kBins, -1);
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        DensityGrid& g = app.sweepStore2_4GHz.density;
        for (int c = 0; c < 100; ++c) {
            tops[c] = (c * 37) % 250;
            g.counts[tops[c] * kBins + c] = 2;
        }
        tops[200] = 5;
        g.counts[5 * kBins + 200] = 1;
        g.counts[0 * kBins + 255] = 1;
        tops[255] = 0;
    }
    frame();
    const DensitySprite* sprite = layer->getDensitySprite();
    const Size texture = sprite->getTexture()->getContentSize();
    const float height = sprite->getContentSize().height;
    const auto& vertices = sprite->getVertices();
    ASSERT_EQ(vertices.size() % 4, 0u);
    ASSERT_EQ(sprite->getIndices().size(), vertices.size() / 4 * 6);
    std::vector<int> covered(kBins * 256, 0); // quads over each cell
    int quads = 0;
    for (std::size_t q = 0; q < vertices.size(); q += 4, ++quads) {
        float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
        for (std::size_t k = q; k < q + 4; ++k) {
            const V3F_C4B_T2F& v = vertices[k];
            // Where a corner is drawn matches the texel it shows.
            EXPECT_FLOAT_EQ(v.vertices.x, v.texCoords.u * texture.width);
            EXPECT_FLOAT_EQ(v.vertices.y, height - v.texCoords.v * texture.height);
            u0 = std::min(u0, v.texCoords.u * texture.width);
            u1 = std::max(u1, v.texCoords.u * texture.width);
            v0 = std::min(v0, v.texCoords.v * texture.height);
            v1 = std::max(v1, v.texCoords.v * texture.height);
        }
        EXPECT_FLOAT_EQ(v0, 0.0f) << "every quad starts at row 0";
        for (int c = static_cast<int>(u0); c < static_cast<int>(u1); ++c)
            for (int r = 0; r < static_cast<int>(v1); ++r)
                ++covered[r * kBins + c];
    }
    for (int c = 0; c < kBins; ++c) {
        // Runs are at least 16 points wide: 17 columns of 255/256 point.
        const int first = c / 17 * 17;
        const int runTop = *std::max_element(tops.begin() + first, tops.begin() + std::min(first + 17, kBins));
        for (int r = 0; r < 256; ++r)
            ASSERT_EQ(covered[r * kBins + c], r <= runTop ? 1 : 0) << "column " << c << " row " << r;
    }
    EXPECT_LT(quads, 16);
}

TEST_F(RssiLayerTest, DensitySpritesFollowTheDisplayRange)
{
    app.spectrum_settings.traceKinds[0] = 6;
    setGrid(1);
    // Display range = band range (-90..-10): row 0 at y 0, the last at H.
    app.visibleRangeBottom = -90.0f;
    app.visibleRangeTop = -10.0f;
    frame();
    Sprite* sprite = layer->getDensitySprite();
    EXPECT_FLOAT_EQ(sprite->getPosition().y, 0);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), -200.0f / 255.0f);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 1.0f);
    // A flat display range divides by nothing.
    app.visibleRangeTop = -90.0f;
    frame();
    EXPECT_FLOAT_EQ(sprite->getPosition().y, 0);
    EXPECT_TRUE(std::isfinite(sprite->getScaleY()));
}

// The layer draws from the application state, so it asks the director for
// a frame itself: for a new sweep, a changed display range and a moved
// cursor, and for nothing else.
TEST_F(RssiLayerTest, AsksForAFrameOnlyWhenWhatItDrawsChanged)
{
    Director* director = Director::getInstance();
    // A view, so that frames run (and take the request) even after an
    // earlier test ended the director.
    director->setOpenGLView(fwtest::HeadlessView::create());
    auto asks = [&] {
        director->mainLoop(0.0f); // takes any earlier request
        EXPECT_FALSE(director->needsRedraw());
        layer->update(1.0f / 60);
        const bool asked = director->needsRedraw();
        layer->draw(director->getRenderer(), Mat4::IDENTITY, 0);
        return asked;
    };
    app.spectrum_settings.traceKinds[0] = 1;
    app.cursors.on = 1;
    app.cursors.verticalPair = 1;
    EXPECT_TRUE(asks()) << "first frame";
    EXPECT_FALSE(asks());
    appendSweep(flat(-60));
    EXPECT_TRUE(asks()) << "new sweep";
    EXPECT_FALSE(asks());
    app.visibleRangeTop = -20.0f;
    EXPECT_TRUE(asks()) << "range";
    EXPECT_FALSE(asks());
    app.cursors.positions[CursorSettings::Vertical].first = 0.3f;
    EXPECT_TRUE(asks()) << "cursor";
    EXPECT_FALSE(asks());
    director->end();
}
