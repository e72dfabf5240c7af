// What the menu bar's buttons do: the menu buttons open their menus, the
// demo button of the narrow bar swaps to settings when held, the switch
// button changes view (or opens the history menu while the replay bar is
// shown), the status button shows the hardware information, and the run
// button steps the power view's acquisition or, in the spectrum view, is
// the handle that slides the replay bar in and out.
#include "MenuBar.h"

#include <algorithm>

#include "AccessoryCommunicationDelegate.h"
#include "AlertViewLayer.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "CaptureOpener.h"
#include "Localization.h"
#include "MenuController.h"
#include "MenuType.h"
#include "PowerRunControl.h"
#include "RetryLock.h"
#include "SceneServices.h"
#include "SlideGesture.h"
#include "UsageCounters.h"

using namespace cocos2d;

namespace {

// Schedule keys let a release or cancel drop a pending hold by name; each button has its own key,
// so unscheduling one hold never cancels the other.
constexpr const char* kDemoHoldKey = "MenuBar.demoHold";
constexpr const char* kPauseHoldKey = "MenuBar.pauseHold";
// Waterfall span set on a switch to the spectrum view, in the units of MenuController::now(),
// which onPauseTouchEnded divides by 1000 to get seconds: 300000 is five minutes.
constexpr int64_t kSwitchWaterfallSpanMs = 300000;

// Read fresh on each call; each handler reads it once and keeps the value for the rest of the
// event.
bool spectrumView()
{
    return AppState::getInstance()->isSpectrumMode();
}

// Every handled action counts as a SettingsChange, including view switches, the hardware alert and
// run button presses.
void countAction()
{
    AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
}

// When create fails, nothing is shown and nothing is reported.
void showAlert(const std::string& title, const std::string& message, const std::string& button)
{
    if (AlertViewLayer* alert = AlertViewLayer::create(title, message, "", {button}))
        alert->show();
}

// Only the origin is converted to world space; the size stays in the group's units, so the box
// matches the screen only while the group and its parents are unscaled.
Rect worldBox(ui::Button* button, Node* group)
{
    Rect box = button->getBoundingBox();
    box.origin = group->convertToWorldSpace(box.origin);
    return box;
}

// The shared tag lets stopHandleActions stop these slides and hints by tag without touching other
// actions on the same nodes.
Action* tagged(Action* action)
{
    action->setTag(MenuBar::kSlideActionTag);
    return action;
}

} // namespace

// --- menu buttons ----------------------------------------------------------------------

void MenuBar::openMenuFrom(ui::Button* button, Node* group, int type)
{
    // The menu is anchored at the button's box in world space, so the menu controller can place it
    // without knowing the bar's layout.
    MenuController* controller = MenuController::getInstance();
    controller->openMenu(type, worldBox(button, group));
    // Lit only while a menu is open: a press that closed the menus leaves it
    // lit until they are gone; one that opened nothing clears it now.
    button->setHighlighted(controller->openType() != MenuType::None);
    // Counted even when the press only closed menus or opened nothing.
    countAction();
}

void MenuBar::onMenuButton(Ref* sender, ui::Widget::TouchEventType type)
{
    // Buttons report every touch phase; only the release acts.
    if (type != ui::Widget::TouchEventType::ENDED)
        return;
    const bool spectrum = spectrumView();
    // The first matching button wins. The cursors button opens the spectrum cursors menu in either
    // view. Trigger does nothing in the spectrum view, and demo does nothing while an accessory is
    // connected.
    if (sender == _modeButton)
        openMenuFrom(_modeButton, _menuGroup, spectrum ? MenuType::Spectrum : MenuType::Power);
    else if (sender == _cursorsButton)
        openMenuFrom(_cursorsButton, _menuGroup, MenuType::SpectrumCursors);
    else if (sender == _measureButton)
        openMenuFrom(_measureButton, _menuGroup, spectrum ? MenuType::SpectrumMeasure : MenuType::PowerMeasure);
    else if (sender == _triggerButton && !spectrum)
        openMenuFrom(_triggerButton, _menuGroup, MenuType::Trigger);
    else if (sender == _demoButton && !AppState::getInstance()->accessoryConnected.load())
        openMenuFrom(_demoButton, _menuGroup, MenuType::Demo);
    else if (sender == _settingsButton)
        openMenuFrom(_settingsButton, _menuGroup, MenuType::Settings);
}

void MenuBar::onDemoButtonTouch(Ref*, ui::Widget::TouchEventType type)
{
    // Only the narrow bar's combined button takes holds; a bar where all buttons fit leaves the
    // demo button to its menu handler.
    if (_allButtonsFit)
        return;
    switch (type) {
    case ui::Widget::TouchEventType::BEGAN:
        // If the finger stays down for kHoldTime, the button's meaning flips. The release that
        // follows still opens a menu with the new meaning: holding the demo meaning for 1.2 s and
        // releasing opens Settings.
        scheduleOnce([this](float) { toggleSettingsInPlaceOfDemo(); }, kHoldTime, kDemoHoldKey);
        break;
    case ui::Widget::TouchEventType::ENDED: {
        unschedule(kDemoHoldKey);
        // A connected accessory forces Settings, because the demo menu is unavailable while
        // connected.
        const bool settings = _settingsInPlaceOfDemo || AppState::getInstance()->accessoryConnected.load();
        openMenuFrom(_demoButton, _menuGroup, settings ? MenuType::Settings : MenuType::Demo);
        break;
    }
    // A cancelled touch drops the pending hold, so a finger dragged away never flips the button.
    case ui::Widget::TouchEventType::CANCELED:
        unschedule(kDemoHoldKey);
        break;
    case ui::Widget::TouchEventType::MOVED:
        break;
    }
}

void MenuBar::toggleSettingsInPlaceOfDemo()
{
    setSettingsInPlaceOfDemo(!_settingsInPlaceOfDemo);
}

void MenuBar::setSettingsInPlaceOfDemo(bool settings)
{
    // updateButtons runs on every call, changed or not; the buttons then show the new meaning.
    _settingsInPlaceOfDemo = settings;
    updateButtons();
}

// --- switch and status buttons ------------------------------------------------------------

void MenuBar::onSwitchButton(Ref*, ui::Widget::TouchEventType type)
{
    if (type != ui::Widget::TouchEventType::ENDED)
        return;
    AppState* state = AppState::getInstance();
    const bool spectrum = spectrumView();
    bool highlighted = false;
    // While the replay bar covers the menu buttons, the switch button is the capture button and
    // opens History, anchored in the status group's space.
    if (spectrum && isReplayBarShown()) {
        // The capture button.
        MenuController* controller = MenuController::getInstance();
        controller->openMenu(MenuType::History, worldBox(_switchButton, _statusGroup));
        highlighted = controller->openType() != MenuType::None;
    } else if (state->replayMode.load()) {
        showAlert("", localizedString("MENU_BAR_SWITCH_DURING_PLAYBACK_ALERT_MSG"), localizedString("ALERTVIEW_OK"));
    } else {
        const bool connected = state->accessoryConnected.load();
        bool hasPower;
        bool hasSpectrum;
        {
            // The flags are copied out under the sweep lock and the lock is released before any
            // alert or delegate call.
            RetryLock lock(state->sweepMutex);
            const HardwareInfo& hardware = state->hardwareInfo;
            hasPower = hardware.support_power;
            // Any one of the four band flags counts as spectrum support.
            hasSpectrum =
                hardware.supportSubGHz || hardware.support_2p4GHz || hardware.support_5GHz || hardware.support_6E;
        }
        AccessoryCommunicationDelegate* delegate = SceneServices::runningAccessoryDelegate();
        if (spectrum) {
            // Without an accessory, the power view is always allowed; with one, it needs
            // support_power.
            if (connected && !hasPower) {
                showAlert("", localizedString("MENU_BAR_NO_POWER_MODE_ALERT_MSG"), localizedString("ALERTVIEW_OK"));
            } else {
                // The view the user chose wins over a capture still being
                // opened, whose replay would bring back the file's view.
                CaptureOpener::getInstance()->cancel();
                // 0 selects the power view here; the other branch writes 1 for the spectrum view.
                atomicStore(state->common_settings.display_mode, uint8_t(0));
                if (delegate)
                    delegate->requestSettingsChange(true, true, false);
            }
        } else if (!connected || hasSpectrum) {
            CaptureOpener::getInstance()->cancel();
            atomicStore(state->common_settings.display_mode, uint8_t(1));
            // Live spectrum from now on: running state and pause cleared, the recorded range and
            // replay window collapsed to the single instant now, all end markers set, and playback
            // off.
            state->powerRunState = 0;
            state->replayPaused = 0;
            const int64_t now = MenuController::getInstance()->now();
            state->recordedStart = now;
            state->recordedEnd = now;
            state->replayPosition = now;
            state->replayFrom = now;
            state->replayTo = now;
            state->replayMode = false;
            state->fromAtStart = true;
            state->toAtEnd = true;
            state->waterfallSpan = kSwitchWaterfallSpanMs;
            state->atAtEnd = true;
            // The scene reloads its data for the new view when one is running.
            if (SceneServices* scene = SceneServices::running())
                scene->setNeedsDataReload();
            if (delegate) {
                // A pane layout of 1 takes the request without the SSID scan; every other value
                // asks for the scan.
                if (atomicLoad(state->spectrum_settings.paneLayout) == 1)
                    delegate->requestSettingsChange(true, true, false);
                else
                    delegate->requestSettingsChangeWithSsidScan(true, true, false);
            }
        } else {
            showAlert("", localizedString("MENU_BAR_NO_SPECTRUM_MODE_ALERT_MSG"), "OK");
        }
    }
    // The button stays lit only when the capture press left a History menu open; every other
    // outcome clears it.
    _switchButton->setHighlighted(highlighted);
    // The gesture flag is cleared and the buttons are updated on every release, including the ones
    // that only showed an alert.
    state->gestureActive = false;
    updateButtons();
    countAction();
}

void MenuBar::onStatusButton(Ref*, ui::Widget::TouchEventType type)
{
    // The hardware alert is offered only with an accessory connected.
    if (type != ui::Widget::TouchEventType::ENDED || !AppState::getInstance()->accessoryConnected.load())
        return;
    Application* application = Application::getInstance();
    AccessoryCommunicationDelegate* delegate = SceneServices::runningAccessoryDelegate();
    // Each part falls back to an empty string when the application or delegate is missing.
    const std::string message = "App Version: " + (application ? application->getVersion() : std::string()) +
                                "\n" + (delegate ? delegate->hardwareDescription() : std::string());
    showAlert("Hardware Info:", message, "OK");
    countAction();
}

// --- run button ---------------------------------------------------------------------------

bool MenuBar::onPauseTouchBegan(Touch* touch)
{
    // Returning false leaves the touch to other listeners, both while actions run on the bar
    // itself and when the touch starts outside the run button.
    if (getNumberOfRunningActions() > 0 || !touchInside(_pauseButton, touch))
        return false;
    // Start time for the tap-or-swipe decision made on release.
    _touchBeganTime = MenuController::getInstance()->now();
    if (spectrumView()) {
        // The spectrum view has no hold, so any hold left from the power view is dropped.
        unschedule(kPauseHoldKey);
        // The finger takes the handle from a hint or slide under way.
        stopHandleActions();
    } else {
        // The flag is reset so this press's release is treated as short unless the hold fires.
        _pauseLongPressFired = false;
        scheduleOnce([this](float) { onPauseLongPress(); }, kHoldTime, kPauseHoldKey);
    }
    _pauseButton->setHighlighted(true);
    return true;
}

void MenuBar::onPauseTouchMoved(Touch* touch)
{
    // The handle follows the finger's horizontal movement only.
    if (spectrumView())
        dragReplayHandle(touch->getDelta().x);
    // The highlight tracks whether the finger is still over the run button.
    _pauseButton->setHighlighted(touchInside(_pauseButton, touch));
}

void MenuBar::dragReplayHandle(float dx)
{
    // The handle's x ranges from e, the fly button's right edge (replay bar shown), to cx - p
    // (hidden). For example, e=40, cx=600 and p=60 give 40..540, and a drag past either end stops
    // there.
    const HandleGeometry g = handleGeometry();
    const float shown = g.e;
    const float hidden = g.cx - g.p;
    const float bx = std::max(shown, std::min(_replayGroup->getPositionX() + dx, hidden));
    // The menu group stays glued to the replay group's left side, one menu width to the left.
    _menuGroup->setPosition(Vec2(bx - g.aw, _menuGroup->getPositionY()));
    _replayGroup->setPosition(Vec2(bx, _replayGroup->getPositionY()));
    // The menu buttons fade out as the replay bar slides in.
    const float travel = hidden - shown;
    // For example, bx=290 on the 40..540 range gives out=0.5, and both sides are drawn at opacity
    // 127. With no travel, out is 1 and the menu stays fully shown.
    const float out = travel > 0.0f ? (bx - shown) / travel : 1.0f;
    _menuGroup->setOpacity(static_cast<uint8_t>(out * 255.0f));
    _replayHolder->setOpacity(static_cast<uint8_t>((1.0f - out) * 255.0f));
}

void MenuBar::onPauseTouchEnded(Touch* touch)
{
    unschedule(kPauseHoldKey);
    AppState* state = AppState::getInstance();
    if (spectrumView()) {
        const HandleGeometry g = handleGeometry();
        const float bx = _replayGroup->getPositionX();
        const double seconds = (MenuController::getInstance()->now() - _touchBeganTime) / 1000.0;
        switch (SlideGesture::classify(seconds, touch->getStartLocation(), touch->getLocation(),
                                       static_cast<float>(Device::getDPI()), bx, (g.e0 + g.cx) * 0.5f)) {
        case SlideGesture::Outcome::Tap:
            // A tap never changes the side shown; it hints at the slide.
            if ((g.e + g.cx) * 0.5f < bx)
                hintReplayHidden();
            else
                hintReplayShown();
            break;
        case SlideGesture::Outcome::Left:
            showReplayBar(true);
            break;
        case SlideGesture::Outcome::Right:
            hideReplayBar(true);
            break;
        }
    } else {
        // A release after a fired hold takes releaseAfterHold; otherwise it is a short press.
        // Either way the new state is stored before the request is made.
        const int32_t runState = state->powerRunState.load();
        const PowerRunControl::Step step =
            _pauseLongPressFired ? PowerRunControl::releaseAfterHold(runState) : PowerRunControl::shortPress(runState);
        state->powerRunState = step.state;
        if (step.countsSingleShot)
            state->usageCounters.increment(UsageCounters::SingleShot);
        // Without a running delegate, the run state still changes but nothing is sent to the
        // accessory.
        if (AccessoryCommunicationDelegate* delegate = SceneServices::runningAccessoryDelegate()) {
            switch (step.request) {
            case PowerRunControl::Request::Pause:
                delegate->pauseStreaming();
                break;
            case PowerRunControl::Request::Resume:
                delegate->resumeStreaming(false, false, false);
                break;
            case PowerRunControl::Request::Rearm:
                delegate->resumeStreaming(true, true, false);
                break;
            case PowerRunControl::Request::None:
                break;
            }
        }
        // After a hold, onPauseLongPress has already updated the buttons.
        if (!_pauseLongPressFired)
            updateButtons();
    }
    _pauseButton->setHighlighted(false);
    countAction();
}

void MenuBar::onPauseTouchCancelled(Touch*)
{
    unschedule(kPauseHoldKey);
    _pauseButton->setHighlighted(false);
}

void MenuBar::onPauseLongPress()
{
    // The flag makes the coming release use releaseAfterHold instead of shortPress.
    _pauseLongPressFired = true;
    AppState* state = AppState::getInstance();
    const PowerRunControl::Step step = PowerRunControl::hold(state->powerRunState.load());
    state->powerRunState = step.state;
    if (step.countsSingleShot)
        state->usageCounters.increment(UsageCounters::SingleShot);
    updateButtons();
}

// --- the replay handle's slides --------------------------------------------------------------

MenuBar::HandleGeometry MenuBar::handleGeometry() const
{
    // Missing elements count as zero, so geometry taken before a build is all zeros.
    const Rect fly = _flyButton ? _flyButton->getBoundingBox() : Rect::ZERO;
    HandleGeometry g;
    g.e0 = fly.getMinX();
    g.e = fly.getMaxX();
    g.aw = _menuGroup ? _menuGroup->getContentSize().width : 0.0f;
    g.cx = _statusGroup ? _statusGroup->getPositionX() : 0.0f;
    g.p = _pauseButton ? _pauseButton->getBoundingBox().size.width : 0.0f;
    return g;
}

void MenuBar::stopHandleActions()
{
    // Only the tagged slide and hint actions are stopped; other actions on these nodes keep
    // running.
    for (Node* node : std::initializer_list<Node*>{_menuGroup, _replayHolder, _replayGroup})
        if (node)
            node->stopActionByTag(kSlideActionTag);
    // Both sides show while the handle moves.
    for (Node* node : std::initializer_list<Node*>{_menuGroup, _replayHolder})
        if (node)
            node->setVisible(true);
}

void MenuBar::slideReplayHandle(bool show, bool animated)
{
    if (!_menuGroup || !_replayHolder)
        return;
    const HandleGeometry g = handleGeometry();
    // Shown: the menu group sits one width to the left of e, behind the replay bar, and the replay
    // group starts at e. Hidden: the menu group starts at e and the replay group sits just right
    // of it.
    const Vec2 menuTarget(show ? g.e - g.aw : g.e, _menuGroup->getPositionY());
    const Vec2 replayTarget(show ? g.e : g.e + g.aw, _replayGroup->getPositionY());
    const uint8_t menuOpacity = show ? 0 : 255;
    const uint8_t holderOpacity = show ? 255 : 0;
    stopHandleActions();
    if (!animated) {
        // An instant slide drops any update still scheduled from an earlier slide and updates the
        // buttons now, so a stale update never follows.
        unschedule(kButtonUpdateKey);
        _menuGroup->setPosition(menuTarget);
        _menuGroup->setOpacity(menuOpacity);
        _replayHolder->setOpacity(holderOpacity);
        _replayGroup->setPosition(replayTarget);
        updateButtons();
        return;
    }
    _menuGroup->runAction(tagged(
        Spawn::create(MoveTo::create(kSlideTime, menuTarget), FadeTo::create(kSlideTime, menuOpacity), nullptr)));
    _replayHolder->runAction(tagged(FadeTo::create(kSlideTime, holderOpacity)));
    _replayGroup->runAction(tagged(MoveTo::create(kSlideTime, replayTarget)));
    // The buttons are updated once, when the slide ends.
    scheduleButtonUpdate(kSlideTime);
}

void MenuBar::showReplayBar(bool animated)
{
    slideReplayHandle(true, animated);
}

void MenuBar::hideReplayBar(bool animated)
{
    slideReplayHandle(false, animated);
}

void MenuBar::hintReplayShown()
{
    playReplayHint(true);
}

void MenuBar::hintReplayHidden()
{
    playReplayHint(false);
}

void MenuBar::playReplayHint(bool shown)
{
    if (!_menuGroup || !_replayHolder)
        return;
    stopHandleActions();
    // A quarter of the way towards the other side, a pause, and back to the
    // side shown.
    const HandleGeometry g = handleGeometry();
    const float ay = _menuGroup->getPositionY();
    const float by = _replayGroup->getPositionY();
    // For example, with e=40 and aw=400 and the replay bar shown, the menu group peeks from -360
    // to -260 while the replay group moves from 40 to 140, then both return.
    const float menuPeek = shown ? g.e - 0.75f * g.aw : g.e - 0.25f * g.aw;
    const float menuRest = shown ? g.e - g.aw : g.e;
    const float replayPeek = shown ? g.e + 0.25f * g.aw : g.e + 0.75f * g.aw;
    const float replayRest = shown ? g.e : g.e + g.aw;
    const uint8_t menuOpacity = shown ? 0 : 255;
    const uint8_t holderOpacity = shown ? 255 : 0;
    // Both sides pass through half opacity and settle back on the side shown, over 0.9 s in all.
    // No button update is scheduled because the side shown does not change.
    _menuGroup->runAction(tagged(Sequence::create(
        Spawn::create(FadeTo::create(kPeekTime, 127), MoveTo::create(kPeekTime, Vec2(menuPeek, ay)), nullptr),
        DelayTime::create(kPeekPause),
        Spawn::create(MoveTo::create(kPeekTime, Vec2(menuRest, ay)), FadeTo::create(kPeekTime, menuOpacity), nullptr),
        nullptr)));
    _replayHolder->runAction(tagged(Sequence::create(FadeTo::create(kPeekTime, 127), DelayTime::create(kPeekPause),
                                                     FadeTo::create(kPeekTime, holderOpacity), nullptr)));
    _replayGroup->runAction(tagged(Sequence::create(MoveTo::create(kPeekTime, Vec2(replayPeek, by)),
                                                    DelayTime::create(kPeekPause),
                                                    MoveTo::create(kPeekTime, Vec2(replayRest, by)), nullptr)));
}
