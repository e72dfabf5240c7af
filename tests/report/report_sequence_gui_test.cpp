// The report sequence in the real main scene, in a real window on a stepped
// clock: from Generate Report (or the confirm alert's Yes) through the
// screenshot to the preview, and the preview's Save, Email and Cancel by
// scripted touches.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AccountMenu.h"
#include "AlertViewLayer.h"
#include "AppConstants.h"
#include "AppState.h"
#include "DataFolders.h"
#include "FileSyncs.h"
#include "Localization.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "SiteEvaluationPreview.h"
#include "SpectrumMeasureMenu.h"
#include "WindowFixture.h"
#include "ReportFixture.h"
#include "SceneFixture.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;

namespace {

constexpr int64_t kNow = 1'700'000'000'000;
constexpr float kFrame = 1.0f / 60.0f;

class ReportSequenceTest : public fwtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        FileUtils::getInstance()->setSearchPaths({"res/desktop/sd", "res", ""});
        scenetest::resetAppState(kNow);
        state = AppState::getInstance();
        state->hardwareInfo.support_2p4GHz = state->hardwareInfo.support_5GHz = true;
        state->hardwareInfo.supportSsid[1] = true;
        state->spectrum_settings.ssidScanOn = 1;
        state->spectrum_settings.band = 0;
        state->accessoryConnected = true; // a live report
        state->accountInfo = {"ACME", "1 Main St"};
        addNetwork(6, true);
        std::memcpy(state->reportAccessPoint.bssid, bssid, 6);
        std::memcpy(state->reportAccessPoint.ssid, "office", 6);
        state->reportAccessPoint.ssidLength = 6;
        screenshot = dataFolderPath() + AppConstants::kTemporaryImageName;
    }
    void TearDown() override
    {
        MenuController::getInstance()->closeAllMenus();
        state->accessoryConnected = false;
        {
            std::lock_guard<std::mutex> lock(state->accessPointMutex);
            state->accessPoints.clear();
            state->reportAccessPoint = ReportAccessPoint();
        }
        state->accountInfo = AccountInfo();
        WindowFixture::TearDown();
    }

    void addNetwork(uint16_t channel, bool graded)
    {
        auto ap = std::make_unique<AccessPoint>();
        ap->band = 0;
        ap->primaryChannel = channel;
        ap->width = 20;
        std::memcpy(ap->bssid, bssid, 6);
        ap->ssidLength = 6;
        std::memcpy(ap->ssid, "office", 6);
        ap->rssi = -55.0f;
        ap->grade = 91.0f;
        ap->graded = graded;
        ap->lastSeen = kNow;
        std::lock_guard<std::mutex> lock(state->accessPointMutex);
        state->accessPoints.push_back(std::move(ap));
    }

    void start()
    {
        scene = MainScene::create();
        scene->setClock([] { return kNow; });
        director->runWithScene(scene);
        frames(3);
    }
    void frames(int n, float dt = kFrame)
    {
        for (int i = 0; i < n; ++i)
            renderFrame(dt);
    }
    void seconds(float s) { frames(static_cast<int>(s / kFrame + 0.5f)); }
    void mouse(GLView::MouseEventType type, const Vec2& at)
    {
        view->handleMouseEvent(type, at.x, view->getFrameSize().height - at.y);
    }
    void click(const Vec2& at)
    {
        mouse(GLView::MouseEventType::PRESS, at);
        mouse(GLView::MouseEventType::RELEASE, at);
        frames(1);
    }
    static Vec2 centreOf(Node* node)
    {
        const Rect box = node->getBoundingBox();
        return node->getParent()->convertToWorldSpace(Vec2(box.getMidX(), box.getMidY()));
    }
    static bool exists(const std::string& path) { return FileUtils::getInstance()->isFileExist(path); }
    std::vector<AlertViewLayer*> alerts() const { return reporttest::alertsOn(scene); }
    // The preview of a sequence started now, built and drawn.
    SiteEvaluationPreview* openPreview()
    {
        scene->startSiteEvaluationReport();
        seconds(2.2f);
        SiteEvaluationPreview* preview = scene->siteEvaluationPreview();
        EXPECT_NE(preview, nullptr);
        return preview;
    }

    AppState* state = nullptr;
    MainScene* scene = nullptr;
    const uint8_t bssid[6] = {0x02, 0, 0, 0, 0, 0x2a};
    std::string screenshot;
};

TEST_F(ReportSequenceTest, GenerateOnAGradedNetworkCapturesTheGraphsAndOpensThePreview)
{
    start();
    // The measurement menu's Site Evaluation row opens the form over it.
    MenuController* controller = MenuController::getInstance();
    controller->openMenu(MenuType::SpectrumMeasure, Rect(400, 0, 100, 75));
    seconds(0.6f);
    auto* measure = dynamic_cast<SpectrumMeasureMenu*>(controller->topMenu());
    ASSERT_NE(measure, nullptr);
    ASSERT_NE(measure->widgets().siteEvaluationButton, nullptr);
    click(centreOf(measure->widgets().siteEvaluationButton));
    seconds(0.6f);
    auto* form = dynamic_cast<AccountMenu*>(controller->topMenu());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->accessPointButton()->getTitleText(), "office");
    click(centreOf(form->generateButton()));

    // The form and the bar are gone from the picture at once.
    EXPECT_EQ(form->getOpacity(), 0);
    ASSERT_NE(controller->menuBar(), nullptr);
    EXPECT_EQ(controller->menuBar()->expandedPercent(), 0.0f);
    seconds(1.1f);
    EXPECT_TRUE(exists(screenshot));
    EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);
    seconds(1.0f);
    SiteEvaluationPreview* preview = scene->siteEvaluationPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getParent(), scene);
    EXPECT_EQ(preview->getLocalZOrder(), 98);
    EXPECT_EQ(preview->report().ssid, "office");
    EXPECT_EQ(preview->report().gradeReady, 1);
    EXPECT_EQ(preview->report().filePath.rfind(dataFolderPath() + "ACME_office_2p4GHz_", 0), 0u);
    // Menus and bar are back.
    EXPECT_EQ(form->getOpacity(), 255);
    EXPECT_EQ(controller->menuBar()->expandedPercent(), 100.0f);
}

TEST_F(ReportSequenceTest, ConfirmAlertYesRunsTheSameSequence)
{
    start();
    state->reportRequested = true;
    frames(2);
    AlertViewLayer* confirm = scene->sceneAlert(MainScene::ReportConfirmAlert);
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(state->reportRequested.load());
    confirm->dismissWithButton(0); // Yes
    seconds(1.1f);
    EXPECT_TRUE(exists(screenshot));
    seconds(1.0f);
    ASSERT_NE(scene->siteEvaluationPreview(), nullptr);
    EXPECT_EQ(scene->siteEvaluationPreview()->getLocalZOrder(), 98);
}

TEST_F(ReportSequenceTest, SaveByTouchWritesTheReportAndClosesThePreview)
{
    start();
    SiteEvaluationPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->saveButton(), nullptr);
    const std::string path = preview->report().filePath;
    const std::string name = preview->report().displayFileName;
    click(centreOf(preview->saveButton()));

    EXPECT_TRUE(exists(path));
    EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);
    EXPECT_FALSE(exists(screenshot));
    const auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->getTitle(), localizedString("SITE_EVALUATION_SUCCESS_ALERT_TITLE"));
    EXPECT_NE(shown[0]->getMessage().find(name), std::string::npos);
    for (Node* child : scene->getChildren())
        EXPECT_EQ(dynamic_cast<SiteEvaluationPreview*>(child), nullptr);
    frames(3); // the preview goes with the autorelease pool, after its touch
}

// "Report Saved" only once the report is on the disk: the PDF is synced
// under its temporary name, renamed, and the data folder synced before
// the alert. A folder that cannot be synced (a failing disk) makes it a
// report not saved: no file is left under its name and the preview stays
// open, where Save writes it again. A power cut cannot be made in a test:
// the order of the calls is seen at the system's sync.
TEST_F(ReportSequenceTest, ASaveIsToldSavedOnlyOnceTheReportIsOnTheDisk)
{
    start();
    SiteEvaluationPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    const std::string path = preview->report().filePath;
    const std::string folder = dataFolderPath();
    for (const int error : {EIO, 0}) {
        SCOPED_TRACE(error ? "a failing disk" : "synced");
        std::vector<std::string> calls;
        {
            testsupport::FileSyncs syncs([&](const std::string& synced) {
                if (synced + "/" == folder) {
                    calls.push_back(std::string("the folder, the report ") + (exists(path) ? "named" : "unnamed") +
                                    ", alerts: " + std::to_string(alerts().size()));
                    return error;
                }
                if (synced.rfind(folder + ".report-", 0) == 0)
                    calls.push_back("the temporary");
                return 0;
            });
            click(centreOf(preview->saveButton()));
        }
        EXPECT_EQ(calls, (std::vector<std::string>{"the temporary", "the folder, the report named, alerts: 0"}));
        const auto shown = alerts();
        ASSERT_EQ(shown.size(), 1u);
        if (error) {
            EXPECT_EQ(shown[0]->getTitle(), localizedString("SITE_EVALUATION_FAIL_ALERT_TITLE"));
            EXPECT_FALSE(exists(path));
            EXPECT_EQ(scene->siteEvaluationPreview(), preview);
            shown[0]->dismissWithButton(0);
            seconds(0.6f);
        } else {
            EXPECT_EQ(shown[0]->getTitle(), localizedString("SITE_EVALUATION_SUCCESS_ALERT_TITLE"));
            EXPECT_TRUE(exists(path));
            EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);
        }
    }
    frames(3); // the preview goes with the autorelease pool, after its touch
}

TEST_F(ReportSequenceTest, CancelClosesWithoutWriting)
{
    start();
    SiteEvaluationPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    const std::string path = preview->report().filePath;
    FileUtils::getInstance()->removeFile(path); // an earlier test's, in the same second
    click(centreOf(preview->cancelButton()));
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(screenshot));
    EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);
    EXPECT_TRUE(alerts().empty());
    frames(2);
}

TEST_F(ReportSequenceTest, EmailWritesTheReportAndStaysOpenWithTheEmailAlert)
{
    start();
    SiteEvaluationPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->emailButton()->isEnabled());
    // The disabled button takes no touch.
    click(centreOf(preview->emailButton()));
    EXPECT_TRUE(alerts().empty());

    preview->email();
    frames(1);
    EXPECT_TRUE(exists(preview->report().filePath));
    EXPECT_EQ(scene->siteEvaluationPreview(), preview);
    EXPECT_TRUE(exists(screenshot));
    const auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->getTitle(), localizedString("EMAIL_FAIL_ALERT_TITLE"));
}

// Closing the program (the window, or a termination signal, which takes the
// same path: the loop ends and the director ends the scene) while the
// preview is open, or while the sequence has the screenshot but has not yet
// opened the preview, removes the screenshot with it.
class ReportClosingTest : public ReportSequenceTest, public ::testing::WithParamInterface<float> {};

TEST_P(ReportClosingTest, ClosingTheProgramTakesTheScreenshotAlong)
{
    const float closeAfter = GetParam();
    start();
    scene->startSiteEvaluationReport();
    seconds(closeAfter);
    ASSERT_TRUE(exists(screenshot));
    ASSERT_EQ(scene->siteEvaluationPreview() != nullptr, closeAfter > 2.0f);
    // Closing waits for a connected accessory to go.
    state->accessoryConnected = false;
    director->end();
    EXPECT_FALSE(exists(screenshot));
}

INSTANTIATE_TEST_SUITE_P(PreviewOpenOrAboutToOpen, ReportClosingTest, ::testing::Values(2.2f, 1.5f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return info.param > 2.0f ? std::string("PreviewOpen") : std::string("PreviewAboutToOpen");
                         });

TEST_F(ReportSequenceTest, ASaveThatFailsKeepsThePreviewOpen)
{
    start();
    SiteEvaluationPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    FileUtils::getInstance()->removeFile(screenshot); // the page cannot be made
    FileUtils::getInstance()->removeFile(preview->report().filePath);
    preview->save();
    frames(1);
    EXPECT_FALSE(exists(preview->report().filePath));
    EXPECT_EQ(scene->siteEvaluationPreview(), preview);
    const auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->getTitle(), localizedString("SITE_EVALUATION_FAIL_ALERT_TITLE"));
}

TEST_F(ReportSequenceTest, TouchesOutsideThePanelReachNothingBelow)
{
    start();
    int below = 0;
    auto* spy = EventListenerTouchOneByOne::create();
    spy->onTouchBegan = [&below](Touch*, Event*) {
        ++below;
        return true;
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(spy, 1);
    SiteEvaluationPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    click(Vec2(5, 5));        // outside the panel
    click(Vec2(480, 300));    // on the page
    EXPECT_EQ(below, 0);
    EXPECT_EQ(scene->siteEvaluationPreview(), preview);
    director->getEventDispatcher()->removeEventListener(spy);
}

TEST_F(ReportSequenceTest, AResizeRebuildsThePreviewForTheNewWindow)
{
    start();
    SiteEvaluationPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    const float widthBefore = preview->page()->getContentSize().width;
    // As a window resize does it: the design size follows the frame.
    view->setFrameSize(800, 640);
    view->setDesignResolutionSize(800, 640, ResolutionPolicy::NO_BORDER);
    frames(3);
    EXPECT_FALSE(preview->needsRedraw());
    const Size visible = director->getVisibleSize();
    EXPECT_FLOAT_EQ(preview->panel()->getContentSize().width, visible.width - 40);
    EXPECT_NE(preview->page()->getContentSize().width, widthBefore);
    EXPECT_FLOAT_EQ(preview->page()->getContentSize().width, preview->scrollView()->getContentSize().width - 80);
}

TEST_F(ReportSequenceTest, WithoutItsFontThePageIsEmptyButForTheFrame)
{
    SiteEvaluationPreview* preview = SiteEvaluationPreview::create();
    ASSERT_NE(preview, nullptr);
    preview->setReport(reporttest::sampleReport());
    Node* page = Node::create();
    FileUtils::getInstance()->setSearchPaths({"res"}); // the fonts are not under it
    preview->drawPreview(page, 1.0);
    EXPECT_EQ(page->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<DrawNode*>(page->getChildren().at(0)), nullptr);

    FileUtils::getInstance()->setSearchPaths({"res/desktop/sd", "res", ""});
    Node* full = Node::create();
    preview->drawPreview(full, 1.0);
    EXPECT_GT(full->getChildrenCount(), 10u);
}

TEST(ReportPreviewLayout, PageInASixHundredPointScrollView)
{
    const Size page = SiteEvaluationPreview::pageSize(600, 3);
    EXPECT_FLOAT_EQ(page.width, 520.0f);
    EXPECT_NEAR(page.height, 672.94f, 0.005f);
    EXPECT_NEAR(page.width / 612.0f, 0.8497f, 0.0001f);
}

} // namespace
