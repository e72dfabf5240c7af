// The settings and demo menus drawn in a real window over the main scene,
// and the settings menu's screenshot read back from the data folder: one
// PNG of the scene without the menus or the bar's dimming, no temporary
// left, and a second screenshot within the same second dropped rather
// than written over the first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "DemoMenu.h"
#include "FileMenuSupport.h"
#include "FileStamp.h"
#include "FileSyncs.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "MenuDrawing.h"
#include "MenuFixture.h"
#include "PickerViewMenu.h"
#include "RetryLock.h"
#include "SceneFixture.h"
#include "ScreenshotSequence.h"
#include "SettingsMenu.h"
#include "SpectrumMenuFixture.h"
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

    std::string folder;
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
    // Menus and bar are back.
    EXPECT_EQ(controller->topMenu(), menu);
    EXPECT_EQ(menu->getOpacity(), 255);
    EXPECT_EQ(controller->backdrop()->getOpacity(), MenuController::kBackdropOpacity);
    EXPECT_EQ(controller->menuBar()->expandedPercent(), 100.0f);

    // Within the same second: dropped, the first kept as it was.
    const std::string first = menutest::readFile(folder + name);
    app().graticule = 0;
    click(menu->widgets().screenshotButton);
    renderFor(0.7f);
    EXPECT_EQ(pngs(), std::vector<std::string>{name});
    EXPECT_EQ(menutest::readFile(folder + name), first);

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
