#pragma once
// Menus for the tests: a plain menu of button rows, one whose init fails,
// and an owner that opens pickers, text entries and alerts and records
// every report it gets.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AlertViewDelegate.h"
#include "LabelInputMenuDelegate.h"
#include "MenuLayer.h"
#include "PickerViewDataSource.h"
#include "PickerViewDelegate.h"

namespace menutest {

// `rows` rows of `buttonsPerRow` buttons ("R<row>B<button>"). It logs its
// refresh and relayout calls.
class RowsMenu : public MenuLayer {
public:
    static RowsMenu* create(int rows, int buttonsPerRow = 1);
    RowsMenu(int rows, int buttonsPerRow) : _rowCount(rows), _buttonsPerRow(buttonsPerRow) {}

    bool init() override;
    void refresh() override;
    void relayout() override;

    using MenuLayer::scrollView;
    cocos2d::ui::Layout* row(int index) const;
    cocos2d::ui::Button* button(int row, int index) const;
    // Appends another row of buttons.
    void appendRow();

    std::vector<std::string> calls;

private:
    int _rowCount;
    int _buttonsPerRow;
};

// A menu whose init fails; counts its destructions.
class FailingMenu : public MenuLayer {
public:
    FailingMenu() = default;
    ~FailingMenu() override { ++destroyed; }
    bool init() override { return false; }
    static int destroyed;
};

// An owning menu: data source and delegate of its pickers, delegate of its
// text entries and alerts. Every report goes into the process-wide log, and
// a report that reaches an owner after it was released fails the test.
class RecordingOwner : public MenuLayer,
                       public PickerViewDataSource,
                       public PickerViewDelegate,
                       public LabelInputMenuDelegate,
                       public AlertViewDelegate {
public:
    static RecordingOwner* create();
    RecordingOwner();
    ~RecordingOwner() override;

    // The log, shared by every owner; "owner destroyed" marks a release.
    static std::vector<std::string>& log();
    // The owners alive now.
    static std::set<const void*>& alive();

    unsigned numberOfComponents() override;
    unsigned numberOfRows(unsigned component) override;
    std::string titleForRow(unsigned component, unsigned row) override;
    unsigned colorForRow(unsigned component, unsigned row) override;

    void pickerViewDidClose(PickerViewMenu* picker) override;
    void labelInputMenuDidClose(LabelInputMenu* menu) override;
    void alertViewClickedButton(AlertViewLayer* alert, int index) override;

    // Rows per wheel ("c<component>r<row>"); colours per wheel (empty: the
    // data source's default).
    std::vector<unsigned> rowCounts{5};
    std::vector<std::vector<unsigned>> colours;
    // Called from every report, after it is logged (while the owner is
    // alive).
    std::function<void(RecordingOwner*)> onReport;

private:
    bool checkAlive(const char* what) const;
};

} // namespace menutest
