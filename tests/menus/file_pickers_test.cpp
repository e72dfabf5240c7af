// The capture-file picker and the data-log file manager over a menu of
// their own, on the headless view with a real data folder: what they list,
// what Select and Cancel report, and deleting and renaming by taps on their
// buttons and on the alerts' buttons.
#include <gtest/gtest.h>

#include <filesystem>

#include "AlertViewLayer.h"
#include "DataLogPickerViewMenu.h"
#include "FileMenuSupport.h"
#include "FilePickerViewMenu.h"
#include "LabelInputMenu.h"
#include "Localization.h"
#include "MenuController.h"
#include "MenuFixture.h"
#include "TestMenus.h"

namespace fs = std::filesystem;
using namespace cocos2d;
using menutest::alertButton;
using menutest::RecordingOwner;
using menutest::tap;

namespace {

// Every test gets a fresh data folder, an empty owner log and a RecordingOwner pushed as the
// bottom menu, so a picker that closes hands the top of the stack back to that owner.
class FilePickersTest : public menutest::MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        folder = menutest::freshDataFolder();
        RecordingOwner::log().clear();
        owner = RecordingOwner::create();
        controller->pushMenu(owner, Rect(440, 0, 80, 75));
        // The frames run out the push's transition, so the first tap of a test reaches a settled
        // menu.
        run(0.6f);
    }

    template <class Picker>
    Picker* push(Picker* picker)
    {
        picker->retain(); // read after it closed
        // Each picker kept here is released exactly once in TearDown, balancing the retain above.
        kept.push_back(picker);
        controller->pushMenu(picker, Rect::ZERO);
        run(0.6f);
        return picker;
    }
    void TearDown() override
    {
        // The extra references are dropped only after the base teardown, so every picker outlives
        // whatever the base fixture tears down.
        MenuFixture::TearDown();
        for (Ref* picker : kept)
            picker->release();
    }
    std::vector<std::string> rowTitles(PickerViewMenu* picker) const
    {
        std::vector<std::string> titles;
        // Reads component 0 only and takes each row's first child as its ui::Text label.
        for (ui::Widget* item : picker->wheel(0)->getItems())
            titles.push_back(static_cast<ui::Text*>(item->getChildren().at(0))->getString());
        return titles;
    }
    std::vector<AlertViewLayer*> alerts() const { return menutest::alertsIn(scene); }
    // Taps an answer of the newest alert and lets it fade.
    void answer(int index)
    {
        // The ASSERT returns from this void helper at once, so with no alert up nothing is tapped.
        ASSERT_FALSE(alerts().empty());
        tap(alertButton(alerts().back(), index));
        run(0.6f);
    }
    // Names are appended straight onto folder, which therefore ends with a separator.
    void write(const std::string& name, const std::string& text) const { menutest::writeFile(folder + name, text); }

    std::string folder;
    RecordingOwner* owner = nullptr;
    std::vector<Ref*> kept;
};

TEST_F(FilePickersTest, AnEmptyFolderGivesOneEmptyWheelAndSelectTwiceClosesOneMenu)
{
    auto* picker = push(FilePickerViewMenu::create());
    ASSERT_EQ(picker->componentCount(), 1u);
    EXPECT_TRUE(picker->wheel(0)->getItems().empty());
    // Cancel has to lie inside the picker's width for the tap below to reach it.
    ASSERT_LT(picker->cancelButton()->getPositionX(), picker->getContentSize().width);
    // The buttons row sits above the wheels.
    EXPECT_GT(picker->selectButton()->convertToWorldSpace(Vec2::ZERO).y,
              picker->wheel(0)->convertToWorldSpace(Vec2(0, picker->wheelHeight())).y);

    tap(picker->selectButton());
    // Only 0.1 s passes, so Cancel is tapped while the picker is still closing from Select; the
    // choice stays Select and only one menu is popped.
    step(0.1f);
    tap(picker->cancelButton());
    run(0.6f);
    EXPECT_EQ(picker->choice(), FilePickerViewMenu::Select);
    // An empty wheel has no row to choose, so the chosen path is empty.
    EXPECT_EQ(picker->selectedFilePath(), "");
    ASSERT_EQ(controller->menus().size(), 1u);
    EXPECT_EQ(controller->topMenu(), owner);
}

TEST_F(FilePickersTest, ListsCaptureFilesAndHandsTheChosenPath)
{
    // Of these four, only the two ending in .db in either case are listed; .db3, .txt and the
    // folder d.db are left out.
    for (const char* name : {"a.db", "notes.txt", "B.DB", "c.db3"})
        write(name, "x");
    fs::create_directory(folder + "d.db");
    auto* picker = push(FilePickerViewMenu::create());
    picker->setDelegate(owner);
    std::vector<std::string> files = picker->files();
    // Sorted before comparing because the listing order is not what this line checks; the rows are
    // checked against files() as given.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files, (std::vector<std::string>{"B.DB", "a.db"}));
    EXPECT_EQ(rowTitles(picker), picker->files());
    // Asking for a row the wheel does not have (5 of 2) gives the placeholder title.
    EXPECT_EQ(picker->titleForRow(0, 5), "[Unknown]");

    // A file that turns up while the picker is open waits for a rebuild.
    write("late.db", "x");
    picker->selectRows({1});
    run(0.6f);
    tap(picker->selectButton());
    run(0.6f);
    // The list was built when the picker opened, so late.db is still missing: two files.
    EXPECT_EQ(picker->files().size(), 2u);
    EXPECT_EQ(picker->selectedFilePath(), folder + picker->files()[1]);
    // rfind(prefix, 0) == 0 checks that the owner's last log entry begins with the phrase.
    EXPECT_EQ(RecordingOwner::log().back().rfind("picker closed", 0), 0u) << RecordingOwner::log().back();

    auto* cancelled = push(FilePickerViewMenu::create());
    // A new picker builds its list again, so late.db now appears: three files.
    EXPECT_EQ(cancelled->files().size(), 3u);
    tap(cancelled->cancelButton());
    run(0.6f);
    EXPECT_EQ(cancelled->choice(), FilePickerViewMenu::Cancel);

    auto* backdrop = push(FilePickerViewMenu::create());
    // The click lands outside the picker, which closes it without a choice, and the owner is on
    // top again.
    menutest::clickAt(Vec2(5, 600));
    run(0.6f);
    EXPECT_EQ(backdrop->choice(), FilePickerViewMenu::NoChoice);
    EXPECT_EQ(controller->topMenu(), owner);
}

TEST_F(FilePickersTest, ANameWiderThanTheWheelStaysOnItsOwnRow)
{
    // 41 characters: not shortened, but wider than the wheel in Japanese.
    const std::string wide = "\xe5\x80\x89\xe5\xba\xab\xe3\x81\xae\xe4\xba\x8c\xe9\x9a\x8e\xe3\x81\xa7"
                             "\xe6\xb8\xac\xe5\xae\x9a\xe3\x81\x97\xe3\x81\x9f\xe3\x82\xb9\xe3\x83\x9a"
                             "\xe3\x82\xaf\xe3\x83\x88\xe3\x83\xa9\xe3\x83\xa0\xe3\x81\xae\xe8\xa8\x98"
                             "\xe9\x8c\xb2\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\xe5\x90\x8d"
                             "\xe3\x81\x8c\xe3\x81\xa8\xe3\x81\xa6\xe3\x82\x82\xe9\x95\xb7\xe3\x81\x84"
                             "\xe5\xa0\xb4\xe5\x90\x88\xe3\x81\xae\xe8\xa1\xa8\xe7\xa4\xba\xe3\x83\x86"
                             "\xe3\x82\xb9\xe3\x83\x88.db";
    write(wide, "x");
    auto* picker = push(FilePickerViewMenu::create());
    ASSERT_EQ(rowTitles(picker), std::vector<std::string>{wide});
    ui::Widget* row = picker->wheel(0)->getItem(0);
    auto* text = static_cast<ui::Text*>(row->getChildren().at(0));
    auto* label = static_cast<Label*>(text->getVirtualRenderer());
    // The row's label must fit on one line and within the row's width.
    EXPECT_EQ(label->getStringNumLines(), 1) << "a second line would cover the next row";
    EXPECT_LE(label->getContentSize().width, row->getContentSize().width);
}

TEST_F(FilePickersTest, TheManagerListsEveryFileAndNeverMails)
{
    // All four regular files are listed whatever their extension; the folder made next is not.
    for (const char* name : {"run.db", "Trevalo_20240101_120000.csv", "Trevalo_20240101_120001.png", "r.pdf"})
        write(name, "x");
    fs::create_directory(folder + "folder");
    auto* manager = push(DataLogPickerViewMenu::create());
    EXPECT_EQ(manager->files().size(), 4u);
    EXPECT_FALSE(manager->emailButton()->isEnabled());
    EXPECT_TRUE(manager->deleteButton()->isEnabled());
    EXPECT_TRUE(manager->renameButton()->isEnabled());
    // The disabled mail button shows no alert and leaves the manager on top.
    tap(manager->emailButton());
    run(0.6f);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(controller->topMenu(), manager);
}

TEST_F(FilePickersTest, DeleteAsksFirstAndRemovesTheFileUnderTheBand)
{
    for (const char* name : {"one.csv", "two.csv", "three.csv"})
        write(name, "x");
    auto* manager = push(DataLogPickerViewMenu::create());
    manager->selectRows({1});
    run(0.6f);
    // The name is read before the delete because the list shrinks afterwards.
    const std::string doomed = manager->files()[1];

    tap(manager->deleteButton());
    run(0.6f);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->getTitle(), localizedString("DATALOG_DELETE_ALERT_TITLE"));
    // Answering with index -1 deletes nothing: all three files remain.
    answer(-1);
    EXPECT_EQ(menutest::folderNames(folder).size(), 3u);

    tap(manager->deleteButton());
    run(0.6f);
    answer(0);
    EXPECT_FALSE(fs::exists(folder + doomed));
    EXPECT_EQ(menutest::folderNames(folder).size(), 2u);
    // One frame of zero length lets the manager rebuild: two files, with the band back on row 0.
    step(0.0f);
    EXPECT_EQ(manager->files().size(), 2u);
    EXPECT_EQ(manager->currentRows(), std::vector<unsigned>{0});
    EXPECT_EQ(controller->topMenu(), manager);
}

TEST_F(FilePickersTest, RenameAsksForANameThenForConfirmation)
{
    write("old.csv", "old");
    write("taken.csv", "taken");
    auto* manager = push(DataLogPickerViewMenu::create());
    // A name that is not listed gives files.size(), a row past the end.
    const auto rowOf = [&](const std::string& name) {
        const auto& files = manager->files();
        return static_cast<unsigned>(std::find(files.begin(), files.end(), name) - files.begin());
    };
    manager->selectRows({rowOf("old.csv")});
    run(0.6f);

    // Typing `name` in the entry that Rename opens, closing it, and the
    // alert that follows.
    const auto renameTo = [&](const std::string& name) -> AlertViewLayer* {
        tap(manager->renameButton());
        run(0.6f);
        // A null cast means Rename opened no entry; the lambda then reports no alert.
        auto* entry = dynamic_cast<LabelInputMenu*>(controller->topMenu());
        if (!entry)
            return nullptr;
        EXPECT_EQ(entry->text(), "old.csv");
        // Hung from the middle of the top edge.
        const Rect box = entry->getBoundingBox();
        EXPECT_NEAR(box.getMidX(), 480, 0.5);
        EXPECT_NEAR(box.getMaxY(), 640, 0.5);
        entry->setText(name);
        // Closing the entry is what checks the name; the zero-length step lets the resulting alert
        // appear.
        controller->popMenu(false);
        step(0.0f);
        return alerts().empty() ? nullptr : alerts().back();
    };

    AlertViewLayer* alert = renameTo("a\\b");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getTitle(), localizedString("DATALOG_RENAME_INVALID_ERROR_ALERT_TITLE"));
    // A refused name leaves nothing pending, so answering the alert changes no file.
    EXPECT_EQ(manager->pendingAction(), DataLogPickerViewMenu::PendingNothing);
    answer(0);

    alert = renameTo("");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getTitle(), localizedString("DATALOG_RENAME_EMPTY_ERROR_ALERT_TITLE"));
    answer(0);

    alert = renameTo("new.csv");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getMessage(), "Rename \"old.csv\" to \"new.csv\"?");
    answer(1); // No
    EXPECT_EQ(menutest::folderNames(folder), (std::vector<std::string>{"old.csv", "taken.csv"}));

    // Onto an existing name: refused, both files as they were.
    renameTo("taken.csv");
    // Confirming a rename onto a name already taken brings a second alert, the error, and both
    // files keep their contents.
    answer(0);
    ASSERT_FALSE(alerts().empty());
    EXPECT_EQ(alerts().back()->getTitle(), localizedString("DATALOG_RENAME_ERROR_ALERT_TITLE"));
    answer(0);
    EXPECT_EQ(menutest::readFile(folder + "old.csv"), "old");
    EXPECT_EQ(menutest::readFile(folder + "taken.csv"), "taken");

    renameTo("new.csv");
    answer(0);
    ASSERT_FALSE(alerts().empty());
    EXPECT_EQ(alerts().back()->getTitle(), localizedString("DATALOG_RENAME_SUCCESS_ALERT_MSG"));
    answer(0);
    EXPECT_EQ(menutest::folderNames(folder), (std::vector<std::string>{"new.csv", "taken.csv"}));
    // The renamed file keeps the old file's contents.
    EXPECT_EQ(menutest::readFile(folder + "new.csv"), "old");
    step(0.0f);
    EXPECT_EQ(manager->currentRows(), std::vector<unsigned>{0});
    EXPECT_EQ(manager->files().size(), 2u);
}

TEST_F(FilePickersTest, RenameWithNothingUnderTheBandOpensNothing)
{
    auto* manager = push(DataLogPickerViewMenu::create());
    // With an empty folder no row is under the band, so Rename opens no entry; Delete still shows
    // its alert, and answering it leaves the list empty.
    tap(manager->renameButton());
    run(0.6f);
    EXPECT_EQ(controller->topMenu(), manager);
    tap(manager->deleteButton());
    run(0.6f);
    answer(0);
    EXPECT_TRUE(manager->files().empty());
}

} // namespace
