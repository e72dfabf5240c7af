#pragma once

#include <string>
#include <vector>

#include "PickerViewDataSource.h"
#include "PickerViewMenu.h"

// The capture-file picker: one wheel listing the capture files of the data
// folder (DataFolderFiles, names ending in ".db" in any letter case) under
// a row of two buttons, Select and Cancel. The history menu pushes it,
// centred on the screen, as its picker delegate, and when it closes reads
// choice() and selectedFilePath(). Pressing a button closes the picker; a
// touch on the backdrop closes it with no choice.
//
// Main thread only.
class FilePickerViewMenu : public PickerViewMenu, public PickerViewDataSource {
public:
    enum Choice { NoChoice = 0, Select = 1, Cancel = 2 };

    // Autoreleased; null when init fails.
    static FilePickerViewMenu* create();

    bool init() override;
    // 480 points for layout class 3; 0.9, 0.6 and 0.5 of the visible width
    // for classes 0, 1 and 2.
    float menuWidth(int layoutMode) const override;
    // The buttons row as the base lays it out, both buttons unselected; the
    // wheels row by the picker.
    void layoutRow(cocos2d::ui::Layout* row) override;

    // The button that closed the picker.
    int choice() const { return _choice; }
    // Data folder + the name under the band when the picker closed; empty
    // when that row is no listed file (an empty folder, for one).
    std::string selectedFilePath() const;

    // Data source: the wheel is rebuilt from a fresh look at the folder.
    unsigned numberOfComponents() override;
    unsigned numberOfRows(unsigned component) override;
    std::string titleForRow(unsigned component, unsigned row) override;

    // A name as a row shows it: shortened in the middle when longer than
    // the layout class allows (37 characters for class 0, 42 otherwise).
    static std::string displayTitle(const std::string& name, int layoutMode);

    const std::vector<std::string>& files() const { return _files; }
    cocos2d::ui::Button* selectButton() const { return _selectButton; }
    cocos2d::ui::Button* cancelButton() const { return _cancelButton; }

protected:
    FilePickerViewMenu() = default;
    ~FilePickerViewMenu() override;

private:
    void onButton(int choice);

    std::vector<std::string> _files;
    int _choice = NoChoice;
    cocos2d::ui::Layout* _buttonsRow = nullptr;
    cocos2d::ui::Button* _selectButton = nullptr;
    cocos2d::ui::Button* _cancelButton = nullptr;
};
