// The menu controller: opening by type code, placing and sizing pushed
// menus, fades, backdrop touches, and closing safely however it happens.
#include <gtest/gtest.h>

#include <new>

#include "AlertViewLayer.h"
#include "LabelInputMenu.h"
#include "MenuController.h"
#include "MenuFixture.h"
#include "PickerViewMenu.h"
#include "TestMenus.h"

using namespace cocos2d;
using menutest::clickAt;
using menutest::FailingMenu;
using menutest::RecordingOwner;
using menutest::RowsMenu;

namespace {

// A menu-bar button's box at the bottom of the screen, centred on x.
Rect buttonAt(float x)
{
    // The box is 80 wide and 75 tall and sits on the screen's bottom edge, so its top at y = 75 is
    // where pushed menus begin. For example, buttonAt(480) spans x 440 to 520.
    return Rect(x - 40, 0, 80, 75);
}

// A point on the backdrop away from every menu pushed from the bottom.
const Vec2 kOutside(480, 620);

// The log is static on RecordingOwner, so a test can still read it after the owner that wrote
// "owner destroyed" has been freed.
std::vector<std::string>& ownerLog()
{
    return RecordingOwner::log();
}

class MenuControllerTest : public menutest::MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // The log is shared by every test, and the tests compare it entry by entry, so entries
        // left over from a previous test would break those comparisons.
        ownerLog().clear();
    }

    // Opens menus from type codes by building RowsMenus; counts the builds.
    void useRowsMenus(int rows = 2)
    {
        // The factory ignores the type code it is given, so any code that reaches it opens the
        // same RowsMenu. Reading built shows whether openMenu asked for a new menu or only closed
        // the open ones.
        controller->setMenuFactory([this, rows](int) -> MenuLayer* {
            ++built;
            return new (std::nothrow) RowsMenu(rows, 1);
        });
    }

    // An anchor of Rect::ZERO makes the controller reuse the last anchor it recorded, which is how
    // later pushes stack over the first one.
    RowsMenu* push(int rows, const Rect& anchor)
    {
        RowsMenu* menu = RowsMenu::create(rows);
        controller->pushMenu(menu, anchor);
        return menu;
    }

    // An owner pushed from the bar with a picker or text entry pushed over it
    // after the fades.
    RecordingOwner* pushOwner()
    {
        RecordingOwner* owner = RecordingOwner::create();
        controller->pushMenu(owner, buttonAt(480));
        // The fades take about 0.55 seconds, so after 0.6 seconds the owner is fully shown before
        // anything is pushed over it.
        run(0.6f);
        return owner;
    }

    bool atRest() const
    {
        // All three conditions must hold, so a backdrop or open type left behind after the stack
        // empties still fails the check.
        return controller->menus().empty() && !controller->backdrop() && controller->openType() == MenuType::None;
    }

    int built = 0;
};

TEST_F(MenuControllerTest, ABarPressWhileAMenuIsOpenOnlyClosesTheMenus)
{
    useRowsMenus();
    // The first open builds one menu and records Settings as the open type.
    controller->openMenu(MenuType::Settings, buttonAt(800));
    EXPECT_EQ(controller->openType(), MenuType::Settings);
    ASSERT_EQ(controller->menus().size(), 1u);
    run(0.6f);

    // A different code while a menu is open only starts the close; the factory is not called.
    controller->openMenu(MenuType::Demo, buttonAt(700));
    EXPECT_EQ(built, 1) << "nothing new is built";
    run(0.6f);
    EXPECT_TRUE(atRest());

    // Once the controller is at rest, the same call builds a new menu.
    controller->openMenu(MenuType::Demo, buttonAt(700));
    EXPECT_EQ(built, 2);
    EXPECT_EQ(controller->openType(), MenuType::Demo);
}

TEST_F(MenuControllerTest, CodesWithoutAMenuOpenNothing)
{
    // 6 and codes above 10 never reach the table; a code whose class is
    // missing gets null from it.
    useRowsMenus();
    for (int code : {6, 11, 12, -1, 99}) {
        controller->openMenu(code, buttonAt(480));
        EXPECT_TRUE(atRest()) << "code " << code;
    }
    EXPECT_EQ(built, 0);

    // This code passes the range check and reaches the factory, which returns null, so the factory
    // is called once and still nothing opens.
    controller->setMenuFactory([this](int) -> MenuLayer* {
        ++built;
        return nullptr;
    });
    controller->openMenu(MenuType::Spectrum, buttonAt(480));
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(atRest());
}

TEST_F(MenuControllerTest, AMenuWhoseInitFailsIsDeletedAndNothingOpens)
{
    // The destroyed count is static and keeps earlier tests' deletions, so the test compares
    // against a value captured first.
    const int before = FailingMenu::destroyed;
    controller->setMenuFactory([](int) -> MenuLayer* { return new FailingMenu(); });
    controller->openMenu(MenuType::Power, buttonAt(480));
    EXPECT_EQ(FailingMenu::destroyed, before + 1);
    EXPECT_TRUE(atRest());
}

TEST_F(MenuControllerTest, PushedMenusOpenUpwardFromTheAnchorAndStayInsideTheScreen)
{
    struct Case {
        float anchorCentre;
        float x;
    };
    // 384-point menus on a 960-point screen.
    for (const Case& c : {Case{480, 288}, Case{20, 2}, Case{190, 2}, Case{940, 574}, Case{0, 2}, Case{960, 574}}) {
        SCOPED_TRACE(c.anchorCentre);
        RowsMenu* menu = push(2, buttonAt(c.anchorCentre));
        EXPECT_FLOAT_EQ(menu->getPosition().x, c.x);
        EXPECT_FLOAT_EQ(menu->getPosition().y, 75);
        EXPECT_FLOAT_EQ(menu->getContentSize().width, 384);
        EXPECT_TRUE(controller->lastAnchorRect().equals(buttonAt(c.anchorCentre)));
        // Closing between cases means each push starts on an empty stack, so its recorded anchor
        // comes from that case alone.
        controller->closeAllMenus();
    }
}

TEST_F(MenuControllerTest, AZeroAnchorReusesTheLastAndPushMenuAtLeavesItAlone)
{
    const Vec2 first = push(2, buttonAt(100))->getPosition();
    RowsMenu* again = push(2, Rect::ZERO);
    EXPECT_TRUE(again->getPosition().equals(first));

    RowsMenu* placed = RowsMenu::create(2);
    // pushMenuAt takes the position as given and does not replace the recorded anchor, so a later
    // zero-anchor push would still use buttonAt(100).
    controller->pushMenuAt(placed, Vec2(300, 200));
    EXPECT_TRUE(placed->getPosition().equals(Vec2(300, 200)));
    EXPECT_TRUE(controller->lastAnchorRect().equals(buttonAt(100)));
}

TEST_F(MenuControllerTest, PushedMenusGetTheDesktopMetricsAndTheirContentHeight)
{
    RowsMenu* menu = push(3, buttonAt(480));
    EXPECT_FLOAT_EQ(menu->fontSize(), 16);
    EXPECT_FLOAT_EQ(menu->rowSpacing(), 8);
    EXPECT_FLOAT_EQ(menu->itemSpacing(), 2.5f);
    EXPECT_EQ(menu->padding(), ui::Margin(5, 5, 5, 5));
    EXPECT_FLOAT_EQ(menu->getContentSize().height, menu->contentHeight());
    // The scroll bar is checked after a short run, not straight after the push.
    run(0.1f);
    EXPECT_FALSE(menu->scrollView()->isScrollBarEnabled());
}

TEST_F(MenuControllerTest, AMenuTallerThanTheScreenIsCappedAndScrolls)
{
    RowsMenu* menu = push(40, buttonAt(480));
    EXPECT_GT(menu->contentHeight(), 640);
    // Forty rows are taller than the 640-point screen, so the height stops at 640 − 75 = 565, the
    // space above the anchor.
    EXPECT_FLOAT_EQ(menu->getContentSize().height, 640 - 75) << "from the anchor's top to the screen's";
    run(0.1f);
    EXPECT_TRUE(menu->scrollView()->isScrollBarEnabled());
    EXPECT_TRUE(menu->scrollView()->isBounceEnabled());
}

TEST_F(MenuControllerTest, MenusLieInADimmedBackdropAboveTheScene)
{
    RowsMenu* menu = push(2, buttonAt(480));
    LayerColor* backdrop = controller->backdrop();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->getParent(), scene);
    // The backdrop sits in the scene at z 75, and menus sit inside it at z 80, so a menu's drawing
    // and opacity pass through the backdrop.
    EXPECT_EQ(backdrop->getLocalZOrder(), 75);
    EXPECT_EQ(backdrop->getColor(), Color3B(25, 25, 25));
    EXPECT_TRUE(backdrop->getContentSize().equals(scene->getContentSize()));
    EXPECT_TRUE(backdrop->getPosition().equals(Vec2::ZERO));
    EXPECT_EQ(menu->getParent(), backdrop);
    EXPECT_EQ(menu->getLocalZOrder(), 80);
}

TEST_F(MenuControllerTest, MenusFadeInCoverEachOtherAndComeBack)
{
    RowsMenu* first = push(2, buttonAt(480));
    LayerColor* backdrop = controller->backdrop();
    // Both the backdrop and the menu start fully transparent and fade in together.
    EXPECT_EQ(backdrop->getOpacity(), 0);
    EXPECT_EQ(first->getOpacity(), 0);
    run(0.25f);
    EXPECT_GT(backdrop->getOpacity(), 0);
    EXPECT_LT(backdrop->getOpacity(), 217);
    run(0.3f);
    EXPECT_EQ(backdrop->getOpacity(), 217);
    EXPECT_EQ(first->getOpacity(), 255);
    // The menu's own opacity is 255, but the backdrop's 217 carries down to it: 255 × 217 / 255 =
    // 217.
    EXPECT_EQ(first->getDisplayedOpacity(), 217) << "shown through the backdrop's opacity";

    RowsMenu* second = push(2, Rect::ZERO);
    run(0.55f);
    EXPECT_EQ(second->getOpacity(), 255);
    // The covered menu fades out and then leaves the backdrop, while its entry stays on the stack
    // below the new menu.
    EXPECT_EQ(first->getOpacity(), 0);
    EXPECT_EQ(first->getParent(), nullptr) << "covered: detached, still on the stack";
    EXPECT_EQ(controller->menus(), (std::vector<MenuLayer*>{first, second}));

    controller->popMenu(true);
    run(0.55f);
    EXPECT_EQ(controller->menus(), (std::vector<MenuLayer*>{first}));
    // After the pop, the uncovered menu is back in the backdrop first and needs another fade to
    // reach 255.
    EXPECT_EQ(first->getParent(), backdrop);
    run(0.55f);
    EXPECT_EQ(first->getOpacity(), 255);

    controller->popMenu(true); // the last one: a dismissal
    run(0.25f);
    // Popping the only menu fades out the backdrop as well, and only after that fade is the
    // controller at rest.
    EXPECT_LT(backdrop->getOpacity(), 217);
    run(0.3f);
    EXPECT_TRUE(atRest());
}

TEST_F(MenuControllerTest, TheBackdropClosesTheTopMenuOnATouchOutsideIt)
{
    int sceneTouches = 0;
    auto* underneath = EventListenerTouchOneByOne::create();
    // The listener returns false so it never claims a touch; it only counts the touches the
    // backdrop lets through.
    underneath->onTouchBegan = [&](Touch*, Event*) {
        ++sceneTouches;
        return false;
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(underneath, 1);

    RowsMenu* first = push(2, buttonAt(480));
    clickAt(kOutside);
    // While the fade runs, the backdrop does not take the touch, so the scene sees it and nothing
    // closes.
    EXPECT_EQ(sceneTouches, 1) << "during the fade the touch passes";
    EXPECT_EQ(controller->menus().size(), 1u);
    run(0.55f);

    RowsMenu* second = push(2, Rect::ZERO);
    run(0.55f);
    // Inside the top menu (its padding): the menu's own, not a close.
    clickAt(second->getPosition() + Vec2(2, 2));
    run(0.55f);
    EXPECT_EQ(controller->menus().size(), 2u);
    EXPECT_EQ(sceneTouches, 1);

    // Outside every menu, the backdrop swallows the touch (the count stays at 1) and pops only the
    // top menu.
    clickAt(kOutside);
    run(0.55f);
    EXPECT_EQ(controller->menus(), (std::vector<MenuLayer*>{first}));
    EXPECT_EQ(sceneTouches, 1);

    clickAt(kOutside);
    run(0.55f);
    EXPECT_TRUE(atRest());
    // The dispatcher belongs to the director, so a listener left in place would keep counting
    // touches in later tests.
    director->getEventDispatcher()->removeEventListener(underneath);
}

// --- closing never runs on a freed menu -------------------------------------------

TEST_F(MenuControllerTest, ClosingAllReportsFromTheTopBeforeTheOwnerIsReleased)
{
    // Each case pairs one of two child menus with one of two ways of closing everything; detaching
    // the scene is expected to close exactly as closeAllMenus does.
    struct Case {
        const char* name;
        bool textEntry;
        std::function<void(MenuController*)> close;
    };
    const std::vector<Case> cases = {
        {"picker, closeAllMenus", false, [](MenuController* c) { c->closeAllMenus(); }},
        {"text entry, closeAllMenus", true, [](MenuController* c) { c->closeAllMenus(); }},
        {"picker, scene detached", false, [](MenuController* c) { c->setScene(nullptr); }},
        {"text entry, scene detached", true, [](MenuController* c) { c->setScene(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that detached the scene leaves none, so each case attaches it again before
        // pushing.
        controller->setScene(scene);
        ownerLog().clear();
        RecordingOwner* owner = pushOwner();
        // The owner's handler calls back into the controller mid-walk.
        owner->onReport = [](RecordingOwner*) {
            // These calls run while the close is already walking the stack; the exact log below
            // shows they add no report and no second release.
            MenuController::getInstance()->popMenu(true);
            MenuController::getInstance()->dismissMenus(true);
        };
        if (c.textEntry) {
            LabelInputMenu* entry = LabelInputMenu::create();
            entry->setDelegate(owner);
            entry->setText("name");
            controller->pushMenu(entry, Rect::ZERO);
        } else {
            PickerViewMenu* picker = PickerViewMenu::create();
            picker->setDataSource(owner);
            picker->setDelegate(owner);
            controller->pushMenu(picker, Rect::ZERO);
            // Selecting row 2 is what makes the picker's report read "picker closed [2]".
            picker->selectRows({2});
        }
        run(0.6f);

        c.close(controller);
        const std::string report = c.textEntry ? "text closed 'name'" : "picker closed [2]";
        // The child reports first and the owner is freed after it; each happens exactly once.
        EXPECT_EQ(ownerLog(), (std::vector<std::string>{report, "owner destroyed"}));
        EXPECT_TRUE(atRest());
        // Running the fade time again shows that no delayed step reopens or touches anything after
        // the close.
        run(0.6f);
        EXPECT_TRUE(atRest());
    }
}

TEST_F(MenuControllerTest, AHandlerMayOpenAMenuWhileEverythingCloses)
{
    RecordingOwner* owner = pushOwner();
    PickerViewMenu* picker = PickerViewMenu::create();
    picker->setDataSource(owner);
    picker->setDelegate(owner);
    controller->pushMenu(picker, Rect::ZERO);
    run(0.6f);
    // The handler runs during closeAllMenus and pushes a new menu while the old ones are going.
    owner->onReport = [](RecordingOwner*) { MenuController::getInstance()->pushMenu(RowsMenu::create(1), Rect::ZERO); };

    controller->closeAllMenus();
    // The close does not remove the handler's menu; it keeps a backdrop in the scene and sits
    // inside it.
    ASSERT_EQ(controller->menus().size(), 1u) << "the handler's menu stays open";
    ASSERT_NE(controller->backdrop(), nullptr);
    EXPECT_EQ(controller->backdrop()->getParent(), scene);
    EXPECT_EQ(controller->menus().front()->getParent(), controller->backdrop());
}

// --- a close under way does not start again -------------------------------------------

TEST_F(MenuControllerTest, ADoubleClickOnTheBackdropClosesOneMenu)
{
    RowsMenu* first = push(2, buttonAt(480));
    run(0.6f);
    push(2, Rect::ZERO);
    run(0.6f);

    // The second click falls 0.1 seconds into the first close and must not start another.
    clickAt(kOutside);
    run(0.1f);
    clickAt(kOutside);
    run(1.2f);
    ASSERT_EQ(controller->menus(), (std::vector<MenuLayer*>{first}));
    EXPECT_EQ(first->getParent(), controller->backdrop());
    // Only the top menu closed, and the one under it comes back fully shown.
    EXPECT_EQ(first->getOpacity(), 255);

    // The backdrop still answers.
    clickAt(kOutside);
    run(0.6f);
    EXPECT_TRUE(atRest());
}

TEST_F(MenuControllerTest, RepeatedPopsAndDismissalsActOnce)
{
    RecordingOwner* owner = pushOwner();
    LabelInputMenu* entry = LabelInputMenu::create();
    entry->setDelegate(owner);
    controller->pushMenu(entry, Rect::ZERO);
    run(0.6f);

    controller->popMenu(true);
    // The second pop lands while the first is still closing; the single report shows it was
    // ignored.
    controller->popMenu(true);
    run(0.6f);
    EXPECT_EQ(controller->menus(), (std::vector<MenuLayer*>{owner}));
    // No text was set, so the entry reports an empty string.
    EXPECT_EQ(ownerLog(), (std::vector<std::string>{"text closed ''"}));

    controller->dismissMenus(true);
    // The second dismissal and the pop after it find a close already under way, so the owner is
    // freed once.
    controller->dismissMenus(false);
    controller->popMenu(true);
    run(0.6f);
    EXPECT_TRUE(atRest());
    EXPECT_EQ(ownerLog(), (std::vector<std::string>{"text closed ''", "owner destroyed"}));
}

TEST_F(MenuControllerTest, AnUnanimatedPopClosesOnTheNextFrame)
{
    RowsMenu* first = push(2, buttonAt(480));
    push(2, Rect::ZERO);
    // Without animation, the top menu goes on the next frame, even though its own fade-in had not
    // finished.
    controller->popMenu(false);
    step(1.0f / 60);
    EXPECT_EQ(controller->menus(), (std::vector<MenuLayer*>{first}));
    // The menu below goes back into the backdrop at once rather than waiting for its cover's fade.
    EXPECT_EQ(first->getParent(), controller->backdrop()) << "uncovered again before its cover's fade ended";
    run(0.6f);
    EXPECT_EQ(first->getParent(), controller->backdrop());
    EXPECT_EQ(first->getOpacity(), 255);
}

// --- an alert never calls a freed menu -----------------------------------------------

TEST_F(MenuControllerTest, AnAlertAnsweredAfterItsMenuWentOnlyCloses)
{
    RecordingOwner* owner = pushOwner();
    AlertViewLayer* alert = owner->showAlert("Title", "Message", "Cancel", {"OK"}, owner);
    ASSERT_NE(alert, nullptr);
    // The alert is retained so the test can still call it after the owner is freed; it is released
    // at the end.
    alert->retain();
    run(0.5f);

    controller->closeAllMenus();
    ASSERT_EQ(ownerLog(), (std::vector<std::string>{"owner destroyed"}));
    // Freeing the owner clears the alert's delegate, so the answer below reaches nobody and adds
    // nothing to the log.
    EXPECT_EQ(alert->getDelegate(), nullptr);
    alert->dismissWithButton(0);
    run(0.5f);
    EXPECT_EQ(ownerLog(), (std::vector<std::string>{"owner destroyed"}));
    EXPECT_EQ(alert->getParent(), nullptr) << "the alert still closes";
    alert->release();
}

TEST_F(MenuControllerTest, AConfirmAlertRaisedWhileTheTextEntryClosesNeverReachesTheFreedOwner)
{
    RecordingOwner* owner = pushOwner();
    owner->onReport = [](RecordingOwner* self) {
        // The rfind call with position 0 is a prefix test: only text-entry reports raise the
        // confirm alert.
        if (RecordingOwner::log().back().rfind("text closed", 0) == 0)
            self->showAlert("Save?", "", "", {"Yes", "No"}, self);
    };
    LabelInputMenu* entry = LabelInputMenu::create();
    entry->setDelegate(owner);
    controller->pushMenu(entry, Rect::ZERO);
    run(0.6f);

    controller->closeAllMenus();
    run(0.5f);
    // The confirm alert is up; answer it with its first button.
    AlertViewLayer* alert = nullptr;
    // The scan keeps the last alert among the scene's children, which is the one the handler
    // raised.
    for (Node* child : scene->getChildren())
        if (auto* candidate = dynamic_cast<AlertViewLayer*>(child))
            alert = candidate;
    ASSERT_NE(alert, nullptr);
    alert->dismissWithButton(0);
    run(0.5f);
    // The answer adds no entry to the log, so the alert never called the owner, which had already
    // been destroyed.
    EXPECT_EQ(ownerLog(), (std::vector<std::string>{"text closed ''", "owner destroyed"}));
}

TEST_F(MenuControllerTest, AnAlertAnsweredWhileItsMenuLivesReachesIt)
{
    RecordingOwner* owner = pushOwner();
    AlertViewLayer* alert = owner->showAlert("Title", "Message", "Cancel", {"OK"}, owner);
    run(0.5f);
    alert->dismissWithButton(-1);
    // While the owner lives, the answer reaches it at once, with no further frames needed.
    EXPECT_EQ(ownerLog(), (std::vector<std::string>{"alert -1"}));
}

// --- screenshots -----------------------------------------------------------------------

TEST_F(MenuControllerTest, HidingForAScreenshotMakesMenusAndBackdropTransparent)
{
    RowsMenu* menu = push(2, buttonAt(480));
    run(0.6f);
    controller->hideMenusAndBar();
    // Hiding makes the menu and the backdrop fully transparent at once, without a fade.
    EXPECT_EQ(menu->getOpacity(), 0);
    EXPECT_EQ(controller->backdrop()->getOpacity(), 0);
    controller->showMenusAndBar();
    EXPECT_EQ(menu->getOpacity(), 255);
    // Showing puts back the resting values at once: 255 for the menu and 217 for the backdrop.
    EXPECT_EQ(controller->backdrop()->getOpacity(), 217);
}

} // namespace
