#pragma once

class PickerViewMenu;

// The owner of a picker learns through this that the picker left the
// screen (a button, a backdrop touch or the dismissal of all menus); it
// reads the choice with PickerViewMenu::selectedRows there.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;

    virtual void pickerViewDidClose(PickerViewMenu* picker) { (void)picker; }
};
