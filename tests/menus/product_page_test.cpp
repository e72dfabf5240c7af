// The Website buttons of the alerts that suggest an accessory (the
// buy-hardware alert of the demo, the spectrum menu's scanning alerts) in
// the running main scene: offered only when the "ProductPage" setting holds
// an address, which they hand to the desktop's opener; when the opener
// cannot be started, an alert says so.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "AlertViewLayer.h"
#include "AppState.h"
#include "BarFixture.h"
#include "FileMenuSupport.h"
#include "Localization.h"
#include "MainScene.h"
#include "MenuController.h"
#include "MenuFixture.h"
#include "MenuType.h"
#include "PathOverride.h"
#include "ProductPage.h"
#include "RetryLock.h"
#include "SpectrumMenu.h"
#include "TestScratch.h"

using namespace cocos2d;
using menutest::alertButton;
using menutest::tap;

namespace {

class ProgramApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return false; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class ProductPageTest : public menutest::BarFixture {
protected:
    void SetUp() override
    {
        BarFixture::SetUp();
        bin = testsupport::testFolder("menus") + "/bin";
        std::filesystem::create_directories(bin);
        opened = bin + "/opened.txt";
    }
    void TearDown() override
    {
        UserDefault::getInstance()->deleteValueForKey(ProductPage::kSettingKey);
        BarFixture::TearDown();
    }
    void setPage(const std::string& address)
    {
        UserDefault::getInstance()->setStringForKey(ProductPage::kSettingKey, address);
    }
    // An opener on PATH that writes down the address it was given, and a
    // line end after it (shell built-ins only: PATH holds nothing else).
    void installOpener()
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << opened << "'\n";
        script.close();
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    }
    // What the opener was given, waiting a while for its whole line.
    std::string openedAddress()
    {
        std::string text;
        for (int i = 0; i < 500 && (text.empty() || text.back() != '\n'); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            text = menutest::readFile(opened);
        }
        return text.empty() ? text : text.substr(0, text.size() - 1);
    }
    // The buy-hardware alert, five minutes into the demo.
    AlertViewLayer* buyAlert()
    {
        wait(MainScene::kBuyAlertDelayMs);
        run(0.6f);
        return scene->sceneAlert(MainScene::BuyHardwareAlert);
    }

    ProgramApplication application;
    std::string bin;
    std::string opened;
};

} // namespace

TEST_F(ProductPageTest, WithoutTheSettingTheBuyAlertOffersNoWebsite)
{
    AlertViewLayer* alert = buyAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getMessage(), localizedString("MAIN_SCENE_BUY_HDWR_ALERT_MSG_NO_WEBSITE"));
    EXPECT_NE(alertButton(alert, 0), nullptr);
    EXPECT_EQ(alertButton(alert, 1), nullptr) << "no Website button";
}

TEST_F(ProductPageTest, TheBuyAlertsWebsiteButtonOpensTheSetPage)
{
    installOpener();
    testsupport::PathOverride path(bin);
    setPage("  https://shop.example/accessories \n");
    AlertViewLayer* alert = buyAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getMessage(), localizedString("MAIN_SCENE_BUY_HDWR_ALERT_MSG"));
    ASSERT_NE(alertButton(alert, 1), nullptr);
    EXPECT_EQ(alertButton(alert, 1)->getTitleText(), localizedString("ALERTVIEW_WEBSITE"));
    tap(alertButton(alert, 1));
    run(0.6f);
    EXPECT_EQ(openedAddress(), "https://shop.example/accessories");
    EXPECT_TRUE(alerts().empty());
}

TEST_F(ProductPageTest, AWebsiteThatCannotBeOpenedIsToldInTheWindow)
{
    testsupport::PathOverride path(bin); // no opener in it
    setPage("https://shop.example/accessories");
    AlertViewLayer* alert = buyAlert();
    ASSERT_NE(alert, nullptr);
    tap(alertButton(alert, 1));
    run(0.6f);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->getTitle(), localizedString("PRODUCT_PAGE_OPEN_FAILED_ALERT_TITLE"));
    EXPECT_NE(alerts()[0]->getMessage().find("https://shop.example/accessories"), std::string::npos);
}

// The channel-utilization alert, for an accessory that cannot scan after
// all (the menu was built for one that could): the same rule, the same
// page.
TEST_F(ProductPageTest, TheScanningAlertsOfferTheSetPageOnly)
{
    installOpener();
    testsupport::PathOverride path(bin);
    for (bool set : {false, true}) {
        SCOPED_TRACE(set ? "set" : "not set");
        if (set)
            setPage("https://shop.example/scanning");
        AppState* state = AppState::getInstance();
        state->spectrum_settings.ssidScanOn = 1;
        {
            RetryLock lock(state->sweepMutex);
            state->hardwareInfo.supportSsid[1] = true;
        }
        controller->openMenu(MenuType::Spectrum, Rect(440, 0, 80, 75));
        run(0.6f);
        auto* menu = dynamic_cast<SpectrumMenu*>(controller->topMenu());
        ASSERT_NE(menu, nullptr);
        {
            RetryLock lock(state->sweepMutex);
            state->hardwareInfo.supportSsid[1] = false;
        }
        menutest::scrollIntoView(menu->widgets().utilizationButton);
        tap(menu->widgets().utilizationButton);
        run(0.6f);
        ASSERT_EQ(alerts().size(), 1u);
        AlertViewLayer* alert = alerts()[0];
        EXPECT_EQ(alert->getMessage(), localizedString(set ? "SPECTRUM_MENU_SSID_UTILIZATION_ALERT_MSG"
                                                           : "SPECTRUM_MENU_SSID_UTILIZATION_ALERT_MSG_NO_WEBSITE"));
        ASSERT_EQ(alertButton(alert, 1) != nullptr, set);
        tap(alertButton(alert, set ? 1 : 0));
        run(0.6f);
        controller->closeAllMenus();
        scene->closeSSIDUtilizationTable();
        run(0.1f);
    }
    EXPECT_EQ(openedAddress(), "https://shop.example/scanning");
}
