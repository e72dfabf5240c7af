// Keys go where the focus is: the Up and Down keys step the waterfall's
// duration only while nothing is open over the main scene: a menu, an
// alert, a text entry, the connection's dimmed layer or the report's page
// has the keys to itself. A text entry has the keyboard as soon as it
// opens, what comes up over it keeps typed text from it, and an alert over
// it answered leaves it the keyboard.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "AccountMenu.h"
#include "AlertViewLayer.h"
#include "AppState.h"
#include "BarFixture.h"
#include "CaptureSaver.h"
#include "ConnectionPopoverLayer.h"
#include "FileMenuSupport.h"
#include "DataLogPickerViewMenu.h"
#include "FailingWrites.h"
#include "HistoryMenu.h"
#include "HistoryStore.h"
#include "LabelInputMenu.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "MenuFixture.h"
#include "SettingsMenu.h"
#include "TestScratch.h"

using namespace cocos2d;

namespace {

class KeysFocusTest;

struct Opened {
    const char* name;
    // Opens it over the waterfall as a user would.
    std::function<void(KeysFocusTest&)> open;
    // The waterfall's duration after Down, Down, Up (ms; it starts at 5 min).
    int64_t duration;
    // Anything it shows that the keys must reach, after them.
    std::function<std::string(KeysFocusTest&)> shows;
};

void PrintTo(const Opened& opened, std::ostream* out)
{
    *out << opened.name;
}

class KeysFocusTest : public menutest::BarFixture, public ::testing::WithParamInterface<Opened> {
public:
    void key(EventKeyboard::KeyCode code)
    {
        director->getOpenGLView()->handleKeyEvent(code, true);
        director->getOpenGLView()->handleKeyEvent(code, false);
    }
    void openCursorsMenu()
    {
        menutest::tap(bar()->cursorsButton());
        run(0.6f);
    }
    LabelInputMenu* entry() const { return dynamic_cast<LabelInputMenu*>(controller->topMenu()); }
    using BarFixture::alerts;
    using BarFixture::bar;
    using BarFixture::run;
    using BarFixture::step;
    using BarFixture::controller;
    using BarFixture::director;
    using BarFixture::scene;
};

std::string nothing(KeysFocusTest&)
{
    return "";
}

// Something the scene opens over the graphs, and whether it is there. It
// is opened through a function, not a pointer to a member: GCC 12 with
// UndefinedBehaviorSanitizer checks the wrong register for the object of a
// call through a pointer to a non-virtual member and reports a bad type.
Opened overTheGraphs(const char* name, std::function<void(MainScene*)> open, std::function<bool(MainScene*)> isShown)
{
    return {name,
            [open](KeysFocusTest& t) {
                open(t.scene);
                t.run(0.6f);
            },
            5 * 60 * 1000, [isShown](KeysFocusTest& t) { return std::string(isShown(t.scene) ? "shown" : "gone"); }};
}

const Opened kOpened[] = {
    {"Nothing", [](KeysFocusTest&) {}, 10 * 60 * 1000, nothing},
    {"Menu", [](KeysFocusTest& t) { t.openCursorsMenu(); }, 5 * 60 * 1000,
     [](KeysFocusTest& t) { return std::to_string(t.controller->menus().size()) + " menu"; }},
    {"Alert",
     [](KeysFocusTest& t) {
         AppState::getInstance()->accessoryConnected = true;
         t.step(1.0f / 60.0f);
         menutest::tap(t.bar()->statusButton());
         t.run(0.6f);
     },
     5 * 60 * 1000, [](KeysFocusTest& t) { return std::to_string(t.alerts().size()) + " alert"; }},
    {"TextEntry",
     [](KeysFocusTest& t) {
         t.openCursorsMenu();
         LabelInputMenu::pushFromTopEdge(nullptr, "", "Name", "");
         t.run(0.6f);
         menutest::tap(t.entry()->editBox());
         for (char c : std::string("ab"))
             t.director->getOpenGLView()->handleCharInput(static_cast<unsigned>(c));
         t.key(EventKeyboard::KeyCode::KEY_BACKSPACE);
         EXPECT_EQ(std::string(t.entry()->editBox()->getText()), "a") << "the entry hears its keys";
     },
     5 * 60 * 1000, [](KeysFocusTest& t) { return std::string(t.entry()->editBox()->getText()) + " typed"; }},
    // The dimmed layer shown while an accessory connects: nothing beneath
    // it can be operated.
    {"ConnectionPopover",
     [](KeysFocusTest& t) {
         AppState::getInstance()->connecting = true;
         t.run(0.6f);
     },
     5 * 60 * 1000,
     [](KeysFocusTest& t) { return std::string(t.scene->connectionPopover()->isRunning() ? "shown" : "gone"); }},
    // Either table, or the report's page, over the graphs.
    overTheGraphs(
        "AccessPointTable", [](MainScene* s) { s->openSSIDTable(); },
        [](MainScene* s) { return s->ssidTable() != nullptr; }),
    overTheGraphs(
        "UtilizationTable", [](MainScene* s) { s->openSSIDUtilizationTable(); },
        [](MainScene* s) { return s->utilizationTable() != nullptr; }),
    overTheGraphs(
        "ReportPreview", [](MainScene* s) { s->openSiteEvaluationPreview(); },
        [](MainScene* s) { return s->siteEvaluationPreview() != nullptr; }),
};

} // namespace

TEST_P(KeysFocusTest, UpAndDownStepTheWaterfallOnlyWithNothingOpen)
{
    AppState* state = AppState::getInstance();
    state->spectrum_settings.paneLayout = 1;
    run(0.2f);
    const Opened& opened = GetParam();
    opened.open(*this);
    const std::string shown = opened.shows(*this);
    for (auto code : {EventKeyboard::KeyCode::KEY_DOWN_ARROW, EventKeyboard::KeyCode::KEY_DOWN_ARROW,
                      EventKeyboard::KeyCode::KEY_UP_ARROW})
        key(code);
    run(0.2f);
    EXPECT_EQ(state->waterfallSpan.load(), opened.duration);
    EXPECT_EQ(opened.shows(*this), shown);
}

INSTANTIATE_TEST_SUITE_P(Open, KeysFocusTest, ::testing::ValuesIn(kOpened),
                         [](const ::testing::TestParamInfo<Opened>& info) { return std::string(info.param.name); });

namespace {

// The text entries a user opens, through the bar, the menus and the form
// as a user does.
class TextEntryTest : public menutest::BarFixture {
public:
    void type(const std::string& text)
    {
        for (char c : text)
            director->getOpenGLView()->handleCharInput(static_cast<unsigned>(c));
    }
    void backSpace()
    {
        director->getOpenGLView()->handleKeyEvent(EventKeyboard::KeyCode::KEY_BACKSPACE, true);
        director->getOpenGLView()->handleKeyEvent(EventKeyboard::KeyCode::KEY_BACKSPACE, false);
    }
    // The menu on top after a tap on `button` and the fade.
    template <class Menu>
    Menu* tapFor(Node* button)
    {
        if (!button)
            return nullptr;
        menutest::tap(button);
        run(0.6f);
        return dynamic_cast<Menu*>(controller->topMenu());
    }
    // History's Save: the replay bar slid in, its capture button, then Save.
    LabelInputMenu* openSaveEntry()
    {
        bar()->showReplayBar(false);
        step(1.0f / 60.0f);
        auto* history = tapFor<HistoryMenu>(bar()->switchButton());
        return history ? tapFor<LabelInputMenu>(history->saveButton()) : nullptr;
    }
    // The site-evaluation form's name.
    LabelInputMenu* openAccountNameEntry()
    {
        scene->openSiteEvaluationForm();
        run(0.6f);
        auto* form = dynamic_cast<AccountMenu*>(controller->topMenu());
        return form ? tapFor<LabelInputMenu>(form->nameButton()) : nullptr;
    }
    // Settings, Manage Files, a data log under the band, Rename.
    LabelInputMenu* openRenameEntry()
    {
        menutest::writeFile(menutest::freshDataFolder() + "old.csv", "old");
        auto* settings = tapFor<SettingsMenu>(bar()->settingsButton());
        if (!settings)
            return nullptr;
        menutest::scrollIntoView(settings->widgets().manageFilesButton);
        auto* manager = tapFor<DataLogPickerViewMenu>(settings->widgets().manageFilesButton);
        return manager ? tapFor<LabelInputMenu>(manager->renameButton()) : nullptr;
    }
    using BarFixture::alerts;
    using BarFixture::run;
    using BarFixture::scene;
};

struct Entry {
    const char* name;
    LabelInputMenu* (TextEntryTest::*open)();
    const char* shown; // the text the entry opens with
};

void PrintTo(const Entry& entry, std::ostream* out)
{
    *out << entry.name;
}

class EntryOpening : public TextEntryTest, public ::testing::WithParamInterface<Entry> {};

const Entry kEntries[] = {
    {"HistorySave", &TextEntryTest::openSaveEntry, ""},
    {"AccountName", &TextEntryTest::openAccountNameEntry, ""},
    {"Rename", &TextEntryTest::openRenameEntry, "old.csv"},
};

} // namespace

// Typing right after an entry opened, without a click into it, fills it.
TEST_P(EntryOpening, TakesTheKeyboard)
{
    LabelInputMenu* entry = (this->*GetParam().open)();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->editBox()->isEditing());
    type("xyz");
    backSpace();
    EXPECT_EQ(entry->text(), std::string(GetParam().shown) + "xy");
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryOpening, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<Entry>& info) { return std::string(info.param.name); });

namespace {

class EnterConfirmsTheEntry;

// A text entry and what its owner made of the text it read as the entry
// closed.
struct Confirmed {
    const char* name;
    LabelInputMenu* (TextEntryTest::*open)();
    std::function<std::string(EnterConfirmsTheEntry&)> taken;
    const char* expected; // "ab" typed
};

struct EnterKey {
    const char* name;
    EventKeyboard::KeyCode code;
};

void PrintTo(const Confirmed& confirmed, std::ostream* out)
{
    *out << confirmed.name;
}

void PrintTo(const EnterKey& key, std::ostream* out)
{
    *out << key.name;
}

class EnterConfirmsTheEntry : public TextEntryTest,
                              public ::testing::WithParamInterface<std::tuple<Confirmed, EnterKey>> {
protected:
    void SetUp() override
    {
        TextEntryTest::SetUp();
        folder = menutest::freshDataFolder();
        // A live history for History -> Save to copy.
        HistoryStore::createAppStores();
        HistoryStore* live = AppState::getInstance()->liveHistory;
        ASSERT_TRUE(live->create(testsupport::testFolder("history") + "/live.db"));
        const std::vector<float> sweep(256, -60.0f);
        live->recordSpectrum(sweep.data(), 256, 0);
    }
    void TearDown() override
    {
        CaptureSaver::getInstance()->wait();
        AppState::getInstance()->liveHistory->close();
        AppState::getInstance()->accountInfo = {};
        TextEntryTest::TearDown();
    }

public:
    // The data folder's names but the live database's TEMP folder.
    std::string savedFiles()
    {
        CaptureSaver::getInstance()->wait();
        run(2.0f / 60.0f);
        std::string names;
        for (const std::string& name : menutest::folderNames(folder))
            if (name != "TEMP")
                names += (names.empty() ? "" : " ") + name;
        return names;
    }
    std::string folder;
};

const Confirmed kConfirmed[] = {
    {"HistorySave", &TextEntryTest::openSaveEntry, [](EnterConfirmsTheEntry& t) { return t.savedFiles(); },
     "ab.db"},
    {"AccountName", &TextEntryTest::openAccountNameEntry,
     [](EnterConfirmsTheEntry&) { return AppState::getInstance()->accountInfo.name; }, "ab"},
    // The rename is asked for: Yes renames the file.
    {"Rename", &TextEntryTest::openRenameEntry,
     [](EnterConfirmsTheEntry& t) {
         if (t.alerts().size() != 1)
             return std::string("no question");
         menutest::tap(menutest::alertButton(t.alerts()[0], 0));
         t.run(0.6f);
         return t.savedFiles();
     },
     "old.csvab"},
};

const EnterKey kEnterKeys[] = {
    {"Return", EventKeyboard::KeyCode::KEY_RETURN},
    {"KeypadEnter", EventKeyboard::KeyCode::KEY_KP_ENTER},
};

} // namespace

// "ab", Enter, "cd": Enter closes the entry as a click beside it does and
// its owner takes "ab"; what is typed after it is not taken for the entry,
// which is gone rather than left open without the keyboard.
TEST_P(EnterConfirmsTheEntry, TheOwnerTakesWhatWasTypedBeforeEnter)
{
    const auto& [entryCase, enter] = GetParam();
    LabelInputMenu* entry = (this->*entryCase.open)();
    ASSERT_NE(entry, nullptr);
    type("ab");
    director->getOpenGLView()->handleKeyEvent(enter.code, true);
    director->getOpenGLView()->handleKeyEvent(enter.code, false);
    type("cd");
    run(0.6f);
    for (MenuLayer* menu : controller->menus())
        EXPECT_EQ(dynamic_cast<LabelInputMenu*>(menu), nullptr) << "the entry stayed open";
    EXPECT_EQ(entryCase.taken(*this), entryCase.expected);
}

INSTANTIATE_TEST_SUITE_P(Entries, EnterConfirmsTheEntry,
                         ::testing::Combine(::testing::ValuesIn(kConfirmed), ::testing::ValuesIn(kEnterKeys)),
                         [](const ::testing::TestParamInfo<std::tuple<Confirmed, EnterKey>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

namespace {

class TypedTextUnderACover;

// What comes up by itself over a text entry while the user types: an
// alert, or the dimmed layer of an accessory that connects.
struct Cover {
    const char* name;
    std::function<void(TypedTextUnderACover&)> raise;
    std::function<bool(TypedTextUnderACover&)> shown;
};

void PrintTo(const Cover& cover, std::ostream* out)
{
    *out << cover.name;
}

class TypedTextUnderACover : public TextEntryTest, public ::testing::WithParamInterface<Cover> {};

const Cover kCovers[] = {
    {"Alert",
     [](TypedTextUnderACover& t) {
         t.scene->showDeviceOpenFailure("LIBUSB_ERROR_BUSY (Resource busy)", false);
         t.run(0.6f);
     },
     [](TypedTextUnderACover& t) { return t.alerts().size() == 1; }},
    {"ConnectionPopover",
     [](TypedTextUnderACover& t) {
         AppState::getInstance()->connecting = true;
         t.run(0.6f);
     },
     [](TypedTextUnderACover& t) { return t.scene->connectionPopover()->isRunning(); }},
};

} // namespace

TEST_P(TypedTextUnderACover, NeitherTextNorBackSpaceReachTheEntryBeneath)
{
    LabelInputMenu* entry = openSaveEntry();
    ASSERT_NE(entry, nullptr);
    menutest::tap(entry->editBox());
    type("abc");
    ASSERT_EQ(std::string(entry->editBox()->getText()), "abc") << "the entry hears the typing";

    GetParam().raise(*this);
    ASSERT_TRUE(GetParam().shown(*this));
    type("XY");
    backSpace();
    run(0.1f);
    EXPECT_EQ(std::string(entry->editBox()->getText()), "abc");
}

INSTANTIATE_TEST_SUITE_P(Covers, TypedTextUnderACover, ::testing::ValuesIn(kCovers),
                         [](const ::testing::TestParamInfo<Cover>& info) { return std::string(info.param.name); });

namespace {

class AnsweredOverAnEntry;

// An alert that comes up by itself over a text entry: the accessory
// suggestion five minutes after the start, or "Recording stopped" when a
// write of the live capture database fails.
struct Arrival {
    const char* name;
    std::function<void(AnsweredOverAnEntry&)> raise;
};

void PrintTo(const Arrival& arrival, std::ostream* out)
{
    *out << arrival.name;
}

class AnsweredOverAnEntry : public TextEntryTest, public ::testing::WithParamInterface<Arrival> {
protected:
    void TearDown() override
    {
        if (HistoryStore* live = AppState::getInstance()->liveHistory) {
            live->setWriteReport(nullptr);
            live->close();
        }
        TextEntryTest::TearDown();
    }

public:
    using BarFixture::now;
    using BarFixture::step;
};

const Arrival kArrivals[] = {
    {"AccessorySuggestion",
     [](AnsweredOverAnEntry& t) {
         t.now += MainScene::kBuyAlertDelayMs;
         t.run(0.6f);
     }},
    {"RecordingStopped",
     [](AnsweredOverAnEntry& t) {
         HistoryStore::createAppStores();
         HistoryStore* live = AppState::getInstance()->liveHistory;
         ASSERT_TRUE(live->create(testsupport::testFolder("history") + "/live.db"));
         live->setWriteReport(MainScene::reportRecording);
         {
             FailingWrites fullDisk(ENOSPC);
             const std::vector<float> sweep(256, -60.0f);
             testing::internal::CaptureStderr();
             live->recordSpectrum(sweep.data(), 256, 0);
             live->awaitWrites();
             testing::internal::GetCapturedStderr();
         }
         t.run(0.6f);
     }},
};

} // namespace

// The alert's own OK is no click outside the entry: once it is answered,
// typing goes on into the entry, the caret showing. A click beside the box
// still ends the typing.
TEST_P(AnsweredOverAnEntry, TheEntryTypesOnAndAClickBesideItStillEndsTyping)
{
    LabelInputMenu* entry = openSaveEntry();
    ASSERT_NE(entry, nullptr);
    type("ab");
    GetParam().raise(*this);
    ASSERT_EQ(alerts().size(), 1u) << "no alert came up";
    menutest::tap(menutest::alertButton(alerts()[0], 0));
    run(0.6f);
    ASSERT_TRUE(alerts().empty());
    EXPECT_TRUE(entry->editBox()->isEditing()) << "the entry lost the keyboard, and the caret with it";
    type("cd");
    backSpace();
    EXPECT_EQ(entry->text(), "abc");

    menutest::tap(entry->titleLabel());
    run(0.1f);
    EXPECT_EQ(controller->topMenu(), entry);
    EXPECT_FALSE(entry->editBox()->isEditing());
    type("x");
    EXPECT_EQ(entry->text(), "abc");
}

INSTANTIATE_TEST_SUITE_P(Alerts, AnsweredOverAnEntry, ::testing::ValuesIn(kArrivals),
                         [](const ::testing::TestParamInfo<Arrival>& info) { return std::string(info.param.name); });
