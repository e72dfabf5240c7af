/*
 * Builds and drives the menu bar that slides sideways by its fly button. build places three
 * horizontal groups right of the fly button, each scaled from the fly button's height: the menu
 * buttons, the run button with the replay bar in a holder, and the switch and status buttons over
 * a black background. updateButtons then sets each button's images and titles from the application
 * state (spectrum or power view, run state, accessory link) and from whether the replay bar has
 * slid into view. It runs again after every slide. Touches on the fly button drag the bar, peek on
 * a tap, or slide it fully out or collapsed. Every kept element is retained when made and released
 * together by releaseElements.
 */
#include "MenuBar.h"

#include <algorithm>
#include <new>

#include "AppConstants.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "Localization.h"
#include "MenuController.h"
#include "PlayMenuBar.h"
#include "SlideGesture.h"

using namespace cocos2d;

namespace {

const Color4B kTitleColor(127, 127, 127, 255);
// One full turn takes 1.5 seconds for the outer wheel and 2 for the inner one; they turn in
// opposite directions.
constexpr float kOuterWheelPeriod = 1.5f;
constexpr float kInnerWheelPeriod = 2.0f;
// Buttons the width test counts: mode, cursors, measure, trigger, demo,
// settings, run and switch.
constexpr double kCountedButtons = 8.0;

bool spectrumView()
{
    return AppState::getInstance()->isSpectrumMode();
}

} // namespace

// Levels 1 and 2 give red, 3 yellow and 4 green; any other level, zero included, gives white.
Color3B MenuBar::batteryColor(int level)
{
    switch (level) {
    case 1:
    case 2:
        return Color3B(255, 0, 0);
    case 3:
        return Color3B(255, 255, 0);
    case 4:
        return Color3B(0, 255, 0);
    default:
        return Color3B::WHITE;
    }
}

// Only Layer::init runs, which gives the bar its content size before build reads it; a failed init
// releases a bar that was never autoreleased.
MenuBar* MenuBar::create(int layoutMode)
{
    auto* bar = new (std::nothrow) MenuBar();
    if (!bar)
        return nullptr;
    if (!bar->Layer::init()) {
        bar->release();
        return nullptr;
    }
    bar->_layoutMode = layoutMode;
    bar->build();
    bar->autorelease();
    return bar;
}

MenuBar::~MenuBar()
{
    releaseElements();
}

// --- building -------------------------------------------------------------------

void MenuBar::releaseElements()
{
    // Each element is released and nulled, so build (through tearDown) and the destructor can both
    // call this without releasing twice.
    for (ui::Button** button : {&_flyButton, &_modeButton, &_cursorsButton, &_measureButton, &_triggerButton,
                                &_spacerButton, &_demoButton, &_settingsButton, &_pauseButton, &_switchButton,
                                &_statusButton})
        CC_SAFE_RELEASE_NULL(*button);
    for (ui::Layout** group : {&_menuGroup, &_replayGroup, &_statusGroup})
        CC_SAFE_RELEASE_NULL(*group);
    for (Sprite** sprite : {&_outerWheel, &_innerWheel, &_connectionIcon})
        CC_SAFE_RELEASE_NULL(*sprite);
    CC_SAFE_RELEASE_NULL(_statusBackground);
    CC_SAFE_RELEASE_NULL(_liveText);
    CC_SAFE_RELEASE_NULL(_replayHolder);
    CC_SAFE_RELEASE_NULL(_replayBar);
}

// The groups and the background leave the bar before their references go, taking their child
// buttons with them, so a rebuild starts from an empty bar; the pending button update is dropped
// because it reads those elements.
void MenuBar::tearDown()
{
    if (_flyButton)
        _flyButton->removeFromParentAndCleanup(true);
    for (Node* node : std::initializer_list<Node*>{_menuGroup, _replayGroup, _statusGroup, _statusBackground})
        if (node)
            node->removeFromParentAndCleanup(true);
    unschedule(kButtonUpdateKey);
    releaseElements();
}

// The button is retained here for releaseElements; its size is the image's native size times
// scale, so an 80 by 64 image at 1.25 becomes 100 by 80. Cascading opacity lets the title fade
// with the button.
ui::Button* MenuBar::makeButton(const std::string& normal, const std::string& pressed, float scale)
{
    ui::Button* button = ui::Button::create(normal, pressed);
    button->retain();
    const Size native = button->getNormalTextureSize();
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(native.width * scale, native.height * scale));
    button->setCascadeOpacityEnabled(true);
    return button;
}

// The title is rendered at twice the size and its renderer scaled by half, so it shows at `size`;
// it sits at a quarter of the button's height, below the centre.
void MenuBar::styleButtonTitle(ui::Button* button, const std::string& text, const std::string& font, float size,
                               const Color4B& color)
{
    button->setTitleText(text);
    button->setTitleFontName(font);
    button->setTitleFontSize(2.0f * size);
    button->setTitleColor(Color3B(color.r, color.g, color.b));
    if (Label* title = button->getTitleRenderer()) {
        const Size& size = button->getContentSize();
        title->setPosition(Vec2(size.width / 2.0f, size.height / 4.0f));
        title->setScale(0.5f);
    }
}

// Only the position is reset after a texture or title change; the half scale from styleButtonTitle
// stays on the renderer.
void MenuBar::placeTitle(ui::Button* button)
{
    if (Label* title = button->getTitleRenderer()) {
        const Size& size = button->getContentSize();
        title->setPosition(Vec2(size.width / 2.0f, size.height / 4.0f));
    }
}

// Touches taken by the listener are swallowed, so nodes below never see them; `began` decides
// whether the rest of the touch reaches the other handlers. A scene-graph-priority listener goes
// when its node is cleaned up.
void MenuBar::addSwallowingListener(Node* node, std::function<bool(Touch*)> began, std::function<void(Touch*)> moved,
                                    std::function<void(Touch*)> ended, std::function<void(Touch*)> cancelled)
{
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [began](Touch* touch, Event*) { return began(touch); };
    listener->onTouchMoved = [moved](Touch* touch, Event*) { moved(touch); };
    listener->onTouchEnded = [ended](Touch* touch, Event*) { ended(touch); };
    listener->onTouchCancelled = [cancelled](Touch* touch, Event*) { cancelled(touch); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
}

void MenuBar::build()
{
    // A rebuild first clears everything an earlier build made.
    tearDown();

    const Size size = getContentSize();
    const float W = size.width;
    const float H = size.height;
    // f, a fifth of the bar's height, is the font size of the titles and of the live text.
    const float f = H / 5.0f;
    const std::string& font = AppConstants::kBoldFontPath;

    // Fly button; its height sets the scale of every button.
    _flyButton = ui::Button::create("FlyinUnselected.png");
    _flyButton->retain();
    const Size flyNative = _flyButton->getNormalTextureSize();
    // The fly button is made as tall as the bar: a 64-point image on an 80-point bar gives s =
    // 1.25, and an image with no height keeps 1.
    const float s = flyNative.height > 0.0f ? H / flyNative.height : 1.0f;
    _flyButton->ignoreContentAdaptWithSize(false);
    _flyButton->setContentSize(Size(flyNative.width * s, flyNative.height * s));
    _flyButton->setAnchorPoint(Vec2::ZERO);
    _flyButton->setPosition(Vec2::ZERO);
    // The widget's own touch handling is off; the swallowing listener below takes the fly button's
    // touches, and a cancelled touch does nothing.
    _flyButton->setTouchEnabled(false);
    addChild(_flyButton, kFlyButtonZOrder);
    addSwallowingListener(
        _flyButton, [this](Touch* touch) { return onFlyTouchBegan(touch); },
        [this](Touch* touch) { onFlyTouchMoved(touch); }, [this](Touch* touch) { onFlyTouchEnded(touch); },
        [](Touch*) {});
    const float flyWidth = _flyButton->getBoundingBox().size.width;

    for (ui::Layout** group : {&_menuGroup, &_replayGroup, &_statusGroup}) {
        *group = ui::Layout::create();
        (*group)->retain();
        (*group)->setLayoutType(ui::Layout::Type::HORIZONTAL);
        addChild(*group);
    }

    // Menu buttons.
    float sa = 0.0f;
    // sa adds up the widths placed in the menu group; it becomes that group's width and the replay
    // bar's width.
    auto addMenuButton = [&](ui::Button*& field, const char* normal, const char* pressed, const char* titleKey) {
        field = makeButton(normal, pressed, s);
        _menuGroup->addChild(field);
        if (titleKey)
            styleButtonTitle(field, localizedString(titleKey), font, f, kTitleColor);
        sa += field->getBoundingBox().size.width;
    };
    auto menuHandler = [this](Ref* sender, ui::Widget::TouchEventType type) { onMenuButton(sender, type); };
    addMenuButton(_modeButton, "SpectrumIconUnselected.png", "SpectrumIconSelected.png", "MENU_BAR_SPECTRUM_BUTTON");
    addMenuButton(_cursorsButton, "CursorIconUnselected.png", "CursorIconSelected.png", "MENU_BAR_CURSORS_BUTTON");
    addMenuButton(_measureButton, "MeasureIconUnselected.png", "MeasureIconSelected.png", "MENU_BAR_MEASURE_BUTTON");
    addMenuButton(_triggerButton, "TriggerIconUnselected.png", "TriggerIconSelected.png", "MENU_BAR_TRIGGER_BUTTON");
    // Demo and settings get their handlers further down, once the width test has chosen between
    // one button and two.
    for (ui::Button* button : {_modeButton, _cursorsButton, _measureButton, _triggerButton})
        button->addTouchEventListener(menuHandler);

    // Status field parts; one that cannot be made (its image or font
    // unreadable) is left out, as everything that uses them allows.
    _connectionIcon = Sprite::create("connectedIcon.png");
    Size iconNative;
    if (_connectionIcon) {
        _connectionIcon->retain();
        iconNative = _connectionIcon->getContentSize();
    }
    // c scales the connection icon to a quarter of the bar's height; with no icon it stays 1 and
    // the icon's width counts as zero in the width test.
    const float c = iconNative.height > 0.0f ? (H * 0.25f) / iconNative.height : 1.0f;
    if (_connectionIcon)
        _connectionIcon->setScale(c);
    _liveText = ui::Text::create(localizedString("MENU_BAR_LIVE_TEXT"), font, f);
    if (_liveText) {
        _liveText->retain();
        _liveText->setTextColor(kTitleColor);
    }
    _outerWheel = Sprite::create("OuterWheel.png");
    _innerWheel = Sprite::create("InnerWheel.png");
    const float wheelHeight = _outerWheel ? _outerWheel->getContentSize().height : 0.0f;
    // w scales both wheels so that the outer one is f tall; the inner one takes the same scale.
    const float w = wheelHeight > 0.0f ? f / wheelHeight : 1.0f;
    // Shown, and turning, only while the application worker asks for them.
    for (Sprite* wheel : {_outerWheel, _innerWheel})
        if (wheel) {
            wheel->retain();
            wheel->setScale(w);
            wheel->setOpacity(0);
        }

    // Wide when the eight counted buttons, the fly button and room for the
    // status field fit.
    const double need = 1.5 * c * iconNative.width +
                        (kCountedButtons * _modeButton->getBoundingBox().size.width + static_cast<double>(flyWidth));
    // Example: with c = 0.5, an icon 40 wide, a mode button 100 wide and a fly button 80 wide,
    // need = 1.5 * 0.5 * 40 + 8 * 100 + 80 = 910, so a bar 1000 wide fits and the spacer is 90
    // wide.
    _allButtonsFit = static_cast<double>(W) >= need;
    if (_allButtonsFit) {
        _spacerButton = makeButton("BlankIcon.png", "", s);
        const Size native = _spacerButton->getNormalTextureSize();
        _spacerButton->setContentSize(Size(static_cast<float>(W - need), native.height * s));
        // The spacer is disabled, so a tap on it does nothing.
        _spacerButton->setEnabled(false);
        _menuGroup->addChild(_spacerButton);
        sa += _spacerButton->getBoundingBox().size.width;
    }
    addMenuButton(_demoButton, "DemoIconUnselected.png", "DemoIconSelected.png", "MENU_BAR_DEMO_BUTTON");
    // On a wide bar, demo and settings are separate buttons that both go to onMenuButton; on a
    // narrow one, the single button shows demo or settings as updateButtons decides and goes to
    // onDemoButtonTouch.
    if (_allButtonsFit) {
        _demoButton->addTouchEventListener(menuHandler);
        addMenuButton(_settingsButton, "SettingsIconUnselected.png", "SettingsIconSelected.png",
                      "MENU_BAR_SETTINGS_BUTTON");
        _settingsButton->addTouchEventListener(menuHandler);
    } else {
        _demoButton->addTouchEventListener(
            [this](Ref* sender, ui::Widget::TouchEventType type) { onDemoButtonTouch(sender, type); });
    }

    // Run button and the replay bar behind it.
    _pauseButton = makeButton("PauseIconUnselected.png", "PauseIconSelected.png", s);
    _replayGroup->addChild(_pauseButton);
    styleButtonTitle(_pauseButton, localizedString("MENU_BAR_PAUSE_BUTTON"), font, f, kTitleColor);
    // As with the fly button, the widget's own touches are off and the swallowing listener handles
    // them, cancellation included.
    _pauseButton->setTouchEnabled(false);
    addSwallowingListener(
        _pauseButton, [this](Touch* touch) { return onPauseTouchBegan(touch); },
        [this](Touch* touch) { onPauseTouchMoved(touch); }, [this](Touch* touch) { onPauseTouchEnded(touch); },
        [this](Touch* touch) { onPauseTouchCancelled(touch); });
    const float p = _pauseButton->getBoundingBox().size.width;
    // The replay bar sits in a holder with cascading opacity, so updateButtons can hide it with
    // one opacity and visibility change.
    _replayHolder = ui::Widget::create();
    _replayHolder->retain();
    _replayBar = PlayMenuBar::create();
    if (_replayBar) {
        _replayBar->retain();
        // The bar is sized to half the bar's width for now, then resized to sa once the menu group
        // is measured.
        _replayBar->setContentSize(Size(W * 0.5f, H));
        _replayBar->setPosition(Vec2::ZERO);
        _replayHolder->addChild(_replayBar);
    }
    _replayHolder->ignoreContentAdaptWithSize(false);
    _replayHolder->setCascadeOpacityEnabled(true);
    _replayHolder->setContentSize(Size(W * 0.5f, H));
    _replayGroup->addChild(_replayHolder);

    // Switch and status buttons; the status button takes what is left.
    _switchButton = makeButton("OrbiskIconUnselected.png", "OrbiskIconSelected.png", s);
    _statusGroup->addChild(_switchButton);
    styleButtonTitle(_switchButton, localizedString("MENU_BAR_SWITCH_BUTTON"), font, f, kTitleColor);
    _switchButton->addTouchEventListener(
        [this](Ref* sender, ui::Widget::TouchEventType type) { onSwitchButton(sender, type); });
    const float sw = _switchButton->getBoundingBox().size.width;
    // r, the status button's width, is what the bar's width leaves after the menu group, the run
    // and switch buttons and the fly button: 1000 - (700 + 100 + 100) - 80 = 20.
    const float r = W - (sa + p + sw) - flyWidth;
    buildStatusButton(s, r);

    // The status group covers the switch and status buttons together.
    setGroupGeometry(sa, p, sw + r);
    updateButtons();
    // The replay bar and its holder take the menu group's width, so the two can take each other's
    // place when the bar is shown.
    if (_replayBar) {
        _replayBar->setContentSize(Size(sa, H));
        _replayBar->setNeedsLayout();
    }
    _replayHolder->setContentSize(Size(sa, H));
}

void MenuBar::buildStatusButton(float scale, float width)
{
    _statusButton = makeButton("BlankIcon.png", "BlankIcon.png", scale);
    const float h = _statusButton->getContentSize().height;
    _statusButton->setContentSize(Size(width, h));
    // Without the connection icon, the wheels and the live text are placed around a zero-size
    // point at the button's centre.
    Rect icon(width / 2.0f, h / 2.0f, 0.0f, 0.0f);
    if (_connectionIcon) {
        _statusButton->addChild(_connectionIcon);
        _connectionIcon->setPosition(Vec2(width / 2.0f, h / 2.0f));
        icon = _connectionIcon->getBoundingBox();
    }
    for (Sprite* wheel : {_outerWheel, _innerWheel})
        if (wheel) {
            _statusButton->addChild(wheel);
            // The wheels sit halfway between the button's bottom and the icon's bottom; the live
            // text sits halfway between the icon's top and the button's top.
            wheel->setPosition(Vec2(width / 2.0f, icon.getMinY() / 2.0f));
        }
    if (_liveText) {
        _statusButton->addChild(_liveText);
        _liveText->setPosition(Vec2(width / 2.0f, (icon.getMaxY() + h) / 2.0f));
        const float textWidth = _liveText->getContentSize().width;
        // Live text wider than the button is shrunk to fit: text 200 wide in a button 150 wide
        // gets a scale of 0.75.
        if (textWidth > width && textWidth > 0.0f)
            _liveText->setScale(width / textWidth);
    }
    _statusButton->addTouchEventListener(
        [this](Ref* sender, ui::Widget::TouchEventType type) { onStatusButton(sender, type); });
    _statusGroup->addChild(_statusButton);
}

// The groups sit side by side from the fly button's right edge: the menu group at e, the run group
// at e + sa, and the status group with its black background at e + sa + p, drawn with their own z
// orders.
void MenuBar::setGroupGeometry(float sa, float p, float statusWidth)
{
    const float H = getContentSize().height;
    const float e = flyButtonWidth();
    struct Placement {
        Node* node;
        Size size;
        float x;
        int z;
    };
    // The background is made here rather than in build, and is retained for releaseElements.
    _statusBackground = LayerColor::create(Color4B(0, 0, 0, 255));
    _statusBackground->retain();
    addChild(_statusBackground, kStatusBackgroundZOrder);
    const Placement placements[] = {
        {_menuGroup, Size(sa, H), e, 0},
        {_replayGroup, Size(p, H), e + sa, 0},
        {_statusGroup, Size(statusWidth, H), e + sa + p, kStatusGroupZOrder},
        {_statusBackground, Size(statusWidth, H), e + sa + p, kStatusBackgroundZOrder},
    };
    for (const Placement& placement : placements) {
        placement.node->setIgnoreAnchorPointForPosition(false);
        placement.node->setAnchorPoint(Vec2::ZERO);
        placement.node->setContentSize(placement.size);
        placement.node->setPosition(Vec2(placement.x, 0.0f));
        placement.node->setLocalZOrder(placement.z);
        placement.node->setCascadeOpacityEnabled(true);
    }
}

// --- looks ------------------------------------------------------------------------

void MenuBar::setButtonLook(ui::Button* button, const std::string& normal, const std::string& pressed,
                            const char* titleKey)
{
    if (!button)
        return;
    // Textures load only when a file differs, so calling this on every update reloads no images; a
    // null key clears the title.
    if (button->getNormalFile().file != normal || button->getPressedFile().file != pressed)
        button->loadTextures(normal, pressed);
    button->setTitleText(titleKey ? localizedString(titleKey) : std::string());
    placeTitle(button);
}

// The replay bar counts as shown only in the spectrum view, when the replay group's x is at or
// left of half of e + cx - p from handleGeometry.
bool MenuBar::isReplayBarShown() const
{
    if (!_menuGroup || !spectrumView())
        return false;
    const HandleGeometry g = handleGeometry();
    return _replayGroup->getPositionX() <= ((g.e + g.cx) - g.p) * 0.5f;
}

void MenuBar::updateButtons()
{
    if (!_menuGroup)
        return;
    AppState* state = AppState::getInstance();
    Director* director = Director::getInstance();
    const float ox = director->getVisibleOrigin().x;
    const float vw = director->getVisibleSize().width;
    const bool spectrum = spectrumView();

    // The fly image is fly-in while the bar's left edge is in the left half of the visible area,
    // and fly-out otherwise.
    const char* fly = getPositionX() < ox + vw * 0.5f ? "FlyinUnselected.png" : "FlyoutUnselected.png";
    if (_flyButton->getNormalFile().file != fly)
        _flyButton->loadTextures(fly, fly, fly);

    if (!spectrum) {
        // The replay bar stays closed in the power view.
        const float e = _flyButton->getBoundingBox().getMaxX();
        _menuGroup->setPosition(Vec2(e, _menuGroup->getPositionY()));
        _replayGroup->setPosition(Vec2(e + _menuGroup->getContentSize().width, _replayGroup->getPositionY()));
    }
    updateConnectionIcon();

    if (spectrum)
        setButtonLook(_modeButton, "SpectrumIconUnselected.png", "SpectrumIconSelected.png",
                      "MENU_BAR_SPECTRUM_BUTTON");
    else
        setButtonLook(_modeButton, "OrbiskIconUnselected.png", "OrbiskIconSelected.png", "MENU_BAR_POWER_BUTTON");

    // In the spectrum view the trigger button is a blank with no title.
    if (spectrum)
        setButtonLook(_triggerButton, "BlankIcon.png", "BlankIcon.png", nullptr);
    else
        setButtonLook(_triggerButton, "TriggerIconUnselected.png", "TriggerIconSelected.png",
                      "MENU_BAR_TRIGGER_BUTTON");

    const bool replayShown = isReplayBarShown();
    // In the spectrum view the run button shows the capture fly-in images while the replay bar is
    // shown and fly-out ones while it is not; in the power view it follows powerRunState, and a
    // value outside 0 to 3 leaves its look unchanged.
    if (spectrum) {
        if (replayShown)
            setButtonLook(_pauseButton, "CaptureFlyInUnselected.png", "CaptureFlyInSelected.png", nullptr);
        else
            setButtonLook(_pauseButton, "CaptureFlyOutUnselected.png", "CaptureFlyOutSelected.png", nullptr);
    } else {
        switch (state->powerRunState.load()) {
        case 0:
            setButtonLook(_pauseButton, "PauseIconUnselected.png", "PauseIconSelected.png", "MENU_BAR_PAUSE_BUTTON");
            break;
        case 1:
            setButtonLook(_pauseButton, "PlayIconUnselected.png", "PlayIconSelected.png", "MENU_BAR_PLAY_BUTTON");
            break;
        case 2:
        case 3:
            setButtonLook(_pauseButton, "SingleShotIconUnselected.png", "SingleShotIconSelected.png",
                          "MENU_BAR_SINGLE_BUTTON");
            break;
        default:
            break;
        }
    }

    const bool connected = state->accessoryConnected.load();
    // On a wide bar, a connected accessory blanks the demo button; on a narrow one, the single
    // button shows settings while _settingsInPlaceOfDemo is set or an accessory is connected, and
    // demo otherwise.
    if (_allButtonsFit) {
        if (connected)
            setButtonLook(_demoButton, "BlankIcon.png", "BlankIcon.png", nullptr);
        else
            setButtonLook(_demoButton, "DemoIconUnselected.png", "DemoIconSelected.png", "MENU_BAR_DEMO_BUTTON");
    } else if (_settingsInPlaceOfDemo || connected) {
        setButtonLook(_demoButton, "SettingsIconUnselected.png", "SettingsIconSelected.png",
                      "MENU_BAR_SETTINGS_BUTTON");
    } else {
        setButtonLook(_demoButton, "DemoIconUnselected.png", "DemoIconSelected.png", "MENU_BAR_DEMO_BUTTON");
    }

    // The switch button shows the view it switches to.
    if (spectrum && replayShown)
        setButtonLook(_switchButton, "CaptureUnselected.png", "CaptureSelected.png", "MENU_BAR_CAPTURE_BUTTON");
    else if (spectrum)
        setButtonLook(_switchButton, "OrbiskIconUnselected.png", "OrbiskIconSelected.png", "MENU_BAR_SWITCH_BUTTON");
    else
        setButtonLook(_switchButton, "SpectrumIconUnselected.png", "SpectrumIconSelected.png",
                      "MENU_BAR_SWITCH_BUTTON");

    if (_replayHolder) {
        // At rest the side not shown is not drawn at all.
        _replayHolder->setOpacity(replayShown ? 255 : 0);
        _replayHolder->setVisible(replayShown);
        _menuGroup->setOpacity(replayShown ? 0 : 255);
        _menuGroup->setVisible(!replayShown);
        // While the replay bar is shown, the hidden menu buttons are disabled as well, so they
        // take no taps.
        for (ui::Button* button : {_modeButton, _cursorsButton, _measureButton, _triggerButton, _spacerButton,
                                   _demoButton, _settingsButton})
            if (button)
                button->setEnabled(!replayShown);
    }
}

void MenuBar::updateConnectionIcon()
{
    if (!_connectionIcon)
        return;
    // Connected, the icon is tinted by battery level; disconnected, it is white whatever the last
    // level was.
    if (_accessoryConnected) {
        _connectionIcon->setTexture("connectedIcon.png");
        _connectionIcon->setColor(batteryColor(_batteryLevel));
    } else {
        _connectionIcon->setTexture("disconnectedIcon.png");
        _connectionIcon->setColor(Color3B::WHITE);
    }
}

void MenuBar::setAccessoryConnected(bool connected)
{
    // A repeated value does nothing. Before any groups exist the bar is built in full; otherwise
    // only the looks are updated.
    if (connected == _accessoryConnected)
        return;
    _accessoryConnected = connected;
    if (_menuGroup)
        updateButtons();
    else
        build();
}

void MenuBar::setBatteryLevel(int level)
{
    // Only the icon changes; the buttons keep their looks.
    if (level == _batteryLevel)
        return;
    _batteryLevel = level;
    updateConnectionIcon();
}

void MenuBar::showLiveText()
{
    // Opacity is set only when it differs, so these can be called every frame.
    if (_liveText && _liveText->getOpacity() != 255)
        _liveText->setOpacity(255);
}

void MenuBar::hideLiveText()
{
    if (_liveText && _liveText->getOpacity() != 0)
        _liveText->setOpacity(0);
}

void MenuBar::showActivityWheels()
{
    const struct {
        Sprite* wheel;
        float period;
        float turn;
    } wheels[] = {{_outerWheel, kOuterWheelPeriod, 360.0f}, {_innerWheel, kInnerWheelPeriod, -360.0f}};
    // A wheel starts turning only when it goes from hidden to shown, so repeated calls never stack
    // a second endless rotation.
    for (const auto& w : wheels)
        if (w.wheel && w.wheel->getOpacity() != 255) {
            w.wheel->setOpacity(255);
            w.wheel->runAction(RepeatForever::create(RotateBy::create(w.period, w.turn)));
        }
}

void MenuBar::hideActivityWheels()
{
    // A hidden wheel does not turn (a paused action would start again when
    // the bar enters a scene): every turn asks for a frame.
    for (Sprite* wheel : {_outerWheel, _innerWheel})
        if (wheel && wheel->getOpacity() != 0) {
            wheel->setOpacity(0);
            wheel->stopAllActions();
        }
}

void MenuBar::clearButtonHighlights()
{
    for (ui::Button* button :
         {_modeButton, _cursorsButton, _measureButton, _triggerButton, _demoButton, _settingsButton, _switchButton})
        if (button)
            button->setHighlighted(false);
}

// --- the bar's slide -------------------------------------------------------------------

float MenuBar::flyButtonWidth() const
{
    return _flyButton ? _flyButton->getBoundingBox().size.width : 0.0f;
}

// The percentage of the slide's room by which the bar is out. At the visible origin it is 100, and
// at the origin plus the room it is 0. With room 900 and the bar 225 points in, it is 75. A room
// of zero or less, or NaN, gives 100.
float MenuBar::expandedPercent() const
{
    Director* director = Director::getInstance();
    const float room = director->getVisibleSize().width - flyButtonWidth();
    if (!(room > 0.0f))
        return 100.0f;
    return 100.0f - 100.0f / room * (getPositionX() - director->getVisibleOrigin().x);
}

void MenuBar::scheduleButtonUpdate(float delay)
{
    // Every request uses one key, so a newer one updates the pending one rather than adding a
    // second.
    scheduleOnce([this](float) { updateButtons(); }, delay, kButtonUpdateKey);
}

void MenuBar::slideTo(float x, float seconds)
{
    // An earlier slide or peek stops first; the buttons update once the move has had time to end.
    stopActionByTag(kSlideActionTag);
    Action* move = MoveTo::create(seconds, Vec2(x, getPositionY()));
    move->setTag(kSlideActionTag);
    runAction(move);
    scheduleButtonUpdate(seconds);
}

void MenuBar::slideToRest(float x, bool animated)
{
    if (animated) {
        slideTo(x, kSlideTime);
        return;
    }
    // Without animation the bar jumps, a pending update is dropped, and the buttons update at
    // once.
    stopActionByTag(kSlideActionTag);
    unschedule(kButtonUpdateKey);
    setPositionX(x);
    updateButtons();
}

void MenuBar::collapse(bool animated)
{
    Director* director = Director::getInstance();
    // Collapsed, the bar starts one fly-button width from the right edge of the visible area, so
    // only the fly button shows.
    slideToRest(director->getVisibleOrigin().x + director->getVisibleSize().width - flyButtonWidth(), animated);
}

void MenuBar::expand(bool animated)
{
    slideToRest(Director::getInstance()->getVisibleOrigin().x, animated);
}

// --- fly gesture ---------------------------------------------------------------------

bool MenuBar::touchInside(Node* node, Touch* touch) const
{
    if (!node)
        return false;
    // The test uses the node's own content rectangle, in the node's space.
    const Vec2 point = node->convertTouchToNodeSpace(touch);
    const Size& size = node->getContentSize();
    return Rect(0.0f, 0.0f, size.width, size.height).containsPoint(point);
}

bool MenuBar::onFlyTouchBegan(Touch* touch)
{
    // A slide or a peek under way finishes first.
    if (getNumberOfRunningActions() > 0 || !touchInside(_flyButton, touch))
        return false;
    // The time comes from MenuController::now, which onFlyTouchEnded treats as milliseconds.
    _touchBeganTime = MenuController::getInstance()->now();
    return true;
}

void MenuBar::onFlyTouchMoved(Touch* touch)
{
    Director* director = Director::getInstance();
    const float ox = director->getVisibleOrigin().x;
    const float right = ox + director->getVisibleSize().width - _flyButton->getContentSize().width;
    const float x = getPositionX() + touch->getDelta().x;
    // A drag is clamped between fully out at the visible origin and collapsed with only the fly
    // button showing.
    setPositionX(std::max(ox, std::min(x, right)));
}

void MenuBar::onFlyTouchEnded(Touch* touch)
{
    Director* director = Director::getInstance();
    const float ox = director->getVisibleOrigin().x;
    const float vw = director->getVisibleSize().width;
    const float x = getPositionX();
    const float y = getPositionY();
    const double seconds = (MenuController::getInstance()->now() - _touchBeganTime) / 1000.0;
    const float middle = ox + vw * 0.5f;
    // The gesture's duration, its start and end, the screen's DPI and the bar's position against
    // the middle decide the outcome: a tap peeks, Left slides fully out and Right collapses.
    switch (SlideGesture::classify(seconds, touch->getStartLocation(), touch->getLocation(),
                                   static_cast<float>(Device::getDPI()), x, middle)) {
    case SlideGesture::Outcome::Tap: {
        // A peek: part of the way and back to where the bar was.
        const bool out = x <= middle;
        // With origin 0 and width 1000, a bar at or left of 500 peeks to 250 and returns to 0; one
        // to the right peeks to 750 and returns to 1000 less the fly width.
        const Vec2 peek(out ? ox + vw * 0.25f : ox + vw * 0.75f, y);
        const Vec2 back(out ? ox : ox + vw - flyButtonWidth(), y);
        stopActionByTag(kSlideActionTag);
        Action* sequence = Sequence::create(MoveTo::create(kPeekTime, peek), DelayTime::create(kPeekPause),
                                            MoveTo::create(kPeekTime, back), nullptr);
        // The peek is tagged as a slide, so a later slide stops it; onFlyTouchBegan refuses new
        // touches while it runs.
        sequence->setTag(kSlideActionTag);
        runAction(sequence);
        break;
    }
    case SlideGesture::Outcome::Left:
        slideTo(ox, kSlideTime);
        break;
    case SlideGesture::Outcome::Right:
        collapse(true);
        break;
    }
}
