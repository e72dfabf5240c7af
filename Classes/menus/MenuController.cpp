/*
 * Keeps the single stack of open menus for the app and the menu bar of the attached scene.
 * openMenu gets a menu from the test factory or newMenuOfType, initialises it and passes it to
 * pushMenu, which places it over an anchor. showMenu then sizes it, attaches it under a modal
 * backdrop and fades it in, while the menu it covers fades out and is detached. A close takes one
 * of two paths: popMenu then finishPop for the top menu, or dismissMenus then closeAllMenus for
 * all of them. _popping and _dismissing record the fades under way, so a close already started is
 * not begun again. All fades carry kFadeActionTag, so stopping them leaves a menu's own actions
 * running.
 */
#include "MenuController.h"

#include <algorithm>
#include <new>

#include "AppState.h"
#include "DemoMenu.h"
#include "HistoryMenu.h"
#include "MenuBar.h"
#include "MenuLayer.h"
#include "PowerMeasureMenu.h"
#include "PowerMenu.h"
#include "SettingsMenu.h"
#include "SpectrumColorMenu.h"
#include "SpectrumCursors.h"
#include "SpectrumMeasureMenu.h"
#include "SpectrumMenu.h"
#include "TriggerMenu.h"
#include "WallClock.h"

using namespace cocos2d;

namespace {

// The alpha here is overridden: createBackdrop starts the layer at opacity 0 and showMenu fades it
// up to kBackdropOpacity.
const Color4B kBackdropColor(25, 25, 25, MenuController::kBackdropOpacity);

int currentLayoutMode()
{
    // The layout class is read from shared app state; geometryFor maps 0 to 2 to their own sizes
    // and any other value to the last row.
    return AppState::getInstance()->sizeClass.load();
}

Action* tagged(Action* action)
{
    // The tag lets stopAllActionsByTag(kFadeActionTag) cancel a pending fade, including any
    // CallFunc queued after it, without touching other actions on the node.
    action->setTag(MenuController::kFadeActionTag);
    return action;
}

} // namespace

MenuController* MenuController::getInstance()
{
    // Built on first call and never deleted. That is why the touch lambdas can capture this for as
    // long as the backdrop exists.
    static MenuController* instance = new MenuController();
    return instance;
}

MenuController::Geometry MenuController::geometryFor(int layoutMode)
{
    // Example: layout 2 gives font 18, row spacing 8 and a bar height of 75. A negative or unknown
    // value falls to the default row.
    switch (layoutMode) {
    case 0:
        return {16.0f, 5.0f, 49.0f};
    case 1:
        return {14.0f, 6.0f, 49.0f};
    case 2:
        return {18.0f, 8.0f, 75.0f};
    default:
        return {16.0f, 8.0f, 75.0f};
    }
}

float MenuController::menuBarHeight() const
{
    return geometryFor(currentLayoutMode()).menuBarHeight;
}

MenuLayer* MenuController::newMenuOfType(int type)
{
    // Each menu class joins this table with its code; a code without a
    // class (6 among them) builds nothing.
    switch (type) {
    case MenuType::Spectrum:
        // nothrow allocation yields null on failure, which openMenu handles like a code with no
        // class.
        return new (std::nothrow) SpectrumMenu();
    case MenuType::SpectrumCursors:
        return new (std::nothrow) SpectrumCursors();
    case MenuType::SpectrumMeasure:
        return new (std::nothrow) SpectrumMeasureMenu();
    case MenuType::SpectrumColor:
        return new (std::nothrow) SpectrumColorMenu();
    case MenuType::Demo:
        return new (std::nothrow) DemoMenu();
    case MenuType::Settings:
        return new (std::nothrow) SettingsMenu();
    case MenuType::History:
        return new (std::nothrow) HistoryMenu();
    case MenuType::Power:
        return new (std::nothrow) PowerMenu();
    case MenuType::PowerMeasure:
        return new (std::nothrow) PowerMeasureMenu();
    case MenuType::Trigger:
        return new (std::nothrow) TriggerMenu();
    default:
        return nullptr;
    }
}

// --- scene -----------------------------------------------------------------------

void MenuController::setScene(Scene* scene)
{
    // Guarding against the same scene keeps a repeat call from closing menus and rebuilding the
    // bar.
    if (scene == _scene)
        return;
    // Menus close first, while the old scene is still retained. Then the bar is removed. _scene is
    // cleared before the release, so anything that runs during the release sees no scene.
    if (_scene) {
        closeAllMenus();
        if (_menuBar) {
            _menuBar->removeFromParentAndCleanup(true);
            CC_SAFE_RELEASE_NULL(_menuBar);
        }
        Scene* old = _scene;
        _scene = nullptr;
        old->release();
    }
    if (scene) {
        // The scene is retained before it is stored and released only on detach, so it cannot be
        // freed while attached.
        scene->retain();
        _scene = scene;
        createMenuBar();
    }
}

void MenuController::createMenuBar()
{
    // If creation fails, _menuBar stays null and the scene gets no bar. Every later use checks it.
    _menuBar = MenuBar::create(currentLayoutMode());
    if (!_menuBar)
        return;
    _menuBar->retain();
    Director* director = Director::getInstance();
    // The bar spans the visible width, takes the layout's bar height and sits at the visible
    // origin, which is the bottom-left.
    _menuBar->setContentSize(Size(director->getVisibleSize().width, menuBarHeight()));
    _menuBar->setPosition(director->getVisibleOrigin());
    // Built again for its final size.
    _menuBar->build();
    _scene->addChild(_menuBar, kMenuBarZOrder);
}

int64_t MenuController::now() const
{
    // A clock set by setClock wins; otherwise the wall clock is used.
    return _clock ? _clock() : nowMilliseconds();
}

Scene* MenuController::hostScene() const
{
    // With no scene attached, menus go onto the running scene.
    return _scene ? _scene : Director::getInstance()->getRunningScene();
}

// --- opening -----------------------------------------------------------------------

void MenuController::openMenu(int type, const Rect& anchor)
{
    // Any press while a menu is open, even of the same type, only starts an animated dismissal and
    // opens nothing.
    if (_openType != MenuType::None) {
        dismissMenus(true);
        return;
    }
    if (!MenuType::namesMenu(type))
        return;
    MenuLayer* menu = _menuFactory ? _menuFactory(type) : newMenuOfType(type);
    if (!menu)
        return;
    // Factory menus arrive not yet initialised. A failed init releases the menu, which drops the
    // reference the new gave it.
    if (!menu->init()) {
        menu->release();
        return;
    }
    // Autorelease gives up the allocation's reference; the retain in showMenu is what keeps the
    // menu alive on the stack.
    menu->autorelease();
    _openType = type;
    pushMenu(menu, anchor);
}

void MenuController::pushMenu(MenuLayer* menu, const Rect& anchor)
{
    if (!menu || !hostScene())
        return;
    Director* director = Director::getInstance();
    const Size visible = director->getVisibleSize();
    const Vec2 origin = director->getVisibleOrigin();
    const float width = menu->menuWidth(currentLayoutMode());

    // Example: anchor midX 200, menu width 300, origin x 0, visible width 320. Then x = 50, but 50
    // + 300 > 318, so x becomes 320 - 2 - 300 = 18.
    const Rect used = anchor.equals(Rect::ZERO) ? _lastAnchorRect : anchor;
    float x = used.getMidX() - width / 2.0f;
    if (x < origin.x + kScreenEdgeInset)
        x = origin.x + kScreenEdgeInset;
    else if (x + width > origin.x + visible.width - kScreenEdgeInset)
        x = origin.x + visible.width - kScreenEdgeInset - width;
    _lastAnchorRect = used;
    // The menu's lower-left corner sits on the anchor's top edge, so it opens upward.
    showMenu(menu, Vec2(x, used.getMaxY()), width);
}

void MenuController::pushMenuAt(MenuLayer* menu, const Vec2& position)
{
    if (!menu || !hostScene())
        return;
    // Unlike pushMenu, this leaves _lastAnchorRect untouched, so a later zero-anchor push still
    // uses the last real anchor.
    showMenu(menu, position, menu->menuWidth(currentLayoutMode()));
}

void MenuController::showMenu(MenuLayer* menu, const Vec2& position, float width)
{
    Scene* host = hostScene();
    // first is taken before the push. It decides between fading the backdrop in and fading out the
    // covered menu.
    const bool first = _menus.empty();
    if (first || !_backdrop)
        createBackdrop(host);

    const Geometry geometry = geometryFor(currentLayoutMode());
    menu->setFontSize(geometry.fontSize);
    menu->setRowSpacing(geometry.rowSpacing);
    menu->setPadding(ui::Margin(kMenuPadding, kMenuPadding, kMenuPadding, kMenuPadding));
    menu->setItemSpacing(kMenuItemSpacing);
    // The width first, so that rows whose widths follow the menu's are
    // measured as they will be shown.
    menu->setContentSize(Size(width, 0.0f));
    // Up to the visible height above the bar, and never past the top of
    // the screen (the same with the bar: menus open from its top edge).
    Director* director = Director::getInstance();
    const float barHeight = _menuBar ? _menuBar->getContentSize().height : 0.0f;
    const float screenTop = director->getVisibleOrigin().y + director->getVisibleSize().height;
    // Example: visible height 600 at origin y 0, bar 49, position y 100. available = min(551, 500)
    // = 500, so a 700-point menu is cut to 500 and scrolls.
    const float available =
        std::max(0.0f, std::min(director->getVisibleSize().height - barHeight, screenTop - position.y));
    const float height = std::min(menu->contentHeight(), available);
    menu->setContentSize(Size(width, height));
    menu->setPosition(position);
    // The menu starts transparent and fades to 255. Because the backdrop cascades opacity, the
    // menu also follows the backdrop's own fade.
    menu->setOpacity(0);
    _backdrop->addChild(menu, kMenuZOrder);

    // previous is read before push_back; after it, topMenu would return the new menu.
    MenuLayer* previous = topMenu();
    _menus.push_back(menu);
    // This retain belongs to the stack. finishPop or closeAllMenus gives it back.
    menu->retain();

    menu->runAction(tagged(FadeTo::create(_fadeTime, 255)));
    if (first) {
        _backdrop->runAction(tagged(FadeTo::create(_fadeTime, kBackdropOpacity)));
    } else if (previous && !isPopping(previous)) {
        // The covered menu stays on the stack, detached until it is on top
        // again.
        previous->stopAllActionsByTag(kFadeActionTag);
        // Cleanup is false so the detached menu keeps its state for finishPop to attach it again.
        // The lambda can hold a raw pointer because the stack still retains the menu.
        previous->runAction(tagged(Sequence::create(FadeTo::create(_fadeTime, 0), CallFunc::create([previous] {
            previous->removeFromParentAndCleanup(false);
        }),
                                                    nullptr)));
    }
}

void MenuController::createBackdrop(Scene* host)
{
    if (_backdrop)
        return;
    _backdrop = LayerColor::create(kBackdropColor);
    _backdrop->retain();
    _backdrop->setPosition(Vec2::ZERO);
    // Sized to the host scene at the origin, the backdrop covers the whole scene.
    _backdrop->setContentSize(host->getContentSize());
    _backdrop->setOpacity(0);
    // Cascading opacity makes the backdrop's fades carry every menu attached to it.
    _backdrop->setCascadeOpacityEnabled(true);
    // The open menus, its children, have the input to themselves.
    _backdrop->setModal(true);

    _backdropListener = EventListenerTouchOneByOne::create();
    // Swallowing stops touches the listener claims from reaching nodes of the scene below.
    _backdropListener->setSwallowTouches(true);
    _backdropListener->onTouchBegan = [this](Touch* touch, Event*) { return onBackdropTouchBegan(touch); };
    _backdropListener->onTouchEnded = [this](Touch* touch, Event*) { onBackdropTouchEnded(touch); };
    _backdrop->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_backdropListener, _backdrop);
    host->addChild(_backdrop, kBackdropZOrder);
}

// --- closing ---------------------------------------------------------------------------

bool MenuController::isPopping(MenuLayer* menu) const
{
    // A linear search; the list holds at most the menus fading out at once.
    return std::find(_popping.begin(), _popping.end(), menu) != _popping.end();
}

void MenuController::popMenu(bool animated)
{
    // During a dismissal the backdrop fade will close everything, so a pop is ignored.
    if (_dismissing || _menus.empty())
        return;
    if (_menus.size() == 1) {
        dismissMenus(animated);
        return;
    }
    MenuLayer* top = _menus.back();
    // A second pop while the top menu is already fading out would queue a second finishPop for it.
    if (isPopping(top))
        return;
    _popping.push_back(top);
    top->stopAllActionsByTag(kFadeActionTag);
    // Even unanimated, the pop goes through the action, so finishPop runs on a later action
    // update, not inside this call.
    top->runAction(tagged(Sequence::create(FadeTo::create(animated ? _fadeTime : 0.0f, 0),
                                           CallFunc::create([this, top] { finishPop(top); }), nullptr)));
}

void MenuController::finishPop(MenuLayer* menu)
{
    // The menu leaves _popping first, whether or not it is still on the stack.
    _popping.erase(std::remove(_popping.begin(), _popping.end(), menu), _popping.end());
    auto it = std::find(_menus.begin(), _menus.end(), menu);
    // closeAllMenus may have emptied the stack during the fade; then nothing is left to do.
    if (it == _menus.end())
        return;
    _menus.erase(it);
    // Leaving the scene is how the menu reports to its owner, who may call
    // back into the controller: the stack is already without it.
    menu->removeFromParentAndCleanup(true);
    // Releases the stack's retain, after the removal.
    menu->release();

    MenuLayer* top = topMenu();
    if (!top || !_backdrop)
        return;
    top->stopAllActionsByTag(kFadeActionTag);
    // A covered menu detached by showMenu is attached again from opacity 0. If its fade-out had
    // not finished, stopping the tagged actions also dropped its queued removal, and it fades back
    // up from where it was.
    if (!top->getParent()) {
        top->setOpacity(0);
        _backdrop->addChild(top, kMenuZOrder);
    }
    top->runAction(tagged(FadeTo::create(_fadeTime, 255)));
}

void MenuController::dismissMenus(bool animated)
{
    if (_menus.empty() || _dismissing)
        return;
    // Without a backdrop there is nothing to fade, so the menus close at once.
    if (!_backdrop) {
        closeAllMenus();
        return;
    }
    // Set before the fade, this blocks popMenu and repeated dismissals until closeAllMenus clears
    // it.
    _dismissing = true;
    // Cancels a fade-in still running, so the fade-out and its close are the only backdrop action.
    _backdrop->stopAllActionsByTag(kFadeActionTag);
    _backdrop->runAction(tagged(Sequence::create(FadeTo::create(animated ? _fadeTime : 0.0f, 0),
                                                 CallFunc::create([this] { closeAllMenus(); }), nullptr)));
}

void MenuController::closeAllMenus()
{
    // The controller is back at rest before any menu reports, so a handler
    // that calls in finds no menus (or opens new ones of its own).
    std::vector<MenuLayer*> menus;
    // The swap empties _menus before any menu is removed. The remaining state is reset for the
    // same reason before anything is detached.
    menus.swap(_menus);
    LayerColor* backdrop = _backdrop;
    EventListenerTouchOneByOne* listener = _backdropListener;
    _backdrop = nullptr;
    _backdropListener = nullptr;
    _popping.clear();
    _dismissing = false;
    _openType = MenuType::None;

    if (listener && backdrop)
        backdrop->getEventDispatcher()->removeEventListener(listener);
    // Reverse order releases the top menu first, so each menu reports before its owner beneath it
    // is released.
    for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
        MenuLayer* menu = *it;
        // A covered menu has no parent. cleanup stops its actions, including a pending fade and
        // removal.
        if (menu->getParent())
            menu->removeFromParentAndCleanup(true);
        else
            menu->cleanup(); // a covered menu, already off the screen
        menu->release();
    }
    if (backdrop) {
        backdrop->removeFromParentAndCleanup(true);
        backdrop->release();
    }
    // The bar's pressed buttons lose their highlight once no menu is open.
    if (_menuBar)
        _menuBar->clearButtonHighlights();
}

// --- backdrop touches --------------------------------------------------------------------

bool MenuController::onBackdropTouchBegan(Touch* touch)
{
    // While the backdrop fades in or out, the listener does not claim the touch. It is then not
    // swallowed, and the touch reaches listeners below.
    if (!_backdrop || _backdrop->getNumberOfRunningActions() > 0)
        return false;
    const Vec2 point = _backdrop->convertTouchToNodeSpace(touch);
    const Size& size = _backdrop->getContentSize();
    // Any point inside the backdrop claims the touch, so the backdrop swallows it.
    return Rect(0, 0, size.width, size.height).containsPoint(point);
}

void MenuController::onBackdropTouchEnded(Touch* touch)
{
    // A touch that began on the top menu (its padding, a disabled button)
    // is the menu's, not a request to close it.
    MenuLayer* top = topMenu();
    if (top && top->getParent()) {
        // The start location, in the backdrop's space, is compared with the menu's bounding box,
        // which is in that same space.
        const Vec2 start = top->getParent()->convertToNodeSpace(touch->getStartLocation());
        if (top->getBoundingBox().containsPoint(start))
            return;
    }
    // With a single menu this pop becomes dismissMenus(true).
    popMenu(true);
}

// --- screenshots ------------------------------------------------------------------------

void MenuController::hideMenusAndBar()
{
    // Every menu of the stack: the one on screen is the top one (a form
    // pushed from a menu), not the first.
    if (!_menus.empty()) {
        // The opacity is set directly; menus detached under the top one are changed too, though
        // they are not drawn.
        for (MenuLayer* menu : _menus)
            menu->setOpacity(0);
        if (_backdrop)
            _backdrop->setOpacity(0);
    }
    // The bar is collapsed whether or not a menu is open.
    if (_menuBar)
        _menuBar->collapse(false);
}

void MenuController::showMenusAndBar()
{
    if (!_menus.empty()) {
        // 255 and kBackdropOpacity are the values the controller's fades end at.
        for (MenuLayer* menu : _menus)
            menu->setOpacity(255);
        if (_backdrop)
            _backdrop->setOpacity(kBackdropOpacity);
    }
    if (_menuBar)
        _menuBar->expand(false);
}
