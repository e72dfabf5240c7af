// The settings and demo menus drawn in a real window over the main scene,
// and the settings menu's screenshot read back from the data folder: one
// PNG of the scene without the menus or the bar's dimming, no temporary
// left, and a second screenshot within the same second dropped rather
// than written over the first. A screenshot that cannot be written (a full
// disk, a data folder that cannot be written, a failing disk) says so in
// an alert, leaves nothing behind, and the menus come back as after one
// that was written.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AccessoryCommunicationDelegate.h"
#include "AlertViewLayer.h"
#include "AppState.h"
#include "DataFolderOfAnotherProgram.h"
#include "DemoMenu.h"
#include "FileMenuSupport.h"
#include "FileStamp.h"
#include "FileSyncs.h"
#include "FullFolder.h"
#include "Localization.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "MenuDrawing.h"
#include "MenuFixture.h"
#include "PickerViewMenu.h"
#include "ReadOnlyFolder.h"
#include "RetryLock.h"
#include "SceneFixture.h"
#include "ScreenshotSequence.h"
#include "SettingsMenu.h"
#include "SpectrumMenuFixture.h"
#include "ValueFormat.h"
#include "WindowFixture.h"

using namespace cocos2d;

namespace {

AppState& app()
{
    return *AppState::getInstance();
}

constexpr int64_t kNow = 1'700'000'000'000;

class SettingsMenusDrawingTest : public fwtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (IsSkipped())
            return;
        menutest::prepareDirectorForMenus();
        scenetest::resetAppState(kNow);
        {
            RetryLock lock(app().sweepMutex);
            app().hardwareInfo = menutest::SpectrumMenuFixture::fullHardware();
        }
        folder = menutest::freshDataFolder();
        delegate = std::make_unique<AccessoryCommunicationDelegate>();
        delegate->stopWorker();
        scene = MainScene::create();
        scene->setClock([this] { return now; });
        scene->setAccessoryDelegate(delegate.get());
        director->runWithScene(scene);
        renderFrame(0.0f);
        controller = MenuController::getInstance();
        controller->setClock([this] { return now; });
        controller->setScene(scene);
        renderFor(0.2f);
    }

    void TearDown() override
    {
        menutest::resetMenuController();
        MenuController::getInstance()->setClock(nullptr);
        app().accessoryConnected = false;
        WindowFixture::TearDown();
        delegate.reset();
    }

    MenuLayer* open(int type)
    {
        controller->openMenu(type, Rect(760, 0, 80, 75));
        renderFor(0.6f);
        return controller->topMenu();
    }

    void click(Node* node)
    {
        menutest::tap(node);
        renderFrame();
    }

    void expectDrawn(const char* name) { menutest::expectMenuDrawn(frame, controller->topMenu(), name); }

    std::vector<std::string> pngs() const
    {
        std::vector<std::string> names;
        for (const std::string& name : menutest::folderNames(folder))
            if (name != "TEMP")
                names.push_back(name);
        return names;
    }

    // The menu on top again, the backdrop dimmed and the bar out, as
    // before the screenshot.
    void expectMenusBack(SettingsMenu* menu)
    {
        EXPECT_EQ(controller->topMenu(), menu);
        EXPECT_EQ(menu->getOpacity(), 255);
        EXPECT_EQ(controller->backdrop()->getOpacity(), MenuController::kBackdropOpacity);
        EXPECT_EQ(controller->menuBar()->expandedPercent(), 100.0f);
    }

    // Screenshot pressed while the picture cannot be written: the menus
    // leave the screen as for one that is written, the alert says
    // `message`, the menus come back under it, and the data folder holds
    // what it held (no picture, no temporary). OK then closes the alert.
    void expectScreenshotRefused(SettingsMenu* menu, const std::string& message)
    {
        const std::vector<std::string> before = menutest::folderNames(folder);
        click(menu->widgets().screenshotButton);
        renderFor(0.3f);
        EXPECT_EQ(menu->getOpacity(), 0) << "the menus hide for the picture";
        renderFor(0.4f);
        const std::vector<AlertViewLayer*> alerts = menutest::alertsIn(scene);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->getTitle(), localizedString("SETTINGS_SCREENSHOT_FAILED_ALERT_TITLE"));
        EXPECT_EQ(alerts[0]->getMessage(), message);
        frame.saveIfRequested("screenshot_refused_" + std::to_string(++refusals));
        EXPECT_EQ(menutest::folderNames(folder), before) << "nothing left behind";
        expectMenusBack(menu);
        menutest::tap(menutest::alertButton(alerts[0], 0));
        renderFor(0.6f);
        EXPECT_TRUE(menutest::alertsIn(scene).empty());
        EXPECT_EQ(controller->topMenu(), menu);
    }

    // A second later, with the disk writable again, a screenshot lands and
    // no alert follows; the data folder is then emptied again.
    void expectScreenshotWrittenAgain(SettingsMenu* menu)
    {
        now += 1000;
        click(menu->widgets().screenshotButton);
        renderFor(0.7f);
        EXPECT_EQ(pngs(), std::vector<std::string>{ScreenshotSequence::fileName(localTimeOf(now))});
        EXPECT_TRUE(menutest::alertsIn(scene).empty());
        menutest::freshDataFolder();
    }

    std::string folder;
    int refusals = 0;
    int64_t now = kNow;
    std::unique_ptr<AccessoryCommunicationDelegate> delegate;
    MainScene* scene = nullptr;
    MenuController* controller = nullptr;
};

} // namespace

TEST_F(SettingsMenusDrawingTest, SettingsAndDemoMenusAreDrawnInsideTheScreen)
{
    ASSERT_NE(dynamic_cast<SettingsMenu*>(open(MenuType::Settings)), nullptr);
    expectDrawn("settings_menu_spectrum");
    controller->closeAllMenus();
    renderFor(0.1f);

    app().common_settings.display_mode = 0;
    renderFor(0.1f);
    ASSERT_NE(dynamic_cast<SettingsMenu*>(open(MenuType::Settings)), nullptr);
    expectDrawn("settings_menu_power");
    controller->closeAllMenus();
    app().common_settings.display_mode = 1;
    renderFor(0.1f);

    auto* demo = dynamic_cast<DemoMenu*>(open(MenuType::Demo));
    ASSERT_NE(demo, nullptr);
    expectDrawn("demo_menu");
    click(demo->widgets().hardwareButton);
    renderFor(0.6f);
    ASSERT_NE(dynamic_cast<PickerViewMenu*>(controller->topMenu()), nullptr);
    expectDrawn("demo_hardware_picker");
}

TEST_F(SettingsMenusDrawingTest, AScreenshotIsOnePngOfTheSceneWithoutTheMenus)
{
    renderFrame();
    const fwtest::FramebufferReader plain = frame;

    auto* menu = dynamic_cast<SettingsMenu*>(open(MenuType::Settings));
    ASSERT_NE(menu, nullptr);
    const Rect box = menu->getBoundingBox();
    const fwtest::FramebufferReader withMenu = frame;
    const uint16_t shots = app().usageCounters.value(UsageCounters::Screenshot);
    click(menu->widgets().screenshotButton);
    renderFor(0.3f);
    EXPECT_TRUE(pngs().empty() || pngs().size() == 1u);
    renderFor(0.4f);

    const std::string name = ScreenshotSequence::fileName(localTimeOf(now));
    ASSERT_EQ(pngs(), std::vector<std::string>{name}) << "one PNG, no temporary";
    EXPECT_EQ(app().usageCounters.value(UsageCounters::Screenshot), shots + 1);
    Image image;
    ASSERT_TRUE(image.initWithImageFile(folder + name));
    ASSERT_EQ(image.getWidth(), 960);
    ASSERT_EQ(image.getHeight(), 640);
    // Where the menu stands the picture shows the scene as it was before the
    // menu opened, neither the menu nor the dimmed backdrop.
    EXPECT_LT(fwtest::differingShare(plain, image, box), 0.02);
    EXPECT_GT(fwtest::differingShare(withMenu, image, box), 0.2);
    // Menus and bar are back, and nothing to tell.
    expectMenusBack(menu);
    EXPECT_TRUE(menutest::alertsIn(scene).empty());

    // Within the same second: dropped, the first kept as it was.
    const std::string first = menutest::readFile(folder + name);
    app().graticule = 0;
    click(menu->widgets().screenshotButton);
    renderFor(0.7f);
    EXPECT_EQ(pngs(), std::vector<std::string>{name});
    EXPECT_EQ(menutest::readFile(folder + name), first);
    EXPECT_TRUE(menutest::alertsIn(scene).empty()) << "the first stands for it";

    // A second later: a second file.
    now += 1000;
    click(menu->widgets().screenshotButton);
    renderFor(0.7f);
    EXPECT_EQ(pngs().size(), 2u);

    // The menu closing while the sequence runs takes nothing with it.
    now += 1000;
    click(menu->widgets().screenshotButton);
    controller->closeAllMenus();
    renderFor(0.7f);
    EXPECT_EQ(pngs().size(), 3u);
    EXPECT_EQ(controller->menuBar()->expandedPercent(), 100.0f);
}

// A screenshot is on the disk under its name: the picture is synced under
// its temporary name, then named, and then the data folder is synced. A
// power cut cannot be made in a test: the order of the calls is seen at
// the system's sync.
TEST_F(SettingsMenusDrawingTest, AScreenshotIsOnTheDiskUnderItsName)
{
    auto* menu = dynamic_cast<SettingsMenu*>(open(MenuType::Settings));
    ASSERT_NE(menu, nullptr);
    const std::string name = ScreenshotSequence::fileName(localTimeOf(now));
    std::vector<std::string> calls;
    {
        testsupport::FileSyncs syncs([&](const std::string& synced) {
            if (synced + "/" == folder)
                calls.push_back(std::string("the folder, the picture ") +
                                (pngs() == std::vector<std::string>{name} ? "named" : "unnamed"));
            else if (synced.rfind(folder + "." + name, 0) == 0)
                calls.push_back("the picture");
            return 0;
        });
        click(menu->widgets().screenshotButton);
        renderFor(0.7f);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"the picture", "the folder, the picture named"}));
    EXPECT_EQ(pngs(), std::vector<std::string>{name});
}

// The data folder full: the picture cannot be written, and the user is told
// so instead of seeing the menus come back as if it had been.
TEST_F(SettingsMenusDrawingTest, AScreenshotOnAFullDiskSaysSoAndLeavesNothing)
{
    auto* menu = dynamic_cast<SettingsMenu*>(open(MenuType::Settings));
    ASSERT_NE(menu, nullptr);
    {
        menutest::FullFolder full(folder);
        if (!full.full())
            GTEST_SKIP() << "a full disk cannot be made here (" << full.why() << ")";
        expectScreenshotRefused(menu, localizedString("SETTINGS_SCREENSHOT_DISK_FULL_ALERT_MSG"));
    }
    expectScreenshotWrittenAgain(menu);
}

// A data folder that cannot be written, a disk that fails to keep the
// picture, each said in the system's words, and a data folder that another
// running program holds, where nothing is written.
TEST_F(SettingsMenusDrawingTest, AScreenshotThatCannotBeWrittenOrKeptSaysWhy)
{
    auto* menu = dynamic_cast<SettingsMenu*>(open(MenuType::Settings));
    ASSERT_NE(menu, nullptr);
    struct Case {
        const char* what;
        std::function<std::shared_ptr<void>()> hold;
        std::string message;
    };
    const std::string picture = folder + ".";
    const Case cases[] = {
        {"a read-only data folder", [&] { return std::make_shared<menutest::ReadOnlyFolder>(folder); },
         formatString(localizedString("SETTINGS_SCREENSHOT_NOT_WRITABLE_ALERT_MSG").c_str(), std::strerror(EACCES))},
        {"a disk failing the picture's sync",
         [&] {
             return std::make_shared<testsupport::FileSyncs>(
                 [picture](const std::string& path) { return path.rfind(picture, 0) == 0 ? EIO : 0; });
         },
         formatString(localizedString("SETTINGS_SCREENSHOT_ERROR_ALERT_MSG").c_str(), std::strerror(EIO))},
        {"a data folder that another running program holds",
         [&] { return std::make_shared<menutest::DataFolderOfAnotherProgram>(folder); },
         formatString(localizedString("SETTINGS_SCREENSHOT_ERROR_ALERT_MSG").c_str(),
                      formatString(localizedString("DATA_FOLDER_HELD_ELSEWHERE_REASON").c_str(), folder.c_str()).c_str())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            const std::shared_ptr<void> held = c.hold();
            expectScreenshotRefused(menu, c.message);
        }
        expectScreenshotWrittenAgain(menu);
    }
}
