#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cocos2d.h"
#include "ui/CocosGUI.h"

class PlayMenuBar;

// The strip along the bottom of the main scene. From left to right: the fly
// button (a handle that slides the whole bar off to the right edge and
// back), the menu buttons (mode, cursors, measurements, trigger, demo,
// settings), the run button (pause, play and single shot in the power view;
// the handle of the replay bar in the spectrum view), the replay bar hidden
// under the status group until the handle slides it in, the switch button
// (the other view, or the capture button while the replay bar is shown) and
// the status field: the connection icon tinted by battery level, two
// spinning activity wheels and the LIVE text.
//
// The menu controller creates the bar when it is attached to a scene, sizes
// it (visible width by menuBarHeight), builds it again and adds it at
// z-order 70; the bar lives as long as that attachment. Two positions make
// up its look: the bar's own slide (out at the visible origin, or collapsed
// to the fly button) and the replay handle's (menu buttons or replay bar
// shown). updateButtons derives every image, title, opacity and enabled
// state from them and from the application state, so it can run any time.
//
// Main thread only. The application worker's wheel requests reach the bar
// through the menu controller's ActivityWheelRequest.
class MenuBar : public cocos2d::Layer {
public:
    // Seconds of a slide, of each half of a peek or hint and the pause
    // between, and of the holds on the run and demo buttons.
    static constexpr float kSlideTime = 0.2f;
    static constexpr float kPeekTime = 0.4f;
    static constexpr float kPeekPause = 0.1f;
    static constexpr float kHoldTime = 1.0f;
    static constexpr int kFlyButtonZOrder = 1;
    static constexpr int kStatusBackgroundZOrder = 2;
    static constexpr int kStatusGroupZOrder = 3;
    // Tag of the bar's own slides and peeks, and of the replay handle's.
    static constexpr int kSlideActionTag = 0x4d42;

    // The connected icon's tint for a battery level (0..4, which the main
    // scene passes every frame): white for 0, red for 1 and 2, yellow for 3,
    // green for 4.
    static cocos2d::Color3B batteryColor(int level);

    // A built bar for layout mode `layoutMode` (AppState::sizeClass) at the
    // Layer's default size; autoreleased, null when init fails.
    static MenuBar* create(int layoutMode);
    ~MenuBar() override;

    // (Re)creates every element for the current content size and updates
    // the buttons.
    void build();
    // Images, titles, opacities and enabled states from the slide positions
    // and the application state; nothing before the first build.
    void updateButtons();
    void updateConnectionIcon();
    // Stores the value; the buttons follow when it changed (the first call
    // on an unbuilt bar builds it).
    void setAccessoryConnected(bool connected);
    void setBatteryLevel(int level);
    // Whether the narrow bar's combined button stands for Settings (a hold
    // turns it back and forth); the buttons follow. Kept by a bar of either
    // width, so a bar built anew for another width can take it on.
    void setSettingsInPlaceOfDemo(bool settings);
    void showLiveText();
    void hideLiveText();
    // The wheels rotate all the time; these set their opacity.
    void showActivityWheels();
    void hideActivityWheels();

    // Slides the bar until only the fly button shows at the right edge, or
    // back to the visible origin; over kSlideTime, or at once.
    void collapse(bool animated);
    void expand(bool animated);
    // 100 with the bar fully out, 0 collapsed; 100 when the visible width
    // leaves no room beside the fly button.
    float expandedPercent() const;
    // The fly button's width in points, 0 without one.
    float flyButtonWidth() const;
    void clearButtonHighlights();

    // Title text, font, size (drawn at twice the size and halved) and colour
    // of a bar button, with the title in the lower quarter, under the icon.
    static void styleButtonTitle(cocos2d::ui::Button* button, const std::string& text, const std::string& font,
                                 float size, const cocos2d::Color4B& color);

    // --- the replay handle ---------------------------------------------------
    // The replay bar slides in over the menu buttons, or out again.
    void showReplayBar(bool animated);
    void hideReplayBar(bool animated);
    // Hints played by a tap on the handle: a move part of the way and back.
    void hintReplayShown();
    void hintReplayHidden();
    // Whether the handle is in the left half of its travel (the replay bar
    // is shown); false in the power view, where the replay bar stays closed.
    bool isReplayBarShown() const;

    // --- state for the scene and tests -------------------------------------
    int layoutMode() const { return _layoutMode; }
    bool allButtonsFit() const { return _allButtonsFit; }
    bool isAccessoryConnected() const { return _accessoryConnected; }
    bool settingsInPlaceOfDemo() const { return _settingsInPlaceOfDemo; }
    int currentBatteryLevel() const { return _batteryLevel; }
    cocos2d::ui::Layout* menuGroup() const { return _menuGroup; }
    cocos2d::ui::Layout* replayGroup() const { return _replayGroup; }
    cocos2d::ui::Layout* statusGroup() const { return _statusGroup; }
    cocos2d::ui::Button* flyButton() const { return _flyButton; }
    cocos2d::ui::Button* modeButton() const { return _modeButton; }
    cocos2d::ui::Button* cursorsButton() const { return _cursorsButton; }
    cocos2d::ui::Button* measureButton() const { return _measureButton; }
    cocos2d::ui::Button* triggerButton() const { return _triggerButton; }
    cocos2d::ui::Button* spacerButton() const { return _spacerButton; }
    cocos2d::ui::Button* demoButton() const { return _demoButton; }
    cocos2d::ui::Button* settingsButton() const { return _settingsButton; }
    cocos2d::ui::Button* pauseButton() const { return _pauseButton; }
    cocos2d::ui::Button* switchButton() const { return _switchButton; }
    cocos2d::ui::Button* statusButton() const { return _statusButton; }
    cocos2d::Sprite* outerWheel() const { return _outerWheel; }
    cocos2d::Sprite* innerWheel() const { return _innerWheel; }
    cocos2d::Sprite* connectionIcon() const { return _connectionIcon; }
    cocos2d::ui::Text* liveText() const { return _liveText; }
    cocos2d::ui::Widget* replayHolder() const { return _replayHolder; }
    PlayMenuBar* replayBar() const { return _replayBar; }
    cocos2d::LayerColor* statusBackground() const { return _statusBackground; }

private:
    MenuBar() = default;

    // Removes the elements of the last build and releases them.
    void tearDown();
    void releaseElements();
    // A bar button from its images, sized so that its image is `scale` x
    // its native size; retained.
    cocos2d::ui::Button* makeButton(const std::string& normal, const std::string& pressed, float scale);
    void setButtonLook(cocos2d::ui::Button* button, const std::string& normal, const std::string& pressed,
                       const char* titleKey);
    void placeTitle(cocos2d::ui::Button* button);
    void buildStatusButton(float scale, float width);
    void setGroupGeometry(float sa, float p, float statusWidth);
    // A one-by-one listener that swallows the touches it takes, with
    // scene-graph priority for `node`.
    void addSwallowingListener(cocos2d::Node* node, std::function<bool(cocos2d::Touch*)> began,
                               std::function<void(cocos2d::Touch*)> moved, std::function<void(cocos2d::Touch*)> ended,
                               std::function<void(cocos2d::Touch*)> cancelled);

    // --- fly gesture ---------------------------------------------------------
    bool onFlyTouchBegan(cocos2d::Touch* touch);
    void onFlyTouchMoved(cocos2d::Touch* touch);
    void onFlyTouchEnded(cocos2d::Touch* touch);
    void slideTo(float x, float seconds);
    void scheduleButtonUpdate(float delay);

    // --- button actions ------------------------------------------------------
    // Opens a menu by type code anchored at a button of `group`, counts the
    // action and highlights the button while the menu is open.
    void openMenuFrom(cocos2d::ui::Button* button, cocos2d::Node* group, int type);
    void onMenuButton(cocos2d::Ref* sender, cocos2d::ui::Widget::TouchEventType type);
    void onDemoButtonTouch(cocos2d::Ref* sender, cocos2d::ui::Widget::TouchEventType type);
    void toggleSettingsInPlaceOfDemo();
    void onSwitchButton(cocos2d::Ref* sender, cocos2d::ui::Widget::TouchEventType type);
    void onStatusButton(cocos2d::Ref* sender, cocos2d::ui::Widget::TouchEventType type);
    bool onPauseTouchBegan(cocos2d::Touch* touch);
    void onPauseTouchMoved(cocos2d::Touch* touch);
    void onPauseTouchEnded(cocos2d::Touch* touch);
    void onPauseTouchCancelled(cocos2d::Touch* touch);
    void onPauseLongPress();
    void dragReplayHandle(float dx);
    bool touchInside(cocos2d::Node* node, cocos2d::Touch* touch) const;

    // The replay handle's geometry in the bar's space: fly button edges e0
    // and e, menuGroup width Aw, statusGroup x cx, run button width P.
    struct HandleGeometry {
        float e0, e, aw, cx, p;
    };
    HandleGeometry handleGeometry() const;
    void slideReplayHandle(bool show, bool animated);
    void stopHandleActions();
    // The hint of a tap on the handle, with the replay bar shown or not.
    void playReplayHint(bool shown);
    // The bar to x: a slide, or at once.
    void slideToRest(float x, bool animated);

    // Key of the one updateButtons scheduled after a slide.
    static constexpr const char* kButtonUpdateKey = "MenuBar.updateButtons";

    int _layoutMode = 0;
    bool _allButtonsFit = false;
    bool _accessoryConnected = false;
    bool _settingsInPlaceOfDemo = false;
    bool _pauseLongPressFired = false;
    int64_t _touchBeganTime = 0;
    int _batteryLevel = 0;
    cocos2d::ui::Layout* _menuGroup = nullptr;
    cocos2d::ui::Layout* _replayGroup = nullptr;
    cocos2d::ui::Layout* _statusGroup = nullptr;
    cocos2d::ui::Button* _flyButton = nullptr;
    cocos2d::ui::Button* _modeButton = nullptr;
    cocos2d::ui::Button* _cursorsButton = nullptr;
    cocos2d::ui::Button* _measureButton = nullptr;
    cocos2d::ui::Button* _triggerButton = nullptr;
    cocos2d::ui::Button* _spacerButton = nullptr;
    cocos2d::ui::Button* _demoButton = nullptr;
    cocos2d::ui::Button* _settingsButton = nullptr;
    cocos2d::ui::Button* _pauseButton = nullptr;
    cocos2d::ui::Button* _switchButton = nullptr;
    cocos2d::ui::Button* _statusButton = nullptr;
    cocos2d::Sprite* _outerWheel = nullptr;
    cocos2d::Sprite* _innerWheel = nullptr;
    cocos2d::Sprite* _connectionIcon = nullptr;
    cocos2d::ui::Text* _liveText = nullptr;
    cocos2d::ui::Widget* _replayHolder = nullptr;
    PlayMenuBar* _replayBar = nullptr;
    cocos2d::LayerColor* _statusBackground = nullptr;
};
