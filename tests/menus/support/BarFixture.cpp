/*
 * Runs the main scene from the base scene fixture with a fake millisecond clock on the shared menu
 * controller, and an accessory delegate whose worker is stopped and whose record is marked
 * accepted. The delegate is handed to the scene once it has started. run and drag move `now` along
 * with frames or mouse moves.
 */
#include "BarFixture.h"

#include <cmath>

#include "AccessoryCommunicationDelegate.h"
#include "AlertViewLayer.h"
#include "AppState.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "MenuFixture.h"

using namespace cocos2d;

namespace menutest {

void BarFixture::SetUp()
{
    SceneFixture::SetUp();
    AppState::getInstance()->resetUsageCounters();
    controller = MenuController::getInstance();
    // The controller is a shared instance and the lambda captures this fixture, so the clock is
    // set for each test and cleared in TearDown.
    controller->setClock([this] { return now; });
    delegate = std::make_unique<AccessoryCommunicationDelegate>();
    delegate->stopWorker();
    delegate->record().accepted = true;
    scene = startMainScene();
    scene->setAccessoryDelegate(delegate.get());
}

void BarFixture::TearDown()
{
    SceneFixture::TearDown();
    resetMenuController();
    // The shared controller must not keep calling into a fixture that is gone.
    controller->setClock(nullptr);
    delegate.reset();
}

MenuBar* BarFixture::bar() const
{
    return controller->menuBar();
}

void BarFixture::run(float seconds)
{
    // Subtracting 1e-3 stops float rounding from adding a frame: 0.6 s gives 36 frames even when
    // 0.6f * 60 comes out slightly above 36.
    const int frames = static_cast<int>(std::ceil(seconds * 60.0f - 1e-3f));
    for (int i = 0; i < frames; ++i) {
        // This is integer division: each frame moves the clock 16 ms, so 60 frames move it 960 ms.
        now += 1000 / 60;
        step(1.0f / 60.0f);
    }
}

void BarFixture::drag(const Vec2& from, const Vec2& to, int64_t ms, int steps)
{
    pressAt(from);
    for (int i = 1; i <= steps; ++i) {
        // Each move adds ms / steps by integer division: 100 ms in 4 steps is 25 ms each, while 10
        // ms in 4 steps moves 8 ms in all.
        now += ms / steps;
        // Move i of n sits i/n of the way along, so the last move lands on `to` before the release
        // there.
        moveTo(from + (to - from) * (static_cast<float>(i) / steps));
    }
    releaseAt(to);
}

Vec2 BarFixture::centreOf(Node* node)
{
    const Size& size = node->getContentSize();
    return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

void BarFixture::resizeTo(float width, float height)
{
    GLView* view = director->getOpenGLView();
    view->setFrameSize(width, height);
    // The design size equals the frame, so NO_BORDER scales by 1 and design points stay window
    // points.
    view->setDesignResolutionSize(width, height, ResolutionPolicy::NO_BORDER);
    step(1.0f / 60.0f);
}

std::vector<AlertViewLayer*> BarFixture::alerts() const
{
    std::vector<AlertViewLayer*> out;
    for (Node* child : scene->getChildren())
        if (auto* alert = dynamic_cast<AlertViewLayer*>(child))
            out.push_back(alert);
    return out;
}

} // namespace menutest
