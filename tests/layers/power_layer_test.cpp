// The power trace layer on a headless view: which traces it queues each
// frame, in what colour and stretch, when it builds vertices (once per
// capture, never for a frame without new samples), and the cursor readouts
// it leaves for the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "AppState.h"
#include "PowerFadeImage.h"
#include "PowerLayer.h"
#include "support/HeadlessLayerFixture.h"

using namespace cocos2d;

namespace {

// The pane: 400 x 200 points at (100, 100); -40..0 dBm, so 5 points a dB.
const Rect kPane(100, 100, 400, 200);

class PowerLayerTest : public HeadlessLayerFixture {
protected:
    void SetUp() override
    {
        HeadlessLayerFixture::SetUp();
        {
            std::lock_guard<std::mutex> lock(app.powerMutex);
            app.powerHistory.clearLists();
            app.powerHistory.needsProcessing = false;
        }
        app.previewActive = false;
        HardwareInfo hardware;
        hardware.timeScales = {0.0001f, 0.001f, 0.01f, 0.02f, 0.1f};
        hardware.fastTimeScaleCount = 1;
        hardware.powerRange = {-40.0f, 0.0f};
        hardware.powerSamplesPerBlock = 240;
        hardware.powerPeriod = 0.1f;
        hardware.segmentCounts[HardwareInfo::CalPower] = 1;
        app.hardwareInfo = hardware;
        app.power_setting.timeScaleIndex = 2; // 10 ms a division: captures
        app.power_setting.persistenceSeconds = 1.0f;
        layer = addLayer();
    }

    // These tests change the application state directly, where the
    // program's menus and touches would ask for the frame themselves.
    void step(float dt = 1.0f / 60.0f, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            director->setNeedsRedraw();
            HeadlessLayerFixture::step(dt);
        }
    }

    PowerLayer* addLayer()
    {
        PowerLayer* added = PowerLayer::create();
        added->setPosition(kPane.origin);
        added->setContentSize(kPane.size);
        scene->addChild(added);
        return added;
    }

    void addCapture(const std::vector<float>& samples)
    {
        std::lock_guard<std::mutex> lock(app.powerMutex);
        app.powerHistory.history.push_back(samples);
        app.powerHistory.needsProcessing = true;
    }

    std::vector<float> liveAlphas() const
    {
        std::vector<float> alphas;
        for (const PowerLayer::QueuedTrace& q : layer->queuedTraces())
            if (!q.reference)
                alphas.push_back(std::round(q.colour.a * 1000.0f) / 1000.0f); // to 0.001
        return alphas;
    }

    PowerLayer* layer = nullptr;
    AppState& app = *AppState::getInstance();
};

} // namespace

TEST_F(PowerLayerTest, FindsItsShadersAndClipsOnePointTaller)
{
    EXPECT_TRUE(layer->hasShaderSources());
    EXPECT_EQ(layer->scissorRect().size.height, 201.0f);
    EXPECT_EQ(layer->scissorRect().size.width, 400.0f);
}

TEST_F(PowerLayerTest, BuildsEachCaptureOnceAndNothingInAFrameWithoutSamples)
{
    addCapture(std::vector<float>(400, -20.0f));
    step(0.01f);
    ASSERT_EQ(layer->queuedTraces().size(), 1u);
    EXPECT_EQ(layer->queuedTraces()[0].vertices, 1597u);
    EXPECT_EQ(layer->vertexBuildCount(), 1u);

    step(0.01f, 5);
    EXPECT_EQ(layer->vertexBuildCount(), 1u) << "no new samples, nothing built";
    EXPECT_EQ(layer->commandCount(), 1u);

    addCapture(std::vector<float>(401, -25.0f));
    addCapture({-30.0f}); // one sample: never drawn, no command
    step(0.01f);
    EXPECT_EQ(layer->vertexBuildCount(), 2u) << "one build per new capture";
    EXPECT_EQ(layer->commandCount(), 2u);
    ASSERT_EQ(layer->queuedTraces().size(), 2u);
    EXPECT_EQ(layer->queuedTraces()[1].vertices, 401u);
}

TEST_F(PowerLayerTest, FadeImageIsWrittenAgainOnlyWhenItMust)
{
    PowerFadeImage image;
    ASSERT_TRUE(image.init());
    PowerFadeImage::Placement placement;
    EXPECT_TRUE(image.prepare(placement)) << "never written";
    EXPECT_FALSE(image.prepare(placement));
    image.advance(100.0);
    EXPECT_FALSE(image.prepare(placement)) << "fading alone writes nothing";

    PowerFadeImage::Placement moved = placement;
    moved.mvp.translate(0.0f, 1.0f, 0.0f); // a ground offset, a stretch, the pane
    PowerFadeImage::Placement dots = placement;
    dots.dots = true;
    PowerFadeImage::Placement cleared = placement;
    cleared.revision = 7;
    for (const PowerFadeImage::Placement* changed : {&moved, &dots, &cleared}) {
        EXPECT_TRUE(image.prepare(*changed));
        EXPECT_FALSE(image.prepare(*changed));
    }
    // The stamps run 128 fade units from the epoch, set 2 units back at
    // the last rewrite.
    image.advance(125.0);
    EXPECT_FALSE(image.prepare(cleared));
    image.advance(2.0);
    EXPECT_TRUE(image.prepare(cleared));
    EXPECT_EQ(image.rewriteCount(), 5u);
}

TEST_F(PowerLayerTest, OlderCapturesFadeAndTheirCommandsAreReused)
{
    // Persistence 1 s at 0.25 s a frame: each older capture loses 0.25 a frame.
    for (int i = 0; i < 3; ++i)
        addCapture({-30.0f, -10.0f, -30.0f});
    step(0.25f);
    EXPECT_EQ(liveAlphas(), (std::vector<float>{1.0f, 1.0f, 1.0f}));
    step(0.25f);
    EXPECT_EQ(liveAlphas(), (std::vector<float>{0.75f, 0.75f, 1.0f}));
    step(0.25f, 2);
    EXPECT_EQ(liveAlphas(), (std::vector<float>{0.25f, 0.25f, 1.0f}));
    step(0.25f);
    EXPECT_EQ(liveAlphas(), (std::vector<float>{1.0f})) << "faded out: not drawn, and dropped";
    {
        std::lock_guard<std::mutex> lock(app.powerMutex);
        EXPECT_EQ(app.powerHistory.history.size(), 1u);
        EXPECT_EQ(app.powerHistory.processedHistory.size(), 1u);
    }
    const std::size_t commands = layer->commandCount();
    addCapture({-20.0f, -20.0f});
    addCapture({-25.0f, -25.0f});
    step(0.25f);
    EXPECT_EQ(layer->commandCount(), commands) << "the dropped captures' commands serve the new ones";
    EXPECT_EQ(liveAlphas().size(), 3u);
}

TEST_F(PowerLayerTest, ClearedHistoryAndANewLayerStayInStep)
{
    for (int i = 0; i < 3; ++i)
        addCapture({-30.0f, -10.0f});
    step(0.1f, 3);
    const unsigned long long builds = layer->vertexBuildCount();
    {
        std::lock_guard<std::mutex> lock(app.powerMutex);
        app.resetCaptureData(true);
    }
    addCapture({-5.0f, -5.0f});
    step(0.1f);
    ASSERT_EQ(layer->queuedTraces().size(), 1u) << "the cleared captures are gone";
    EXPECT_EQ(layer->vertexBuildCount(), builds + 1);

    // A rebuilt pane builds the captures there are once and fades on where
    // the old layer left them.
    addCapture({-6.0f, -6.0f});
    step(0.1f, 3);
    EXPECT_EQ(liveAlphas(), (std::vector<float>{0.8f, 1.0f}));
    layer->removeFromParent();
    layer = addLayer();
    step(0.1f);
    EXPECT_EQ(layer->vertexBuildCount(), 2u);
    const std::vector<float> alphas = liveAlphas();
    ASSERT_EQ(alphas.size(), 2u);
    EXPECT_EQ(alphas[0], 0.7f);
}

TEST_F(PowerLayerTest, RollModeDrawsTheNewestSamplesAsOneTrace)
{
    app.power_setting.timeScaleIndex = 0;
    {
        std::lock_guard<std::mutex> lock(app.powerMutex);
        app.powerHistory.rollingHistory.assign(300, -20.0f);
        app.powerHistory.needsProcessing = true;
    }
    step(0.01f);
    ASSERT_EQ(layer->queuedTraces().size(), 1u);
    EXPECT_EQ(layer->queuedTraces()[0].vertices, 240u);
    EXPECT_EQ(layer->queuedTraces()[0].colour.a, 1.0f);
    step(0.01f, 3);
    EXPECT_EQ(layer->vertexBuildCount(), 1u);
    {
        std::lock_guard<std::mutex> lock(app.powerMutex);
        const float newest = -10.0f;
        app.powerHistory.rollingHistory.append(&newest, 1, 2000);
        app.powerHistory.needsProcessing = true;
    }
    step(0.01f);
    EXPECT_EQ(layer->vertexBuildCount(), 2u) << "new samples rebuild the one roll trace";

    // An accessory that spreads fewer than two points draws nothing.
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        app.hardwareInfo.powerSamplesPerBlock = 1;
    }
    {
        std::lock_guard<std::mutex> lock(app.powerMutex);
        app.powerHistory.needsProcessing = true;
    }
    step(0.01f);
    EXPECT_TRUE(layer->queuedTraces().empty());
}

TEST_F(PowerLayerTest, ReferenceDrawnAfterTheLiveTracesAtItsOwnTimeScale)
{
    addCapture({-30.0f, -10.0f});
    app.referenceHistory.processedHistory = {{0, -20, 400, -20}, {0, -25, 400, -25}};
    app.referenceHistory.alpha = {0.0f}; // the older one faded out when grabbed
    app.referenceHistory.timeScaleIndex = 2; // recorded at 10 ms
    app.referenceHistory.isValid = true;
    app.referenceHistory.markReplaced();
    app.reference_channel.color[0] = 255;
    app.reference_channel.color[1] = 0;
    app.reference_channel.color[2] = 255;
    app.reference_channel.visible = false;
    step(0.01f);
    EXPECT_EQ(layer->queuedTraces().size(), 1u) << "hidden";

    app.reference_channel.visible = true;
    app.power_setting.timeScaleIndex = 3; // shown at 20 ms
    app.common_settings.traceStyle = 1;
    step(0.01f);
    const std::vector<PowerLayer::QueuedTrace>& queued = layer->queuedTraces();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_FALSE(queued[0].reference);
    EXPECT_TRUE(queued[1].reference);
    EXPECT_EQ(queued[1].colour.r, 1.0f);
    EXPECT_EQ(queued[1].colour.g, 0.0f);
    EXPECT_EQ(queued[1].colour.a, 1.0f);
    EXPECT_FLOAT_EQ(queued[1].stretch.t, 0.5f) << "compressed to half its width";
    EXPECT_FLOAT_EQ(queued[0].stretch.t, 1.0f);
    for (const PowerLayer::QueuedTrace& q : queued)
        EXPECT_EQ(q.primitive, CustomCommand::PrimitiveType::POINT) << "trace style 1: dots";

    // The reference does not fade.
    step(0.5f, 4);
    ASSERT_EQ(layer->queuedTraces().size(), 2u);
    EXPECT_EQ(layer->queuedTraces()[1].colour.a, 1.0f);

    // An index from another accessory's longer list: drawn unstretched.
    app.referenceHistory.timeScaleIndex = 12;
    step(0.01f);
    EXPECT_FLOAT_EQ(layer->queuedTraces()[1].stretch.t, 1.0f);
}

TEST_F(PowerLayerTest, CursorReadoutsOfTheMeasuredChannel)
{
    app.cursors.on = 1;
    app.cursors.verticalPair = 1;
    app.cursors.positions[CursorSettings::Vertical] = {0.25f, 0.5f};
    app.power_channel.groundOffset = 10.0f;
    // 401 samples falling from 0 to -40 dBm: straight, one a point.
    std::vector<float> samples(401);
    for (int i = 0; i <= 400; ++i)
        samples[i] = -0.1f * i;
    addCapture(samples);
    step(0.01f);
    const PeakTable& table = app.peakTable;
    EXPECT_EQ(table.cursorPointCount, 401);
    EXPECT_EQ(table.cursorBins[0], 100);
    EXPECT_NEAR(table.cursorLevels[PeakTable::Raw][0], -10.0f, 1e-3f);
    EXPECT_NEAR(table.cursorHeights[PeakTable::Raw][0], 30.0f * 5.0f + 10.0f, 1e-2f);
    EXPECT_NEAR(table.cursorLevels[PeakTable::Raw][1], -20.0f, 1e-3f);

    // A pinch preview from 10 to 20 ms: the trace is drawn at half width
    // about the centre, and the cursor at a quarter now sits on its start.
    app.previewActive = true;
    app.previewStartTimeIndex = 2;
    app.previewTimeIndex = 3;
    app.previewStartPosition = 0.0f;
    app.previewPosition = 0.0f;
    step(0.01f);
    EXPECT_EQ(table.cursorBins[0], 0);
    EXPECT_NEAR(table.cursorLevels[PeakTable::Raw][0], 0.0f, 1e-3f);
    EXPECT_NEAR(table.cursorLevels[PeakTable::Raw][1], -20.0f, 1e-3f);

    // Measuring the reference, which has nothing: the readouts stay.
    app.power_setting.cursorChannel = 1;
    app.previewActive = false;
    step(0.01f);
    EXPECT_EQ(table.cursorBins[0], 0);
}
