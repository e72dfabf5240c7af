// Every text of the bar and of every menu, laid out in English and in
// Japanese, in the start window and in the smallest one: each is drawn on
// one line inside its box (a button's title inside the button, a text
// inside its own width) and every widget inside its menu's width. The
// menus are opened from the bar's places and, for the menus they push, by
// taps on their buttons. Each case runs in a process of its own (ctest's
// way), since the text table is loaded once per process in the language of
// its locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "FileMenuSupport.h"
#include "HistoryMenu.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "MenuFixture.h"
#include "MenuLayer.h"
#include "MenuType.h"
#include "RetryLock.h"
#include "SettingsMenu.h"
#include "SpectrumMeasureMenu.h"
#include "SpectrumMenu.h"
#include "SpectrumMenuFixture.h"
#include "TextFitFixture.h"

using namespace cocos2d;

namespace {

AppState& app()
{
    return *AppState::getInstance();
}

// Drawn text may pass its box by rounding only.
constexpr float kTolerance = 0.5f;

bool shown(const Node* node)
{
    for (; node; node = node->getParent())
        if (!node->isVisible())
            return false;
    return true;
}

Rect worldBox(const Node* node)
{
    const Size size = node->getContentSize();
    const Vec2 low = node->convertToWorldSpace(Vec2::ZERO);
    const Vec2 high = node->convertToWorldSpace(Vec2(size.width, size.height));
    return Rect(low.x, low.y, high.x - low.x, high.y - low.y);
}

// Texts of `node` and its descendants that do not fit, and widgets outside
// `bounds` (unless it is empty): one line each, in "where: text" form.
void collectMisfits(Node* node, const Rect& bounds, const std::string& where, std::set<std::string>& out)
{
    if (!shown(node))
        return;
    auto report = [&](const std::string& text, const std::string& what) {
        out.insert(where + ": \"" + text + "\" " + what);
    };
    // One line (unless the text has its own line breaks), no wider than
    // the `box` it is drawn in.
    auto checkText = [&](const Label* label, float boxWidth, const char* box) {
        if (!label || label->getString().empty())
            return;
        const std::string& text = label->getString();
        const int explicitLines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        if (label->getStringNumLines() > explicitLines)
            report(text, "breaks over " + std::to_string(label->getStringNumLines()) + " lines");
        const float width = fwtest::drawnWidth(label);
        if (width > boxWidth + kTolerance) {
            std::ostringstream what;
            what << "is " << width << " wide in a " << box << " of " << boxWidth;
            report(text, what.str());
        }
    };
    if (auto* button = dynamic_cast<ui::Button*>(node))
        checkText(button->getTitleRenderer(), button->getContentSize().width, "button");
    else if (auto* text = dynamic_cast<ui::Text*>(node))
        checkText(dynamic_cast<const Label*>(text->getVirtualRenderer()), text->getContentSize().width, "box");
    if (auto* widget = dynamic_cast<ui::Widget*>(node); widget && !bounds.size.equals(Size::ZERO)) {
        const Rect box = worldBox(widget);
        if (box.getMinX() < bounds.getMinX() - kTolerance || box.getMaxX() > bounds.getMaxX() + kTolerance) {
            std::string name = widget->getName();
            if (auto* button = dynamic_cast<ui::Button*>(widget))
                name = button->getTitleText();
            else if (auto* text = dynamic_cast<ui::Text*>(widget))
                name = text->getString();
            std::ostringstream what;
            what << "spans x " << box.getMinX() << " to " << box.getMaxX() << ", outside " << bounds.getMinX()
                 << " to " << bounds.getMaxX();
            if (!name.empty())
                report(name, what.str());
        }
    }
    for (Node* child : node->getChildren())
        collectMisfits(child, bounds, where, out);
}

class MenuTextsTest : public scenetest::TextFitFixture {
protected:
    MenuTextsTest() : TextFitFixture("SPECTRUM_MENU_MODE_REAL_BUTTON") {}

    void SetUp() override
    {
        TextFitFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        menutest::prepareDirectorForMenus();
        {
            RetryLock lock(app().sweepMutex);
            app().hardwareInfo = menutest::SpectrumMenuFixture::fullHardware();
        }
        delegate = std::make_unique<AccessoryCommunicationDelegate>();
        delegate->stopWorker();
    }

    void TearDown() override
    {
        menutest::resetMenuController();
        app().accessoryConnected = false;
        WindowFixture::TearDown();
        delegate.reset();
    }

    // A fresh main scene in the application's current state; checks its
    // bar.
    void startScene(const std::string& what)
    {
        menutest::resetMenuController();
        // The scene it replaces would wait for a connected accessory to go.
        const bool connected = app().accessoryConnected.load();
        app().accessoryConnected = false;
        MainScene* scene = MainScene::create();
        scene->setAccessoryDelegate(delegate.get());
        director->runWithScene(scene);
        renderFrame(0.0f);
        app().accessoryConnected = connected;
        MenuController::getInstance()->setScene(scene);
        settle();
        frame.saveIfRequested(frameName(what));
        collectMisfits(MenuController::getInstance()->menuBar(), Rect::ZERO, what, misfits);
    }

    // The texts of the menu on top that do not fit; saves the frame.
    void check(const std::string& what)
    {
        MenuLayer* menu = MenuController::getInstance()->topMenu();
        ASSERT_NE(menu, nullptr) << what;
        frame.saveIfRequested(frameName(what));
        // Inside the menu, and the menu inside the window.
        const Rect window(Vec2::ZERO, director->getVisibleSize());
        Rect bounds = menu->getBoundingBox();
        bounds.origin.x = std::max(bounds.getMinX(), window.getMinX());
        bounds.size.width = std::min(menu->getBoundingBox().getMaxX(), window.getMaxX()) - bounds.origin.x;
        collectMisfits(menu, bounds, what, misfits);
    }

    void open(int type, const std::string& what)
    {
        MenuController::getInstance()->openMenu(type, Rect(440, 0, 80, 75));
        settle();
        check(what);
    }

    // Taps a widget of the top menu (scrolled into view first) and checks
    // the menu it pushes.
    void push(ui::Widget* widget, const std::string& what)
    {
        ASSERT_NE(widget, nullptr) << what;
        menutest::scrollIntoView(widget);
        menutest::tap(widget);
        settle();
        check(what);
    }

    void closeMenus()
    {
        MenuController::getInstance()->closeAllMenus();
        renderFrame();
    }

    // Past the menus' fades: one long frame, then one drawn as usual.
    void settle()
    {
        renderFrame(0.6f);
        renderFrame();
    }

    std::unique_ptr<AccessoryCommunicationDelegate> delegate;
    // Each once, though a menu opened twice shows it again.
    std::set<std::string> misfits;
};

TEST_P(MenuTextsTest, EveryTextFitsOnOneLineInsideItsBox)
{
    // The spectrum view with an accessory that has every row: attenuation,
    // scanning, the cursors on.
    app().accessoryConnected = true;
    app().common_settings.display_mode = 1;
    app().spectrum_settings.paneLayout = 0;
    app().cursors.on = 1;
    startScene("bar");
    struct Opened {
        int type;
        const char* what;
    };
    for (const Opened& o : {Opened{MenuType::SpectrumColor, "colour"}, Opened{MenuType::SpectrumCursors, "cursors"}}) {
        open(o.type, o.what);
        closeMenus();
    }
    // The others with the menus they push, with a file of each kind to list.
    const std::string folder = menutest::freshDataFolder();
    menutest::writeFile(folder + "run.db", "x");
    menutest::writeFile(folder + "Trevalo_20240101_120000.csv", "x");
    auto top = [] { return MenuController::getInstance()->topMenu(); };
    open(MenuType::Spectrum, "spectrum");
    push(dynamic_cast<SpectrumMenu*>(top())->widgets().bandButton, "band_picker");
    closeMenus();
    open(MenuType::SpectrumMeasure, "measure");
    push(dynamic_cast<SpectrumMeasureMenu*>(top())->widgets().siteEvaluationButton, "site_evaluation_form");
    closeMenus();
    open(MenuType::Settings, "settings");
    push(dynamic_cast<SettingsMenu*>(top())->widgets().manageFilesButton, "file_manager");
    closeMenus();
    open(MenuType::History, "history");
    push(dynamic_cast<HistoryMenu*>(top())->openButton(), "capture_picker");
    closeMenus();
    // Last: closed without a name, it leaves an alert over the scene.
    open(MenuType::History, "history");
    push(dynamic_cast<HistoryMenu*>(top())->saveButton(), "capture_name");
    closeMenus();

    // The power view, its trigger menu in both of its forms.
    app().common_settings.display_mode = 0;
    for (uint8_t form : {1, 0}) {
        app().power_setting.triggerAuto = form;
        app().power_setting.triggerPower = form;
        startScene(form ? "power_bar" : "power_bar_normal");
        for (const Opened& o : {Opened{MenuType::Power, "power"}, Opened{MenuType::PowerMeasure, "power_measure"},
                                Opened{MenuType::Trigger, "trigger"}, Opened{MenuType::SpectrumCursors, "power_cursors"},
                                Opened{MenuType::Settings, "power_settings"}}) {
            open(o.type, o.what + std::string(form ? "" : "_normal"));
            closeMenus();
        }
    }

    // Without an accessory: the demo menu.
    app().accessoryConnected = false;
    app().common_settings.display_mode = 1;
    startScene("demo_bar");
    open(MenuType::Demo, "demo");
    closeMenus();

    EXPECT_TRUE(scenetest::allFit(misfits));
}

const fwtest::Language kEnglish{"en_US.UTF-8", "Real Time"};
const fwtest::Language kJapanese{"ja_JP.UTF-8",
                                 "\xe3\x83\xaa\xe3\x82\xa2\xe3\x83\xab\xe3\x82\xbf\xe3\x82\xa4\xe3\x83\xa0"};

INSTANTIATE_TEST_SUITE_P(LanguagesAndWindows, MenuTextsTest,
                         ::testing::ValuesIn(scenetest::textCases(kEnglish, kJapanese)), scenetest::textCaseName);

} // namespace
