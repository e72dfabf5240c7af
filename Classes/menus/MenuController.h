#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "cocos2d.h"

#include "ActivityWheelRequest.h"
#include "MenuType.h"

class MenuBar;
class MenuLayer;

// The process-wide owner of the menus on screen: a stack of open menus over
// a dimmed backdrop that swallows every touch. The menu bar opens a menu by
// type code (openMenu); a menu pushes further menus (pickers, text entry,
// file pickers) on top of itself next to the widget that asked for them
// (pushMenu, pushMenuAt); a touch on the backdrop outside the top menu, or
// popMenu, closes the top menu; dismissMenus closes them all after a fade.
//
// Only the top menu is attached to the backdrop; the ones below it stay on
// the stack (retained) while a menu covers them. A menu learns that it left
// the screen from its onExit, which is where pickers and the text entry
// report to their owners.
//
// Closing is safe against re-entry: the menus leave from the top down, each
// reporting before the menu under it (its owner) is released; an owner's
// handler may call the controller again meanwhile. A close that is under
// way (a pop fading the top menu out, a dismissal fading the backdrop) is
// not started a second time.
//
// Main thread only.
class MenuController {
public:
    // Sizes of one screen layout class, in points.
    struct Geometry {
        float fontSize;
        float rowSpacing;
        float menuBarHeight;
    };

    static constexpr float kFadeTime = 0.5f;
    static constexpr int kMenuBarZOrder = 70;
    static constexpr int kBackdropZOrder = 75;
    static constexpr int kMenuZOrder = 80;
    static constexpr uint8_t kBackdropOpacity = 217;
    static constexpr float kMenuPadding = 5.0f;
    static constexpr float kMenuItemSpacing = 2.5f;
    // A pushed menu keeps this distance from the left and right screen edges.
    static constexpr float kScreenEdgeInset = 2.0f;
    // Tag of the controller's fades on menus and backdrop.
    static constexpr int kFadeActionTag = 0x4d43;

    // Builds the menu of a type code: allocated and constructed, not yet
    // initialised; null for a code without a menu class.
    using MenuFactory = std::function<MenuLayer*(int type)>;
    // Wall-clock milliseconds; tests replace the clock.
    using Clock = std::function<int64_t()>;

    static MenuController* getInstance();

    static Geometry geometryFor(int layoutMode);

    // Attaches to a scene, or detaches with null. Detaching closes every
    // menu at once (a fade could not finish on a scene that is leaving) and
    // removes the menu bar. Attaching creates a new bar along the bottom of
    // the scene (visible width by menuBarHeight, at the visible origin,
    // z-order kMenuBarZOrder). Attaching the scene already attached does
    // nothing.
    void setScene(cocos2d::Scene* scene);
    cocos2d::Scene* scene() const { return _scene; }
    // The bar of the attached scene; null while detached.
    MenuBar* menuBar() const { return _menuBar; }

    // The menu bar's entry: while a menu is open any press only dismisses
    // the menus; otherwise builds the menu of the code, initialises it and
    // pushes it above the anchor (a button's bounding box in world
    // coordinates). A menu whose init fails is deleted and nothing opens.
    void openMenu(int type, const cocos2d::Rect& anchor);
    // Shows a menu on top of the open ones, opening upward from the
    // anchor's top edge, centred on it and kept kScreenEdgeInset inside the
    // visible area. A zero rectangle reuses the last anchor. The menu gets
    // the layout class's metrics and its own menuWidth; its height is its
    // contentHeight, capped at the visible height above the menu bar and
    // at the room up to the top of the screen (the menu then scrolls). Null is ignored; so is a menu pushed while no
    // scene is attached and none is running.
    void pushMenu(MenuLayer* menu, const cocos2d::Rect& anchor);
    // The same with the menu's lower-left corner at `position`; the last
    // anchor is left as it is.
    void pushMenuAt(MenuLayer* menu, const cocos2d::Vec2& position);
    // Closes the top menu (fading it out, then fading in the one below);
    // with one menu open, the same as dismissMenus; none, nothing.
    void popMenu(bool animated);
    // Fades the backdrop out, then closeAllMenus.
    void dismissMenus(bool animated);
    // Closes every menu at once, top first, and removes the backdrop.
    void closeAllMenus();

    // The bar's height for the current layout class: 49 for 0 and 1, 75 for
    // 2 and 3.
    float menuBarHeight() const;

    // Around a screenshot: every menu of the stack and the backdrop go
    // transparent and the bar collapses, and all come back; at once.
    void hideMenusAndBar();
    void showMenusAndBar();

    // The application worker's wish to show or hide the bar's activity
    // wheels (any thread; applied on the main thread, see
    // ActivityWheelRequest).
    void requestActivityWheels(bool shown) { _wheelRequest.request(shown); }
    // The main thread's own wishes, independent of the worker's: the
    // wheels turn while it waits for work on other threads (CaptureOpener,
    // CaptureSaver). Each hold(true) is ended by one hold(false).
    void holdActivityWheels(bool shown) { _wheelRequest.hold(shown); }
    const ActivityWheelRequest& activityWheelRequest() const { return _wheelRequest; }

    // The time the bar's gestures measure with.
    int64_t now() const;
    void setClock(Clock clock) { _clock = std::move(clock); }

    // Type code of the menu opened from the menu bar; MenuType::None when
    // no menu is open.
    int openType() const { return _openType; }
    // The stack, bottom first.
    const std::vector<MenuLayer*>& menus() const { return _menus; }
    MenuLayer* topMenu() const { return _menus.empty() ? nullptr : _menus.back(); }
    cocos2d::LayerColor* backdrop() const { return _backdrop; }
    const cocos2d::Rect& lastAnchorRect() const { return _lastAnchorRect; }

    // Replaces how openMenu builds a menu (tests); null restores the
    // application's table.
    void setMenuFactory(MenuFactory factory) { _menuFactory = std::move(factory); }

private:
    MenuController() = default;

    static MenuLayer* newMenuOfType(int type);

    cocos2d::Scene* hostScene() const;
    void createMenuBar();
    void createBackdrop(cocos2d::Scene* host);
    // Steps 6 to 8 of a push: metrics, size, attach, fades.
    void showMenu(MenuLayer* menu, const cocos2d::Vec2& position, float width);
    // Takes a popped menu off the stack after its fade and brings back the
    // one below.
    void finishPop(MenuLayer* menu);
    bool isPopping(MenuLayer* menu) const;
    bool onBackdropTouchBegan(cocos2d::Touch* touch);
    void onBackdropTouchEnded(cocos2d::Touch* touch);

    std::vector<MenuLayer*> _menus;
    cocos2d::Scene* _scene = nullptr;
    cocos2d::LayerColor* _backdrop = nullptr;
    cocos2d::EventListenerTouchOneByOne* _backdropListener = nullptr;
    // The bottom bar, a child of the attached scene (retained); its height
    // is kept free below the menus.
    MenuBar* _menuBar = nullptr;
    int _openType = MenuType::None;
    cocos2d::Rect _lastAnchorRect;
    float _fadeTime = kFadeTime;
    // Menus fading out for a pop, and whether the backdrop fades out for a
    // dismissal: closes under way.
    std::vector<MenuLayer*> _popping;
    bool _dismissing = false;
    MenuFactory _menuFactory;
    Clock _clock;
    ActivityWheelRequest _wheelRequest;
};
