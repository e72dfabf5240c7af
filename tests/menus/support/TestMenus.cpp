/*
 * Defines test menus on MenuLayer. RowsMenu builds numbered button rows and logs its refresh and
 * relayout calls. RecordingOwner answers picker, text-entry and alert callbacks. Each owner adds
 * its address to a process-wide set when built and removes it when destroyed. Each callback checks
 * that set before writing to the shared log.
 */
#include "TestMenus.h"

#include <gtest/gtest.h>

#include <new>

#include "LabelInputMenu.h"
#include "PickerViewMenu.h"

using namespace cocos2d;

namespace menutest {

// It is counted in the destructor, and nothing here resets it.
int FailingMenu::destroyed = 0;

RowsMenu* RowsMenu::create(int rows, int buttonsPerRow)
{
    auto* menu = new (std::nothrow) RowsMenu(rows, buttonsPerRow);
    // init runs only when the allocation succeeded.
    return autoreleaseOnInit(menu, menu && menu->init());
}

bool RowsMenu::init()
{
    // The base menu is set up before any row is added.
    if (!MenuLayer::init())
        return false;
    for (int r = 0; r < _rowCount; ++r)
        appendRow();
    return true;
}

void RowsMenu::appendRow()
{
    // The new row's number is the count so far: after three rows, the next buttons are R3B0, R3B1
    // and so on.
    const int r = static_cast<int>(rows().size());
    ui::Layout* row = createRow();
    for (int b = 0; b < _buttonsPerRow; ++b)
        row->addChild(createButton("R" + std::to_string(r) + "B" + std::to_string(b), fontSize()));
    addRow(row);
}

void RowsMenu::refresh()
{
    // This only logs; the base refresh is not called.
    calls.push_back("refresh");
}

void RowsMenu::relayout()
{
    calls.push_back("relayout");
    // The call is logged before the base relayout runs.
    MenuLayer::relayout();
}

ui::Layout* RowsMenu::row(int index) const
{
    return static_cast<ui::Layout*>(rows().at(static_cast<std::size_t>(index)));
}

ui::Button* RowsMenu::button(int rowIndex, int index) const
{
    return static_cast<ui::Button*>(row(rowIndex)->getChildren().at(static_cast<std::size_t>(index)));
}

// --- recording owner ------------------------------------------------------------

RecordingOwner* RecordingOwner::create()
{
    auto* owner = new (std::nothrow) RecordingOwner();
    return autoreleaseOnInit(owner, owner && owner->init());
}

RecordingOwner::RecordingOwner()
{
    // Registered in the constructor, before init, so the owner counts as alive for its whole life.
    alive().insert(this);
}

RecordingOwner::~RecordingOwner()
{
    // Unregistered first, so a callback reached during destruction already fails the check.
    alive().erase(this);
    log().push_back("owner destroyed");
}

std::vector<std::string>& RecordingOwner::log()
{
    // Function-local statics are shared by every owner and every test in the process.
    static std::vector<std::string> entries;
    return entries;
}

std::set<const void*>& RecordingOwner::alive()
{
    static std::set<const void*> owners;
    return owners;
}

bool RecordingOwner::checkAlive(const char* what) const
{
    // Only the address is looked at: the object may be gone.
    if (alive().count(this))
        return true;
    ADD_FAILURE() << what << " reached an owner after its release";
    log().push_back(std::string(what) + " after release");
    return false;
}

unsigned RecordingOwner::numberOfComponents()
{
    return static_cast<unsigned>(rowCounts.size());
}

unsigned RecordingOwner::numberOfRows(unsigned component)
{
    // Wheels beyond rowCounts have no rows; the default {5} is one wheel of five rows.
    return component < rowCounts.size() ? rowCounts[component] : 0;
}

std::string RecordingOwner::titleForRow(unsigned component, unsigned row)
{
    return "c" + std::to_string(component) + "r" + std::to_string(row);
}

unsigned RecordingOwner::colorForRow(unsigned component, unsigned row)
{
    if (component < colours.size() && row < colours[component].size())
        return colours[component][row];
    // A row with no colour of its own uses the data source's default.
    return PickerViewDataSource::colorForRow(component, row);
}

void RecordingOwner::pickerViewDidClose(PickerViewMenu* picker)
{
    if (!checkAlive("picker report"))
        return;
    std::string rows;
    // Selected rows {2, 0} are logged as "picker closed [2,0]".
    for (unsigned row : picker->selectedRows())
        rows += (rows.empty() ? "" : ",") + std::to_string(row);
    log().push_back("picker closed [" + rows + "]");
    // onReport runs after the entry is logged, so it can already see the report in the log.
    if (onReport)
        onReport(this);
}

void RecordingOwner::labelInputMenuDidClose(LabelInputMenu* menu)
{
    if (!checkAlive("text report"))
        return;
    log().push_back("text closed '" + menu->text() + "'");
    if (onReport)
        onReport(this);
}

void RecordingOwner::alertViewClickedButton(AlertViewLayer*, int index)
{
    if (!checkAlive("alert answer"))
        return;
    // The cancel button's index -1 is logged as "alert -1".
    log().push_back("alert " + std::to_string(index));
    if (onReport)
        onReport(this);
}

} // namespace menutest
