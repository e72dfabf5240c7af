/*
 * Builds the main scene for each test. It resets the app state at `now`, describes the hardware
 * with fullHardware and gives the scene a stopped delegate with its record at rest. Menus open
 * through the controller and are driven by clicks and picker choices, each followed by frames.
 * Frames here never advance `now`; a test moves it itself.
 */
#include "SpectrumMenuFixture.h"

#include <cmath>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "FileMenuSupport.h"
#include "HeadlessView.h"
#include "MainScene.h"
#include "MenuController.h"
#include "MenuLayer.h"
#include "PickerViewMenu.h"
#include "RetryLock.h"
#include "SceneFixture.h"

using namespace cocos2d;

namespace menutest {

void SpectrumMenuFixture::SetUp()
{
    director = Director::getInstance();
    director->end();
    director->setOpenGLView(fwtest::HeadlessView::create());
    prepareDirectorForMenus();
    scenetest::resetAppState(now);
    // An accessory that sweeps every band: the scene corrects no band.
    setHardware([](HardwareInfo& h) { h = fullHardware(); });
    AppState::getInstance()->resetUsageCounters();
    delegate = std::make_unique<AccessoryCommunicationDelegate>();
    delegate->stopWorker();
    delegate->record().accepted = true;
    // The record is put at rest before the scene gets the delegate.
    resetRequestRecord();
    scene = MainScene::create();
    scene->setClock([this] { return now; });
    scene->setAccessoryDelegate(delegate.get());
    director->runWithScene(scene);
    // Two zero-length frames let the scene start without any time passing.
    step(0.0f, 2);
    controller = MenuController::getInstance();
    controller->setScene(scene);
}

void SpectrumMenuFixture::TearDown()
{
    resetMenuController();
    AppState* state = AppState::getInstance();
    // accessoryConnected lives in the shared app state, so it is cleared for the next test.
    state->accessoryConnected = false;
    director->end();
    AutoreleasePool::getCurrent()->clear();
    // The delegate goes only after the director has ended.
    delegate.reset();
}

void SpectrumMenuFixture::step(float dt, int frames)
{
    for (int i = 0; i < frames; ++i)
        director->mainLoop(dt);
}

void SpectrumMenuFixture::run(float seconds)
{
    const int frames = static_cast<int>(std::ceil(seconds * 60.0f - 1e-3f));
    step(1.0f / 60.0f, frames);
}

MenuLayer* SpectrumMenuFixture::openMenu(int type)
{
    // The 80-wide button at x 440 sits in the middle of the 960-wide screen, with its centre at
    // 480.
    controller->openMenu(type, Rect(440, 0, 80, 75));
    // 0.6 s is 36 frames of 1/60 s.
    run(0.6f);
    return controller->topMenu();
}

void SpectrumMenuFixture::closeMenus()
{
    controller->closeAllMenus();
    step(1.0f / 60.0f);
}

PickerViewMenu* SpectrumMenuFixture::topPicker() const
{
    return dynamic_cast<PickerViewMenu*>(controller->topMenu());
}

void SpectrumMenuFixture::choose(const std::vector<unsigned>& rows)
{
    PickerViewMenu* picker = topPicker();
    // ASSERT_NE returns from this function only; the calling test goes on.
    ASSERT_NE(picker, nullptr) << "no picker open";
    // The wheels get 36 frames after selection, then the picker is popped and two frames follow.
    picker->selectRows(rows);
    run(0.6f);
    controller->popMenu(false);
    step(1.0f / 60.0f, 2);
}

void SpectrumMenuFixture::refreshNow(MenuLayer* menu)
{
    menu->setNeedsRefresh();
    step(1.0f / 60.0f);
}

void SpectrumMenuFixture::tap(ui::Widget* widget)
{
    ASSERT_NE(widget, nullptr);
    // Scrolled first, so the click lands on the widget and not outside the visible part.
    scrollIntoView(widget);
    menutest::tap(widget);
    step(1.0f / 60.0f);
}

void SpectrumMenuFixture::setHardware(const std::function<void(HardwareInfo&)>& change)
{
    AppState* state = AppState::getInstance();
    // The lock is held for the whole change, so code that takes the same mutex sees the
    // description either before it or after it.
    RetryLock lock(state->sweepMutex);
    change(state->hardwareInfo);
}

HardwareInfo SpectrumMenuFixture::fullHardware()
{
    HardwareInfo hardware;
    hardware.support_2p4GHz = hardware.support_5GHz = hardware.support_6E = true;
    hardware.supportSubGHz = hardware.support_900MHz = hardware.support_315MHz = hardware.support_433MHz = true;
    hardware.supportSsid[0] = hardware.supportSsid[1] = hardware.supportSsid[2] = true;
    hardware.supportsAttenuation = true;
    hardware.scansWhileSweeping = false;
    return hardware;
}

void SpectrumMenuFixture::resetRequestRecord()
{
    AccessoryCommunicationDelegate::Record& r = delegate->record();
    r.step = 15;
    r.requestPending = false;
    r.resendSettings = false;
    r.clearHistory = false;
    r.clearKeepsAccessPoints = false;
    r.ssidScanMode = false;
    r.forceScan = false;
    // The mark lets a test tell whether anything moved the scan phase.
    r.scanPhaseStart = kScanPhaseMark;
}

} // namespace menutest
