#pragma once

#include <string>
#include <vector>

#include "AlertViewDelegate.h"
#include "LabelInputMenuDelegate.h"
#include "PickerViewDataSource.h"
#include "PickerViewMenu.h"

// The data-log file manager: one wheel listing every file of the data
// folder (capture files, CSV logs, screenshots, reports; DataFolderFiles)
// under a row of Delete, E-mail and Rename. Delete removes the file under
// the band after a confirmation; Rename asks for the new name in a text
// entry pushed on top, then for a confirmation. E-mail is always disabled
// here. The settings menu pushes it; nothing is reported when it closes.
//
// A new name is one plain file name of the data folder (DataFileNames);
// nothing is ever replaced: a rename onto an existing name fails with an
// alert and leaves both files as they were.
//
// Main thread only.
class DataLogPickerViewMenu : public PickerViewMenu,
                              public AlertViewDelegate,
                              public PickerViewDataSource,
                              public LabelInputMenuDelegate {
public:
    // What the next answer of an alert with this menu as delegate applies to.
    enum PendingAction { PendingDelete = 0, PendingRename = 2, PendingNothing = 3 };

    // Autoreleased; null when init fails.
    static DataLogPickerViewMenu* create();

    bool init() override;
    // As the capture-file picker: 480 points for layout class 3.
    float menuWidth(int layoutMode) const override;
    // The buttons row as the base lays it out, Delete and Rename unselected
    // and E-mail disabled; the wheels row by the picker.
    void layoutRow(cocos2d::ui::Layout* row) override;

    // Data source: the wheel is rebuilt from a fresh look at the folder.
    unsigned numberOfComponents() override { return 1; }
    unsigned numberOfRows(unsigned component) override;
    std::string titleForRow(unsigned component, unsigned row) override;

    // The delete confirmation (OK removes the file under the band), the
    // rename confirmation (Yes renames).
    void alertViewClickedButton(AlertViewLayer* alert, int index) override;
    // The rename entry closed: checks the typed name and asks to confirm.
    void labelInputMenuDidClose(LabelInputMenu* menu) override;

    // The button actions.
    void onDelete();
    void onRename();

    // A name as a row shows it: shortened in the middle when longer than
    // the layout class allows (37 characters for class 0, 40 otherwise).
    static std::string displayTitle(const std::string& name, int layoutMode);

    const std::vector<std::string>& files() const { return _files; }
    int pendingAction() const { return _pendingAction; }
    cocos2d::ui::Button* deleteButton() const { return _deleteButton; }
    cocos2d::ui::Button* emailButton() const { return _emailButton; }
    cocos2d::ui::Button* renameButton() const { return _renameButton; }

protected:
    DataLogPickerViewMenu() = default;
    ~DataLogPickerViewMenu() override;

private:
    // The listed name under the band; empty when there is none.
    std::string nameUnderBand() const;
    void answerDelete(int index);
    void answerRename(int index);
    void countAction();

    std::vector<std::string> _files;
    int _pendingAction = PendingNothing;
    cocos2d::ui::Layout* _buttonsRow = nullptr;
    cocos2d::ui::Button* _deleteButton = nullptr;
    cocos2d::ui::Button* _emailButton = nullptr;
    cocos2d::ui::Button* _renameButton = nullptr;
    std::string _renameFrom;
    std::string _renameTo;
};
