/*
 * Drives cocos2d scenes without a display. SetUp ends any running director, gives it a headless
 * view and the program's search paths, and resets the shared application state. Tests then start a
 * scene and step frames by calling Director::mainLoop themselves. Time is a fake wall clock,
 * `now`, handed to MainScene, and clicks are sent as press and release pairs to the view.
 */
#include "SceneFixture.h"

#include "AppState.h"
#include "HeadlessView.h"
#include "MainScene.h"

using namespace cocos2d;

namespace scenetest {

void resetAppState(int64_t now)
{
    AppState* state = AppState::getInstance();
    UserDefault::destroyInstance();
    state->resetSettings();
    {
        // All three data locks are held while captured data and the hardware description are
        // replaced, so a thread holding any of them never sees them half reset; they are taken in
        // the order sweep, access point, power.
        std::lock_guard<std::mutex> sweep(state->sweepMutex);
        std::lock_guard<std::mutex> ap(state->accessPointMutex);
        std::lock_guard<std::mutex> power(state->powerMutex);
        state->resetCaptureData(false);
        state->hardwareInfo = HardwareInfo();
    }
    state->sizeClass = 3;
    state->accessoryConnected = false;
    state->connecting = false;
    state->batteryVoltage = std::numeric_limits<float>::quiet_NaN();
    state->batteryLowAlerted = false;
    state->batteryScanOffer = false;
    state->ssidTableOpen = false;
    state->utilizationTableOpen = false;
    state->utilizationPaused = false;
    state->reportRequested = false;
    state->connectionChanged = false;
    state->awaitingData = false;
    state->replayMode = false;
    state->replayTrimGuide = false;
    state->replayPaused = 0;
    state->replayKeeps = 0;
    state->fromAtStart = true;
    state->toAtEnd = true;
    state->atAtEnd = true;
    // Start, end, position and replay range all collapse to `now`, so a new scene begins with an
    // empty timeline.
    state->recordedStart = now;
    state->recordedEnd = now;
    state->replayPosition = now;
    state->replayFrom = now;
    state->replayTo = now;
    state->waterfallSpan = 300000;
}

void SceneFixture::SetUp()
{
    director = Director::getInstance();
    // Stops whatever a previous test left running before the new headless view is installed.
    director->end();
    director->setOpenGLView(fwtest::HeadlessView::create());
    FileUtils::getInstance()->setSearchPaths({"res/desktop/sd", "res", ""});
    resetAppState(now);
}

void SceneFixture::TearDown()
{
    // The scene's exit waits for a connected accessory to go.
    AppState::getInstance()->accessoryConnected = false;
    director->end();
    // Clearing the current pool after the director ends drops the objects autoreleased during this
    // test before the next one starts.
    AutoreleasePool::getCurrent()->clear();
}

void SceneFixture::startScene(Scene* scene)
{
    director->runWithScene(scene);
    director->mainLoop(0.0f);
}

void SceneFixture::step(float dt, int frames)
{
    for (int i = 0; i < frames; ++i)
        director->mainLoop(dt);
}

MainScene* SceneFixture::startMainScene()
{
    MainScene* scene = MainScene::create();
    // The lambda captures this, so the scene reads the fixture's `now` on every call and a test
    // moves scene time by changing `now`; the scene must not outlive the fixture.
    scene->setClock([this] { return now; });
    startScene(scene);
    // A scene enters at the end of its first frame; its updates start with
    // the next one.
    step(0.0f);
    return scene;
}

void SceneFixture::clickAt(const Vec2& designPoint)
{
    GLView* view = director->getOpenGLView();
    const float height = view->getFrameSize().height;
    // The headless frame equals the design size: window y runs down.
    view->handleMouseEvent(GLView::MouseEventType::PRESS, designPoint.x, height - designPoint.y);
    view->handleMouseEvent(GLView::MouseEventType::RELEASE, designPoint.x, height - designPoint.y);
}

} // namespace scenetest
