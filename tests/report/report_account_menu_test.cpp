// The account form: its titles and refusals as rules, and the form itself
// in the main scene on the headless view: text entry, the network picker
// and Generate Report.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "AccessPointText.h"
#include "AccountMenu.h"
#include "AlertViewLayer.h"
#include "AppState.h"
#include "LabelInputMenu.h"
#include "Localization.h"
#include "MainScene.h"
#include "MenuController.h"
#include "PickerViewMenu.h"
#include "SpectrumMeasureMenu.h"
#include "ReportFixture.h"
#include "SceneFixture.h"
#include "TextFit.h"
#include "Utf8Text.h"

using namespace cocos2d;

namespace {

TEST(AccountMenuRules, ButtonTitles)
{
    // An empty value yields one space, not an empty title.
    EXPECT_EQ(AccountMenu::fieldTitle(""), " ");
    EXPECT_EQ(AccountMenu::fieldTitle("abcdefghijklmnopq"), "abcdefghijklmnopq"); // 17
    // At 18 characters the title keeps the first 7 and the last 7 around the ellipsis, 17
    // characters in all.
    EXPECT_EQ(AccountMenu::fieldTitle("abcdefghijklmnopqr"), "abcdefg...lmnopqr"); // 18
    // The limit counts characters, not bytes: these 17 kanji are 51 bytes and are still shown
    // whole.
    EXPECT_EQ(AccountMenu::fieldTitle("東京都渋谷区神宮前一丁目二番三号館"), "東京都渋谷区神宮前一丁目二番三号館"); // 17
    // 26 bytes of Japanese and ASCII: cut between characters only.
    const std::string kana = "あいうえおかきくab"; // 8 × 3 + 2
    ASSERT_EQ(kana.size(), 26u);
    // Each end gets 11 bytes at most, met by whole characters only: the front takes three kana (9
    // bytes) because a fourth would split one, and the back takes three kana plus ab, exactly 11.
    EXPECT_EQ(AccountMenu::accessPointTitle(kana), "あいう...かきくab");
    EXPECT_EQ(AccountMenu::accessPointTitle(std::string(25, 'x')), std::string(25, 'x'));
    // This title counts bytes: 25 pass unchanged, and 26 keep 11 at each end around the ellipsis.
    EXPECT_EQ(AccountMenu::accessPointTitle(std::string(26, 'x')), std::string(11, 'x') + "..." + std::string(11, 'x'));

    // A 44-byte picker row keeps its BSSID readable.
    AccessPoint ap;
    const std::string ssid = "abcdefghijklmnopqrstuvwx"; // 24
    ap.ssidLength = 24;
    std::memcpy(ap.ssid, ssid.data(), 24);
    ap.bssid[0] = 0x02;
    ap.bssid[5] = 0x2a;
    const std::string row = ssid + " [02:00:00:00:00:2a]";
    ASSERT_EQ(row.size(), 44u);
    // The bracketed BSSID stays whole and only the SSID is cut, to its first four and last three
    // characters, giving a 30-byte row.
    EXPECT_EQ(AccountMenu::pickerRowTitle(ap), "abcd...vwx [02:00:00:00:00:2a]");
    ap.ssidLength = 0;
    // With no SSID the row uses the hidden-network text and cuts it the same four-and-three way.
    EXPECT_EQ(AccountMenu::pickerRowTitle(ap), "(hid...rk) [02:00:00:00:00:2a]"); // "(hidden network)"

    // Slash, backslash and DEL are refused, while accented letters pass.
    EXPECT_FALSE(AccountMenu::nameAccepted("a/b"));
    EXPECT_FALSE(AccountMenu::nameAccepted("a\\b"));
    EXPECT_FALSE(AccountMenu::nameAccepted("a\x7f"));
    EXPECT_TRUE(AccountMenu::nameAccepted("Café Zoë"));
}

TEST(AccountMenuRules, GenerateRefusesInOrderThenStartsRequestsOrWaits)
{
    // A baseline that starts the report; each case edits only the fields under test, so the
    // expected refusal shows which check comes first.
    AccountMenu::GenerateInputs ok;
    ok.accessoryConnected = true;
    ok.choiceMade = true;
    ok.displayedBand = 0;
    ok.found = true;
    ok.inBand = true;
    ok.graded = true;
    using D = AccountMenu::GenerateDecision;
    struct Case {
        const char* what;
        AccountMenu::GenerateInputs in;
        D::Kind kind;
        std::string message;
    };
    // Copies the baseline before the edit, so ok stays unchanged for every later case.
    auto with = [&ok](auto change) {
        AccountMenu::GenerateInputs in = ok;
        change(in);
        return in;
    };
    using In = AccountMenu::GenerateInputs;
    // Refusals come in check order: hardware, choice, band, presence, then the network's band,
    // where a shown 6 GHz band gets the 2.4 GHz message like band 0. Ungraded data at 100 sweeps,
    // or with no sweep period set, goes straight to a request; 40 sweeps at 0.5 s means a wait.
    const Case cases[] = {
        {"demo hardware", with([](In& in) { in.accessoryConnected = false, in.demoInternalHardware = true; }),
         D::Refuse, "ACCOUNT_MENU_INTERNAL_HDWR_ALERT_MSG"},
        {"no choice", with([](In& in) { in.choiceMade = false; }), D::Refuse, "ACCOUNT_MENU_NO_SSID_ALERT_MSG"},
        {"sub-1 GHz", with([](In& in) { in.displayedBand = 2; }), D::Refuse, "ACCOUNT_MENU_WRONG_BAND_ALERT_MSG"},
        {"gone", with([](In& in) { in.found = false; }), D::Refuse, "ACCOUNT_MENU_SSID_ABSENT_ALERT_MSG"},
        {"5 GHz shown", with([](In& in) { in.inBand = false, in.displayedBand = 1; }), D::Refuse,
         "ACCOUNT_MENU_SSID_BAND_WRONG_5GHZ_ALERT_MSG"},
        {"2.4 GHz shown", with([](In& in) { in.inBand = false; }), D::Refuse,
         "ACCOUNT_MENU_SSID_BAND_WRONG_2_4GHZ_ALERT_MSG"},
        {"6 GHz shown", with([](In& in) { in.inBand = false, in.displayedBand = 3; }), D::Refuse,
         "ACCOUNT_MENU_SSID_BAND_WRONG_2_4GHZ_ALERT_MSG"},
        {"graded", ok, D::Start, ""},
        {"100 sweeps", with([](In& in) { in.graded = false, in.sweeps = 100, in.sweepPeriod = 0.5f; }), D::Request,
         ""},
        {"no period", with([](In& in) { in.graded = false, in.sweeps = 10; }), D::Request, ""},
        {"40 sweeps", with([](In& in) { in.graded = false, in.sweeps = 40, in.sweepPeriod = 0.5f; }), D::Wait,
         "ACCOUNT_MENU_WAIT_FOR_UTILIZATION_ALERT_MSG"},
        // Demo data with an accessory connected is fine.
        {"connected", with([](In& in) { in.demoInternalHardware = true; }), D::Start, ""},
    };
    // Kind and message key must both match; cases that start or request expect an empty key.
    for (const Case& c : cases) {
        const D d = AccountMenu::decideGenerate(c.in);
        EXPECT_EQ(d.kind, c.kind) << c.what;
        EXPECT_EQ(d.messageKey, c.message) << c.what;
    }
    // 30 s is the 60 sweeps still needed to reach 100, at 0.5 s each.
    EXPECT_EQ(AccountMenu::decideGenerate(cases[10].in).waitSeconds, 30);
    // 99 sweeps leave one to go: 1 × 0.3 s.
    In slow = with([](In& in) { in.graded = false, in.sweeps = 99, in.sweepPeriod = 0.3f; });
    EXPECT_EQ(AccountMenu::decideGenerate(slow).waitSeconds, 1); // 0.3 s rounds up
}

class AccountMenuTest : public scenetest::SceneFixture {
protected:
    // The accessory is connected and three networks are added before the scene starts: two on band
    // 0, one of them with an empty SSID, and one on band 1; the picker tests count and index by
    // these.
    void SetUp() override
    {
        SceneFixture::SetUp();
        state = AppState::getInstance();
        state->accessoryConnected = true;
        add(1, 0, "office");
        add(2, 1, "fivegig");
        add(3, 0, "");
        scene = startMainScene();
        form = AccountMenu::create();
        ASSERT_NE(form, nullptr);
        // The form is pushed as a menu, and the step gives its opening 0.6 s of scene time before
        // each test runs.
        MenuController::getInstance()->pushMenu(form, Rect(400, 0, 100, 75));
        step(0.6f);
    }
    void TearDown() override
    {
        // Menus close first, then every part of the shared singleton state the tests change is put
        // back to its defaults for the next test.
        MenuController::getInstance()->closeAllMenus();
        {
            // The access point list is guarded by its mutex, also while it is cleared.
            std::lock_guard<std::mutex> lock(state->accessPointMutex);
            state->accessPoints.clear();
        }
        state->reportAccessPoint = ReportAccessPoint();
        state->accountInfo = AccountInfo();
        SceneFixture::TearDown();
    }
    void add(uint8_t id, int band, const std::string& ssid)
    {
        auto ap = std::make_unique<AccessPoint>();
        ap->bssid[0] = 0x02;
        ap->bssid[5] = id;
        ap->band = band;
        // Only band 0 gets channel 6; any other band gets 36.
        ap->primaryChannel = band == 0 ? 6 : 36;
        ap->width = 20;
        ap->ssidLength = static_cast<uint8_t>(ssid.size());
        std::memcpy(ap->ssid, ssid.data(), ssid.size());
        // Only the push into the shared list is locked; the record is built unlocked because no
        // other thread sees it yet.
        std::lock_guard<std::mutex> lock(state->accessPointMutex);
        state->accessPoints.push_back(std::move(ap));
    }
    std::vector<AlertViewLayer*> alerts() const { return reporttest::alertsOn(scene); }

    AppState* state = nullptr;
    MainScene* scene = nullptr;
    AccountMenu* form = nullptr;
};

TEST_F(AccountMenuTest, TheMeasurementMenusSiteEvaluationRowOpensTheForm)
{
    MenuController* controller = MenuController::getInstance();
    // Starting from no menus makes the measurement menu the first and the form the second, as the
    // count of 2 later checks.
    controller->closeAllMenus();
    {
        std::lock_guard<std::mutex> lock(state->sweepMutex);
        // The hardware flag changes under the sweep mutex; with SSID support at index 1 and the
        // scan on, the menu has a site evaluation button.
        state->hardwareInfo.supportSsid[1] = true;
    }
    state->spectrum_settings.ssidScanOn = 1;
    controller->openMenu(MenuType::SpectrumMeasure, Rect(400, 0, 100, 75));
    step(0.6f);
    auto* menu = dynamic_cast<SpectrumMeasureMenu*>(controller->topMenu());
    ASSERT_NE(menu, nullptr);
    ui::Button* button = menu->widgets().siteEvaluationButton;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTitleText(), localizedString("SPECTRUM_MEASURE_SITE_EVAL_BUTTON"));
    // Read before the press: opening the form must add exactly one settings change.
    const uint16_t changes = state->usageCounters.value(UsageCounters::SettingsChange);
    menu->onSiteEvaluationButton();
    EXPECT_NE(dynamic_cast<AccountMenu*>(controller->topMenu()), nullptr);
    EXPECT_EQ(controller->menus().size(), 2u);
    EXPECT_EQ(state->usageCounters.value(UsageCounters::SettingsChange), changes + 1);
}

TEST_F(AccountMenuTest, EachTextEntryOpensCentredTwentyPointsBelowTheTopOfTheWindow)
{
    const struct {
        ui::Button* button;
        const char* title;
    } fields[] = {{form->nameButton(), "ACCOUNT_MENU_NAME_LABEL_INPUT_TITLE"},
                  {form->addressButton(), "ACCOUNT_MENU_ADDRESS_LABEL_INPUT_TITLE"}};
    for (const auto& field : fields) {
        SCOPED_TRACE(field.title);
        const Size size = field.button->getContentSize();
        // Clicks the button's centre in world coordinates, as a user would, rather than calling
        // the edit method.
        clickAt(field.button->convertToWorldSpace(Vec2(size.width / 2, size.height / 2)));
        step(0.6f);
        auto* entry = dynamic_cast<LabelInputMenu*>(MenuController::getInstance()->topMenu());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->titleLabel()->getString(), localizedString(field.title));
        // The whole entry inside the 960 x 640 window, its title readable.
        const Vec2 bottomLeft = entry->convertToWorldSpace(Vec2::ZERO);
        const Vec2 topRight = entry->convertToWorldSpace(Vec2(entry->getContentSize()));
        // The top edge sits 20 points below the 640-point window top, and the centre is at x 480,
        // half of 960.
        EXPECT_FLOAT_EQ(topRight.y, 640.0f - 20.0f);
        EXPECT_FLOAT_EQ((bottomLeft.x + topRight.x) / 2, 480.0f);
        EXPECT_GE(bottomLeft.x, 0.0f);
        EXPECT_LE(topRight.x, 960.0f);
        EXPECT_GT(bottomLeft.y, 0.0f);
        // Closes the entry without an edit, so the next field opens from the form again.
        MenuController::getInstance()->popMenu(false);
        step(0.6f);
    }
}

TEST_F(AccountMenuTest, NameEntryRefusesSlashAndAcceptsAccents)
{
    // The stored name seeds the entry; closing with a slash in the text keeps Old and raises one
    // invalid-character alert.
    state->accountInfo.name = "Old";
    form->editName();
    auto* entry = dynamic_cast<LabelInputMenu*>(MenuController::getInstance()->topMenu());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "Old");
    entry->editBox()->setText("A/B");
    MenuController::getInstance()->popMenu(false);
    step(0.6f);
    EXPECT_EQ(state->accountInfo.name, "Old");
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->getTitle(), localizedString("ACCOUNT_MENU_INVALID_CHARACTER_ALERT_TITLE"));

    form->editName();
    entry = dynamic_cast<LabelInputMenu*>(MenuController::getInstance()->topMenu());
    ASSERT_NE(entry, nullptr);
    entry->editBox()->setText("Crêperie Zoë du Marché");
    MenuController::getInstance()->popMenu(false);
    step(0.6f);
    EXPECT_EQ(state->accountInfo.name, "Crêperie Zoë du Marché");
    // The 22-character name is stored whole, and the button shows 7 characters on each side of the
    // ellipsis.
    EXPECT_EQ(form->nameButton()->getTitleText(), "Crêperi... Marché");

    form->editAddress();
    entry = dynamic_cast<LabelInputMenu*>(MenuController::getInstance()->topMenu());
    ASSERT_NE(entry, nullptr);
    entry->editBox()->setText("1/2 Main St");
    MenuController::getInstance()->popMenu(false);
    step(0.6f);
    // The address keeps its slash: only the name is checked for it.
    EXPECT_EQ(state->accountInfo.address, "1/2 Main St");
}

TEST_F(AccountMenuTest, PickerOffersTheDisplayedBandAndStoresTheChoice)
{
    // Before any choice the button shows the select prompt.
    EXPECT_EQ(form->accessPointButton()->getTitleText(), localizedString("ACCOUNT_MENU_SELECT_ACCESS_POINT"));
    form->pickAccessPoint();
    auto* picker = dynamic_cast<PickerViewMenu*>(MenuController::getInstance()->topMenu());
    ASSERT_NE(picker, nullptr);
    step(0.1f);
    // Only the two band-0 networks are offered; the band-1 one is left out.
    ASSERT_EQ(form->accessPoints().size(), 2u); // the 5 GHz network is not offered
    EXPECT_EQ(form->titleForRow(0, 0), "office [02:00:00:00:00:01]");
    // An index beyond the list gives UNKNOWN instead of failing.
    EXPECT_EQ(form->titleForRow(0, 5), "UNKNOWN");
    EXPECT_EQ(picker->currentRows(), std::vector<unsigned>{0}); // nothing chosen yet: the first network
    // Row 1 is the hidden network whose BSSID ends in 3, so once it is stored with ssidLength 0
    // the button shows the hidden-SSID text.
    picker->selectRows({1});
    step(0.6f); // the wheel turns
    // The choice is stored when the picker closes.
    MenuController::getInstance()->popMenu(false);
    step(0.6f);
    EXPECT_EQ(state->reportAccessPoint.bssid[5], 3);
    EXPECT_EQ(state->reportAccessPoint.ssidLength, 0);
    EXPECT_EQ(form->accessPointButton()->getTitleText(), localizedString("ACCOUNT_MENU_HIDDEN_SSID"));

    // The wheel opens at the chosen network.
    form->pickAccessPoint();
    picker = dynamic_cast<PickerViewMenu*>(MenuController::getInstance()->topMenu());
    ASSERT_NE(picker, nullptr);
    step(0.1f);
    EXPECT_EQ(picker->currentRows(), std::vector<unsigned>{1});
    MenuController::getInstance()->popMenu(false);
    step(0.6f);

    // A chosen network that left the list shows the stored SSID.
    state->reportAccessPoint.bssid[5] = 9;
    state->reportAccessPoint.ssidLength = 4;
    std::memcpy(state->reportAccessPoint.ssid, "gone", 4);
    form->setNeedsRefresh();
    step(0.1f);
    EXPECT_EQ(form->accessPointButton()->getTitleText(), "gone");

    // On the sub-1-GHz band there is nothing to pick.
    state->spectrum_settings.band = 2;
    // Calling numberOfComponents rebuilds the offered list for the new band, and that list is then
    // empty.
    form->numberOfComponents();
    EXPECT_TRUE(form->accessPoints().empty());
}

// The network picker opened from the form's button: a row is shown whole
// where its wheel has room for it (drawn a little smaller at most), and
// otherwise keeps as much of the SSID as the row holds (whole characters)
// before the whole BSSID, never less than the fixed cut.
TEST_F(AccountMenuTest, PickerRowsAreCutOnlyAsFarAsTheirWheelNeeds)
{
    struct Case {
        uint8_t id;
        const char* ssid;
        bool whole;
    };
    // The ids do not follow insertion order, so rows are later found by BSSID, not by position.
    const Case cases[] = {
        {10, "illicit-lilt", true},                                      // 32 bytes of narrow letters
        {11, "Harbor-Office", true},                                     // a little wider than the row
        {13, "Harbor-Office-Building-North", false},
        {12, "\xe4\xbc\x9a\xe8\xad\xb0\xe5\xae\xa4\xe3\x81\xae\xe7\x84\xa1\xe7\xb7\x9a"
             "\xe3\x83\x8d\xe3\x83\x83\xe3\x83\x88", false}, // 会議室の無線ネット
    };
    for (const Case& c : cases)
        add(c.id, 0, c.ssid);
    const Size size = form->accessPointButton()->getContentSize();
    clickAt(form->accessPointButton()->convertToWorldSpace(Vec2(size.width / 2, size.height / 2)));
    step(0.6f);
    auto* picker = dynamic_cast<PickerViewMenu*>(MenuController::getInstance()->topMenu());
    ASSERT_NE(picker, nullptr);
    ui::ListView* wheel = picker->wheel(0);
    ASSERT_NE(wheel, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ssid);
        const uint8_t bssid[6] = {0x02, 0, 0, 0, 0, c.id};
        // The row is looked up by BSSID because the form keeps the networks in its own order.
        const int row = form->accessPointIndex(bssid);
        ASSERT_GE(row, 0);
        ui::Widget* item = wheel->getItem(row);
        ASSERT_NE(item, nullptr);
        auto* text = dynamic_cast<ui::Text*>(item->getChildren().at(0));
        ASSERT_NE(text, nullptr);
        const auto* label = dynamic_cast<const Label*>(text->getVirtualRenderer());
        ASSERT_NE(label, nullptr);
        const AccessPoint& ap = form->accessPoints()[row];
        const std::string whole = c.ssid + std::string(" ") + bssidText(ap.bssid);
        const std::string shown = text->getString();
        // Whole or cut, the label may shrink only down to kSmallestRowScale and must fit its
        // item's width.
        EXPECT_GE(label->getTextLayout().getScale(), PickerViewMenu::kSmallestRowScale) << shown;
        EXPECT_LE(fwtest::drawnWidth(label), item->getContentSize().width) << shown;
        if (c.whole) {
            EXPECT_EQ(shown, whole);
        } else {
            ASSERT_GT(shown.size(), 20u);
            // The last 20 bytes are a space, the bracket and the final 18 bytes of the whole text,
            // so the BSSID is never cut.
            EXPECT_EQ(shown.substr(shown.size() - 20), " [" + whole.substr(whole.size() - 18)) << shown;
            EXPECT_NE(shown.find("..."), std::string::npos) << shown;
            // Cutting only between whole characters keeps the Japanese name valid UTF-8.
            EXPECT_TRUE(isValidUtf8(shown)) << shown;
            // The row must keep more than the fixed cut, because the wheel's width has room for
            // more of the SSID.
            EXPECT_GT(shown.size(), AccountMenu::pickerRowTitle(ap).size())
                << shown << " keeps no more than the fixed cut " << AccountMenu::pickerRowTitle(ap);
        }
    }
}

TEST_F(AccountMenuTest, GenerateWaitsForTheGradeThenRaisesTheRequest)
{
    // Chooses office on band 0 and stores 40 sweeps at 0.5 s: 60 more are needed, so the wait
    // alert should name 30 seconds.
    state->reportAccessPoint.bssid[0] = 0x02;
    state->reportAccessPoint.bssid[5] = 1;
    state->hardwareInfo.sweepPeriod[HardwareInfo::bandIndex(0)] = 0.5f;
    const float levels[1] = {-90.0f};
    for (int i = 0; i < 40; ++i)
        state->sweepStore2_4GHz.append(levels, 1, 1000 + i);
    form->generateReport();
    step(0.1f);
    ASSERT_EQ(alerts().size(), 1u);
    AlertViewLayer* wait = alerts()[0];
    EXPECT_NE(wait->getMessage().find("30"), std::string::npos) << wait->getMessage();
    EXPECT_FALSE(state->reportRequested.load());
    // The report is requested only when the Wait button dismisses the alert.
    wait->dismissWithButton(0); // Wait
    EXPECT_TRUE(state->reportRequested.load());

    // With 100 sweeps the request goes up at once.
    state->reportRequested = false;
    // Bringing the store to 100 sweeps lets Generate raise the request without a new alert.
    for (int i = 40; i < 100; ++i)
        state->sweepStore2_4GHz.append(levels, 1, 1000 + i);
    step(0.6f);
    // Counting alerts after the step means any still left from the wait case do not break the
    // comparison.
    const std::size_t before = alerts().size();
    form->generateReport();
    step(0.1f);
    EXPECT_EQ(alerts().size(), before);
    EXPECT_TRUE(state->reportRequested.load());
}

} // namespace
