/*
 * Builds a single-component picker that serves its own rows and hands the selected row to the
 * stored callback once. openCentredAt pushes it on the menu controller and detects a refused push
 * by the menu count. pickerViewDidClose empties the callback before calling it, so later closes do
 * nothing.
 */
#include "RowPickerMenu.h"

#include <new>

#include "MenuController.h"
#include "cocos2d/AutoreleaseOnInit.h"

using namespace cocos2d;

RowPickerMenu::RowPickerMenu(std::vector<std::string> rows, Picked picked)
    : _rows(std::move(rows)), _picked(std::move(picked))
{
}

RowPickerMenu* RowPickerMenu::create(std::vector<std::string> rows, Picked picked)
{
    // A failed allocation gives null instead of throwing, and create passes that on.
    auto* picker = new (std::nothrow) RowPickerMenu(std::move(rows), std::move(picked));
    if (!picker)
        return nullptr;
    picker->setDataSource(picker);
    picker->setDelegate(picker);
    return autoreleaseOnInit(picker, picker->init());
}

bool RowPickerMenu::openCentredAt(std::vector<std::string> rows, const Vec2& centre, Picked picked)
{
    RowPickerMenu* picker = create(std::move(rows), std::move(picked));
    if (!picker)
        return false;
    // The centre, not the lower-left corner, goes where it is pushed.
    picker->setIgnoreAnchorPointForPosition(false);
    picker->setAnchorPoint(Vec2(0.5f, 0.5f));
    MenuController* controller = MenuController::getInstance();
    // A push that leaves the count unchanged was refused; the callback is cleared so that a later
    // close of this picker never calls it, matching the false returned.
    const std::size_t before = controller->menus().size();
    controller->pushMenuAt(picker, centre);
    if (controller->menus().size() == before) {
        picker->_picked = nullptr;
        return false;
    }
    return true;
}

unsigned RowPickerMenu::numberOfRows(unsigned component)
{
    return component == 0 ? static_cast<unsigned>(_rows.size()) : 0;
}

std::string RowPickerMenu::titleForRow(unsigned component, unsigned row)
{
    return component == 0 && row < _rows.size() ? _rows[row] : std::string();
}

void RowPickerMenu::pickerViewDidClose(PickerViewMenu* picker)
{
    if (!_picked)
        return;
    // Once: a picker that is covered and shown again leaves the screen
    // more than once.
    Picked picked = std::move(_picked);
    _picked = nullptr;
    const std::vector<unsigned> rows = picker->selectedRows();
    // No selected row reports -1; otherwise the first component's row.
    picked(rows.empty() ? -1 : static_cast<int>(rows.front()));
}
