// The power view's layers drawn for real, read back pixel by pixel: the
// channel colour, older captures fainter, the fade image against every
// capture drawn on its own, dots, the reference compressed to its time
// scale, no vertex upload in a frame that brings no new samples, the
// rolling trace, the readouts and a level drag. Design size = window size:
// a point is a pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "AppState.h"
#include "FrameCapture.h"
#include "PowerLayer.h"
#include "PowerUIAndTouchLayer.h"
#include "cocos2d/CustomCommand.h"
#include "cocos2d/Director.h"
#include "cocos2d/FileUtils.h"
#include "cocos2d/GLView.h"
#include "cocos2d/Renderer.h"
#include "cocos2d/Scene.h"
#include "cocos2d/backend/ProgramState.h"
#include "support/AppStateReset.h"

using namespace cocos2d;
using fwtest::Frame;

namespace {

// The pane: 400 x 200 points at (100, 100); -40..0 dBm, 5 points a dB.
const Rect kPane(100, 100, 400, 200);

// Traces drawn each by a command of its own, blended in its colour at its
// opacity, oldest first: how the layer would show them without its fade
// image. Each copies the vertices and the matrix of a trace the layer
// showed.
class PlainTraces : public Node {
public:
    static PlainTraces* create(const std::vector<PowerLayer::QueuedTrace>& traces)
    {
        auto* node = new (std::nothrow) PlainTraces();
        node->init();
        node->autorelease();
        FileUtils* files = FileUtils::getInstance();
        const std::string vertex = files->getStringFromFile(files->fullPathForFilename(PowerLayer::kVertexShaderFile));
        const std::string fragment =
            files->getStringFromFile(files->fullPathForFilename(PowerLayer::kFragmentShaderFile));
        for (const PowerLayer::QueuedTrace& trace : traces) {
            auto entry = std::make_unique<Entry>();
            entry->state = new backend::ProgramState(vertex, fragment);
            entry->state->getVertexLayout()->setAttribute("a_position", 0, backend::VertexFormat::FLOAT2, 0, false);
            entry->state->getVertexLayout()->setLayout(8);
            const backend::ProgramState* shown = trace.command->getPipelineDescriptor().programState;
            const std::vector<unsigned char> mvp = shown->getUniformData(shown->getUniformLocation("u_MVPMatrix"));
            entry->state->setUniform(entry->state->getUniformLocation("u_MVPMatrix"), mvp.data(), mvp.size());
            entry->state->setUniform(entry->state->getUniformLocation("u_color"), &trace.colour, sizeof trace.colour);
            entry->command.init(0.0f, BlendFunc::ALPHA_NON_PREMULTIPLIED);
            entry->command.setDrawType(CustomCommand::DrawType::ARRAY);
            entry->command.setPrimitiveType(trace.primitive);
            entry->command.getPipelineDescriptor().programState = entry->state;
            const std::vector<unsigned char>& vertices = trace.command->getVertexData();
            entry->command.createVertexBuffer(8, trace.vertices, CustomCommand::BufferUsage::STATIC);
            entry->command.updateVertexBuffer(vertices.data(), trace.vertices * 8);
            entry->command.setVertexDrawInfo(0, trace.vertices);
            node->_entries.push_back(std::move(entry));
        }
        return node;
    }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override
    {
        for (auto& entry : _entries)
            renderer->addCommand(&entry->command);
    }

private:
    struct Entry {
        ~Entry() { state->release(); }
        backend::ProgramState* state = nullptr;
        CustomCommand command;
    };
    std::vector<std::unique_ptr<Entry>> _entries;
};

class PowerGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fwtest::openWindow())
            GTEST_SKIP() << "no display";
        resetAppStateForLayers();
        {
            std::lock_guard<std::mutex> lock(app.powerMutex);
            app.powerHistory.clearLists();
        }
        app.previewActive = false;
        HardwareInfo hardware;
        hardware.timeScales = {0.0001f, 0.001f, 0.01f, 0.02f, 0.1f};
        hardware.fastTimeScaleCount = 1;
        hardware.powerRange = {-40.0f, 0.0f};
        app.hardwareInfo = hardware;
        app.power_setting.timeScaleIndex = 2;
        app.power_setting.persistenceSeconds = 1.0f;
        scene = Scene::create();
        scene->retain();
        layer = PowerLayer::create();
        layer->setPosition(kPane.origin);
        layer->setContentSize(kPane.size);
        scene->addChild(layer);
    }
    void TearDown() override
    {
        if (scene)
            scene->release();
    }

    void addCapture(const std::vector<float>& samples)
    {
        std::lock_guard<std::mutex> lock(app.powerMutex);
        app.powerHistory.history.push_back(samples);
        app.powerHistory.needsProcessing = true;
    }

    // The brightest green of the column x around row y (a line may fall on
    // either neighbouring pixel row).
    static int greenNear(const Frame& f, int x, int y)
    {
        int g = 0;
        for (int dy = -2; dy <= 2; ++dy)
            g = std::max(g, static_cast<int>(f.at(x, y + dy).g));
        return g;
    }

    AppState& app = *AppState::getInstance();
    Scene* scene = nullptr;
    PowerLayer* layer = nullptr;
};

} // namespace

TEST_F(PowerGuiTest, TracesInTheChannelColourOlderOnesFainter)
{
    // The older capture at -30 dBm (y 50), the newest at -10 dBm (y 150).
    addCapture(std::vector<float>(100, -30.0f));
    fwtest::renderFrame(scene);
    addCapture(std::vector<float>(100, -10.0f));
    Frame f;
    for (int i = 0; i < 30; ++i) // half a second at 60 frames: the older at 0.5
        f = fwtest::renderFrame(scene);
    f.saveIfRequested("power_traces_fading");
    for (int x : {110, 300, 490}) {
        EXPECT_GE(greenNear(f, x, 250), 250) << "the newest, opaque, at " << x;
        const int older = greenNear(f, x, 150);
        EXPECT_GT(older, 90) << x;
        EXPECT_LT(older, 170) << "the older one half faded, at " << x;
        EXPECT_EQ(f.at(x, 250).r, 0);
    }
    EXPECT_EQ(greenNear(f, 300, 200), 0) << "nothing between the traces";
    EXPECT_EQ(greenNear(f, 50, 250), 0) << "nothing outside the pane";
}

TEST_F(PowerGuiTest, FadeImageShowsWhatDrawingEachCaptureWouldShow)
{
    // Four captures 1/6 s apart fading over 1 s, lines and then dots: the
    // older ones through the fade image, the newest drawn directly. The
    // two oldest share the left half of the pane at -30 dBm (y 150), then
    // the second steps up; elsewhere no two share a pixel.
    auto ramp = [](float from, float to) {
        std::vector<float> samples(41);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = from + (to - from) * static_cast<float>(i) / 40.0f;
        return samples;
    };
    std::vector<float> stepUp(41, -30.0f);
    std::fill(stepUp.begin() + 21, stepUp.end(), -25.0f);
    const std::vector<std::vector<float>> captures = {ramp(-30, -30), stepUp, ramp(-18, -17), ramp(-10, -10)};
    const Rect shared(100, 145, 220, 30);
    for (uint8_t style : {0, 1}) {
        SCOPED_TRACE(style == 0 ? "lines" : "dots");
        {
            std::lock_guard<std::mutex> lock(app.powerMutex);
            app.powerHistory.clearLists();
        }
        app.common_settings.traceStyle = style;
        layer->setVisible(true);
        fwtest::renderFrame(scene); // the scene enters
        for (const std::vector<float>& capture : captures) {
            addCapture(capture);
            for (int i = 0; i < 10; ++i)
                fwtest::renderFrame(scene);
        }
        const Frame image = fwtest::renderFrame(scene);
        const std::vector<PowerLayer::QueuedTrace> shown = layer->queuedTraces();
        ASSERT_EQ(shown.size(), 4u);
        EXPECT_TRUE(shown[0].throughImage && shown[1].throughImage && shown[2].throughImage);
        EXPECT_FALSE(shown[3].throughImage);
        EXPECT_NEAR(shown[0].colour.a, 0.5f, 0.02f);

        layer->setVisible(false);
        PlainTraces* plain = PlainTraces::create(shown);
        scene->addChild(plain);
        const Frame drawn = fwtest::renderFrame(scene);
        plain->removeFromParent();
        image.saveIfRequested(style == 0 ? "power_fade_image_lines" : "power_fade_image_dots");

        int differing = 0;
        int lit = 0;
        for (int y = 100; y <= 301; ++y)
            for (int x = 100; x < 500; ++x) {
                if (shared.containsPoint(Vec2(x, y)))
                    continue;
                differing += fwtest::colourDistance(image.at(x, y), drawn.at(x, y)) > 1;
                lit += drawn.at(x, y).g > 0;
            }
        EXPECT_GT(lit, style == 0 ? 1000 : 400);
        EXPECT_EQ(differing, 0);
        if (style == 1)
            continue;
        // Where the two oldest lines share pixels, the newer of them shows
        // at its own opacity; drawn one over the other they add up.
        const float newer = shown[1].colour.a;
        const float stacked = 1.0f - (1.0f - shown[0].colour.a) * (1.0f - newer);
        for (int x : {110, 160, 220}) {
            EXPECT_NEAR(greenNear(image, x, 150), std::lround(255.0f * newer), 1) << x;
            EXPECT_NEAR(greenNear(drawn, x, 150), std::lround(255.0f * stacked), 1) << x;
        }
    }
}

TEST_F(PowerGuiTest, FadeImageFollowsAStretchPreview)
{
    // A preview from 10 to 20 ms a division compresses the fading capture
    // to half its width about the centre, as it does the newest.
    addCapture(std::vector<float>(50, -30.0f));
    fwtest::renderFrame(scene);
    fwtest::renderFrame(scene);
    addCapture(std::vector<float>(50, -10.0f));
    fwtest::renderFrame(scene);
    const unsigned long long rewrites = layer->fadeImage().rewriteCount();
    app.previewStartTimeIndex = 2;
    app.previewTimeIndex = 3;
    app.previewActive = true;
    const Frame f = fwtest::renderFrame(scene);
    app.previewActive = false;
    EXPECT_EQ(layer->fadeImage().rewriteCount(), rewrites + 1);
    for (int x : {205, 300, 395})
        EXPECT_GT(greenNear(f, x, 150), 200) << x;
    for (int x : {110, 190, 410, 490})
        EXPECT_EQ(greenNear(f, x, 150), 0) << x;
}

TEST_F(PowerGuiTest, DotsWithTraceStyleOne)
{
    app.common_settings.traceStyle = 1;
    // 41 vertices 10 points apart at y = 200: every dot on a whole point,
    // where a one-pixel point would fall between pixels.
    addCapture(std::vector<float>(11, -20.0f));
    fwtest::renderFrame(scene); // the scene enters
    const Frame f = fwtest::renderFrame(scene);
    f.saveIfRequested("power_traces_dots");
    ASSERT_EQ(layer->queuedTraces().size(), 1u);
    int lit = 0;
    int between = 0;
    for (int k = 1; k < 39; ++k) {
        lit += greenNear(f, 100 + 10 * k, 200) > 200;
        between += greenNear(f, 100 + 10 * k + 5, 200) > 0;
    }
    EXPECT_GE(lit, 36);
    EXPECT_EQ(between, 0) << "dots, not a line";
}

TEST_F(PowerGuiTest, ReferenceOfTenMillisecondsAtTwentyIsHalfAsWide)
{
    app.referenceHistory.processedHistory = {{0, -20, 400, -20}};
    app.referenceHistory.timeScaleIndex = 2; // 10 ms
    app.referenceHistory.isValid = true;
    app.referenceHistory.markReplaced();
    app.reference_channel.visible = true;
    app.reference_channel.color[0] = 255;
    app.reference_channel.color[1] = 0;
    app.reference_channel.color[2] = 255;
    app.power_setting.timeScaleIndex = 3; // 20 ms
    const Frame f = fwtest::renderFrame(scene);
    f.saveIfRequested("power_reference_half_width");
    auto redNear = [&f](int x) {
        int r = 0;
        for (int dy = -2; dy <= 2; ++dy)
            r = std::max(r, static_cast<int>(f.at(x, 200 + dy).r));
        return r;
    };
    for (int x : {205, 300, 395})
        EXPECT_GE(redNear(x), 250) << x;
    for (int x : {110, 190, 410, 490})
        EXPECT_EQ(redNear(x), 0) << x;
}

TEST_F(PowerGuiTest, NoUploadInAFrameWithTwoHundredFadingCaptures)
{
    app.power_setting.persistenceSeconds = 20.0f;
    std::vector<float> samples(400);
    for (int c = 0; c < 200; ++c) {
        for (int i = 0; i < 400; ++i)
            samples[i] = -30.0f + 10.0f * std::sin(0.05f * i + 0.1f * c);
        addCapture(samples);
    }
    fwtest::renderFrame(scene); // the scene enters
    fwtest::renderFrame(scene); // its first update processes the captures
    EXPECT_EQ(layer->queuedTraces().size(), 200u);
    // Frames as the program steps them: the layer itself asks for the
    // frames its fading needs.
    Director* director = Director::getInstance();
    const unsigned long long before = CustomCommand::getTotalUploadCount();
    const std::size_t commands = layer->commandCount();
    const unsigned long long writes = layer->fadeImage().writeCount();
    const unsigned int drawn = director->getDrawnFrames();
    for (int i = 0; i < 5; ++i)
        director->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(director->getDrawnFrames(), drawn + 5) << "fading captures are drawn every frame";
    EXPECT_EQ(CustomCommand::getTotalUploadCount(), before) << "fading changes only the colour";
    EXPECT_EQ(layer->commandCount(), commands);
    EXPECT_EQ(layer->fadeImage().writeCount(), writes) << "no capture drawn again";
    // Scissor on and off, the image's quad and the newest capture.
    EXPECT_LE(director->getRenderer()->getLastCommandCount(), 4u);
    EXPECT_LT(layer->queuedTraces().front().colour.a, 1.0f);

    addCapture(samples);
    director->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(director->getDrawnFrames(), drawn + 6);
    EXPECT_EQ(CustomCommand::getTotalUploadCount(), before + 1) << "one upload for the new capture";
    EXPECT_EQ(layer->fadeImage().writeCount(), writes + 1) << "the previous newest written into the image";
}

TEST_F(PowerGuiTest, PaneWithReadoutsAndALevelDrag)
{
    // The pane as the scene stacks it: traces, then readouts and markers.
    PowerUIAndTouchLayer* ui = PowerUIAndTouchLayer::create();
    ui->setPosition(kPane.origin);
    ui->setContentSize(kPane.size);
    scene->addChild(ui);
    app.accessoryConnected = true;
    app.power_setting.analogLevel = -20.0f;
    app.power_setting.measurementSlots[0] = 19;
    app.power_setting.measurementSlots[1] = 17;
    app.powerMeasurements[19] = -24.5f;
    app.powerMeasurements[17] = -12.25f;
    std::vector<float> pulse(200, -35.0f);
    std::fill(pulse.begin() + 60, pulse.begin() + 140, -12.0f);
    addCapture(pulse);
    fwtest::renderFrame(scene);
    // Press on the level bubble (right edge, 100 points up) and drag it
    // 40 points up without lifting.
    GLView* view = Director::getInstance()->getOpenGLView();
    const float top = 640.0f;
    view->handleMouseEvent(GLView::MouseEventType::PRESS, 490, top - 200);
    view->handleMouseEvent(GLView::MouseEventType::MOVE, 490, top - 240);
    Frame f;
    for (int i = 0; i < 3; ++i)
        f = fwtest::renderFrame(scene);
    f.saveIfRequested("power_readouts_level_drag");
    EXPECT_EQ(ui->gesture(), PowerGesture::LevelDrag);
    // The callout's line runs from the left edge at the dragged level
    // (-12 dBm, y 140 in the pane) in white.
    int white = 0;
    for (int x = 110; x < 200; ++x)
        for (int dy = -1; dy <= 1; ++dy) {
            const Color4B p = f.at(x, 100 + 140 + dy);
            white += p.r > 200 && p.g > 200 && p.b > 200;
        }
    EXPECT_GT(white, 80);
    // The readouts: lines in the live colour over a dark box at the top right.
    int green = 0;
    for (int x = 300; x < 500; ++x)
        for (int y = 240; y < 290; ++y)
            green += f.at(x, y).g > 150 && f.at(x, y).r < 80;
    EXPECT_GT(green, 30) << "readout text";
    view->handleMouseEvent(GLView::MouseEventType::RELEASE, 490, top - 240);
    EXPECT_NEAR(app.power_setting.analogLevel, -12.0f, 0.01f);
    app.accessoryConnected = false;
}

TEST_F(PowerGuiTest, RollingTraceEndsAtTheRightEdge)
{
    app.power_setting.timeScaleIndex = 0; // rolling
    {
        std::lock_guard<std::mutex> lock(app.powerMutex);
        std::vector<float> samples;
        for (int i = 0; i < 120; ++i) // half the 240 points the pane holds
            samples.push_back(i % 40 < 20 ? -10.0f : -30.0f);
        app.powerHistory.rollingHistory = samples;
        app.powerHistory.needsProcessing = true;
    }
    fwtest::renderFrame(scene);
    const Frame f = fwtest::renderFrame(scene);
    f.saveIfRequested("power_roll");
    int left = 0;
    int right = 0;
    for (int y = 100; y < 300; ++y) {
        for (int x = 110; x < 290; ++x)
            left += f.at(x, y).g > 200;
        for (int x = 310; x < 490; ++x)
            right += f.at(x, y).g > 200;
    }
    EXPECT_EQ(left, 0) << "the first half of the pane is still empty";
    EXPECT_GT(right, 150);
}
