// End to end: the program brought up as it starts (application object, demo
// replay, worker threads, main scene) in a fresh data folder. Once the demo
// lists a network of the shown band, a user's taps and typing through the
// window's input entries open the measurement menu and the site-evaluation
// form, fill in name and address, pick the network and generate the report;
// the wait alert's Wait and, once the network is graded, the scene's
// confirmation's Yes lead to the preview, whose Save writes the PDF. The
// PDF must pass qpdf's check.
//
// With TREVALO_TEST_SCREENSHOT_DIR set, the form, the picker's wheel, the
// preview and the PDF are saved there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "AccountMenu.h"
#include "AlertViewLayer.h"
#include "AppConstants.h"
#include "AppDelegate.h"
#include "AppState.h"
#include "CoreTestSupport.h"
#include "DataFolders.h"
#include "LabelInputMenu.h"
#include "Localization.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "PickerViewMenu.h"
#include "ReportFixture.h"
#include "RetryLock.h"
#include "SiteEvaluationFill.h"
#include "SiteEvaluationPreview.h"
#include "SpectrumMeasureMenu.h"
#include "Utf8Text.h"
#include "cocos2d.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;

namespace {

using Clock = std::chrono::steady_clock;
// How long the demo may take to list a network of the shown band.
constexpr auto kListBudget = std::chrono::seconds(30);
// From Generate Report to the open preview, grading included.
constexpr auto kPreviewBudget = std::chrono::seconds(60);
constexpr uint8_t kDemoModelWithNetworks = 2;

class ReportProgramTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (Director* director = Director::getInstance())
            director->end();
    }

    // Frames at the program's own pace for `seconds` of wall time.
    void run(float seconds)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (Clock::now() < until) {
            Director::getInstance()->mainLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    // Runs frames until `done` holds or `budget` has passed; whether it held.
    bool runUntil(const std::function<bool()>& done, Clock::duration budget)
    {
        for (const auto until = Clock::now() + budget; Clock::now() < until;) {
            if (done())
                return true;
            run(0.1f);
        }
        return done();
    }
    // A tap on the middle of `node`, as the window reports a click.
    void tap(Node* node)
    {
        ASSERT_NE(node, nullptr);
        const Rect box = node->getBoundingBox();
        const Vec2 at = node->getParent()->convertToWorldSpace(Vec2(box.getMidX(), box.getMidY()));
        GLView* view = Director::getInstance()->getOpenGLView();
        const float y = view->getFrameSize().height - at.y;
        view->handleMouseEvent(GLView::MouseEventType::PRESS, at.x, y);
        view->handleMouseEvent(GLView::MouseEventType::RELEASE, at.x, y);
        run(0.6f); // menus slide and fade
    }
    // A tap outside every menu: the top one closes.
    void tapBeside()
    {
        GLView* view = Director::getInstance()->getOpenGLView();
        view->handleMouseEvent(GLView::MouseEventType::PRESS, 5, 5);
        view->handleMouseEvent(GLView::MouseEventType::RELEASE, 5, 5);
        run(0.6f);
    }
    // Opens the text entry of `button`, types `text` into it and closes it.
    void enter(Node* button, const std::string& text)
    {
        tap(button);
        auto* entry = dynamic_cast<LabelInputMenu*>(MenuController::getInstance()->topMenu());
        ASSERT_NE(entry, nullptr) << "no text entry";
        tap(entry->editBox());
        GLView* view = Director::getInstance()->getOpenGLView();
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        for (std::size_t i = 0; i < text.size();) {
            uint32_t codePoint = 0;
            const std::size_t length = utf8CharacterLength(bytes + i, text.size() - i, &codePoint);
            ASSERT_GT(length, 0u);
            view->handleCharInput(codePoint);
            i += length;
        }
        run(0.1f);
        tapBeside();
    }
    // The button of `alert` that reports `index`.
    static ui::Button* alertButton(Node* node, int index)
    {
        for (Node* child : node->getChildren()) {
            if (auto* button = dynamic_cast<ui::Button*>(child); button && button->getTag() == index)
                return button;
            if (ui::Button* inner = alertButton(child, index))
                return inner;
        }
        return nullptr;
    }
    void screenshot(const std::string& name)
    {
        const char* folder = std::getenv("TREVALO_TEST_SCREENSHOT_DIR");
        if (!folder || !*folder)
            return;
        utils::captureScreen(nullptr, std::string(folder) + "/" + name + ".png");
        Director::getInstance()->setNeedsRedraw();
        run(0.2f);
    }
    bool networkListed() const
    {
        AppState* state = AppState::getInstance();
        const int32_t band = state->spectrum_settings.band;
        RetryLock lock(state->accessPointMutex);
        for (const auto& ap : state->accessPoints)
            if (ap && accessPointInDisplayedBand(ap->band, band))
                return true;
        return false;
    }
};

TEST_F(ReportProgramTest, ADemoNetworkIsReportedByTapsAndItsPdfPassesTheCheck)
{
    startFromEmptyStore();
    AppDelegate app;
    app.initGLContextAttrs();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // The demo model whose recordings hold networks, chosen before the
    // first frame lets the demo start.
    AppState::getInstance()->demo.demoModel = kDemoModelWithNetworks;
    const std::string folder = dataFolderPath();
    std::filesystem::remove(folder + AppConstants::kTemporaryImageName);
    ASSERT_TRUE(runUntil([this] { return networkListed(); }, kListBudget))
        << "the demo listed no network of the shown band";
    auto* scene = dynamic_cast<MainScene*>(Director::getInstance()->getRunningScene());
    ASSERT_NE(scene, nullptr);

    MenuController* controller = MenuController::getInstance();
    ASSERT_NE(controller->menuBar(), nullptr);
    tap(controller->menuBar()->measureButton());
    auto* measure = dynamic_cast<SpectrumMeasureMenu*>(controller->topMenu());
    ASSERT_NE(measure, nullptr) << "the measurement menu did not open";
    ASSERT_NE(measure->widgets().siteEvaluationButton, nullptr) << "no Site Evaluation row while scanning";
    tap(measure->widgets().siteEvaluationButton);
    auto* form = dynamic_cast<AccountMenu*>(controller->topMenu());
    ASSERT_NE(form, nullptr) << "the form did not open";
    // The customer's name and address, typed into the text entry.
    const std::string name = "ACME 東京";
    const std::string address = "千代田区 1-1";
    enter(form->nameButton(), name);
    enter(form->addressButton(), address);
    ASSERT_EQ(controller->topMenu(), form);
    EXPECT_EQ(AppState::getInstance()->accountInfo.name, name);
    EXPECT_EQ(AppState::getInstance()->accountInfo.address, address);
    screenshot("report_form");

    // The wheel opens at its first network (nothing chosen yet); a tap
    // beside it closes it with that network chosen.
    tap(form->accessPointButton());
    auto* picker = dynamic_cast<PickerViewMenu*>(controller->topMenu());
    ASSERT_NE(picker, nullptr) << "the network picker did not open";
    ASSERT_GT(form->accessPoints().size(), 0u);
    screenshot("report_form_wheel");
    tapBeside();
    ASSERT_EQ(controller->topMenu(), form);
    EXPECT_EQ(form->accessPointIndex(AppState::getInstance()->reportAccessPoint.bssid), 0);

    tap(form->generateButton());
    // Not yet graded (the usual case this early): Wait, then Yes when the
    // scene asks; graded already: at once.
    const std::string waitTitle = localizedString("ACCOUNT_MENU_WAIT_FOR_UTILIZATION_ALERT_TITLE");
    const std::string confirmTitle = localizedString("MAIN_SCENE_SITE_EVAL_CONFIRM_ALERT_TITLE");
    const bool opened = runUntil(
        [&] {
            for (AlertViewLayer* alert : reporttest::alertsOn(scene)) {
                if (alert->getTitle() == waitTitle || alert->getTitle() == confirmTitle) {
                    tap(alertButton(alert, 0));
                    return false;
                }
                ADD_FAILURE() << "unexpected alert: " << alert->getTitle() << ": " << alert->getMessage();
                return true;
            }
            return scene->siteEvaluationPreview() != nullptr;
        },
        kPreviewBudget);
    ASSERT_TRUE(opened) << "no preview";
    SiteEvaluationPreview* preview = scene->siteEvaluationPreview();
    ASSERT_NE(preview, nullptr);
    run(0.5f);
    screenshot("report_preview");
    const std::string path = preview->report().filePath;
    EXPECT_EQ(std::filesystem::path(path).parent_path().string() + "/", folder);
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind(name + "_", 0), 0u) << path;
    EXPECT_TRUE(std::filesystem::exists(folder + AppConstants::kTemporaryImageName));

    tap(preview->saveButton());
    EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);
    const auto alerts = reporttest::alertsOn(scene);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->getTitle(), localizedString("SITE_EVALUATION_SUCCESS_ALERT_TITLE"));
    tap(alertButton(alerts[0], 0));
    EXPECT_TRUE(reporttest::alertsOn(scene).empty());
    EXPECT_FALSE(std::filesystem::exists(folder + AppConstants::kTemporaryImageName));

    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const reporttest::CommandResult check = reporttest::runCommand("qpdf --check " + reporttest::shellQuoted(path));
    EXPECT_EQ(check.status, 0) << check.output;
    if (const char* folderForShots = std::getenv("TREVALO_TEST_SCREENSHOT_DIR"); folderForShots && *folderForShots)
        std::filesystem::copy_file(path, std::string(folderForShots) + "/report.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
}

} // namespace
