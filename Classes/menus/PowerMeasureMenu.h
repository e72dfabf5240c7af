#pragma once

#include <string>

#include "MenuLayer.h"
#include "PickerViewDataSource.h"
#include "PickerViewDelegate.h"

class PickerViewMenu;

// What the six measurement readouts of the power view show (menu type 4):
// one button per slot, titled with its measurement, opening a one-wheel
// picker of the fifteen measurements the accessory delegate computes and
// "none". The choice only selects what is shown: nothing goes to the
// accessory.
//
// Main thread only; the slots are written without a lock.
class PowerMeasureMenu : public MenuLayer, public PickerViewDataSource, public PickerViewDelegate {
public:
    static constexpr int kSlotCount = 6;
    static constexpr unsigned kPickerRows = 16;
    static constexpr int kNone = 255;

    // Allocated and constructed; the menu controller runs init.
    PowerMeasureMenu() = default;
    ~PowerMeasureMenu() override;

    bool init() override;
    float menuWidth(int layoutMode) const override;
    void layoutRow(cocos2d::ui::Layout* row) override;
    void refresh() override;

    unsigned numberOfComponents() override;
    unsigned numberOfRows(unsigned component) override;
    std::string titleForRow(unsigned component, unsigned row) override;
    void pickerViewDidClose(PickerViewMenu* picker) override;

    // The localized menu text of a measurement code (empty for a code
    // without one).
    static std::string measurementKey(int code);
    // Picker row to code (255, none, outside rows 1..15) and back (row 0 for
    // a code the picker does not offer).
    static int codeForRow(unsigned row);
    static unsigned rowForCode(int code);

    // The button of slot 1..6 was tapped.
    void openSlotPicker(int slot);
    int openSlot() const { return _openSlot; }
    cocos2d::ui::Button* slotButton(int slot) const { return _buttons[slot - 1]; }

private:
    int _openSlot = 0;
    cocos2d::ui::Layout* _rows[kSlotCount] = {};
    cocos2d::ui::Button* _buttons[kSlotCount] = {};
};
