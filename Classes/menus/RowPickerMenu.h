#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PickerViewDataSource.h"
#include "PickerViewDelegate.h"
#include "PickerViewMenu.h"

// A one-wheel picker over a fixed list of text rows that hands the row
// under the band to a callback when it leaves the screen (once). It is its
// own data source and delegate, for owners below the menus (pane layers)
// that reach the picker only through a callback.
//
// Main thread only.
class RowPickerMenu : public PickerViewMenu, private PickerViewDataSource, private PickerViewDelegate {
public:
    using Picked = std::function<void(int row)>;

    // Autoreleased; null when init fails.
    static RowPickerMenu* create(std::vector<std::string> rows, Picked picked);
    // Creates one and pushes it on the menu controller centred on `centre`
    // (scene coordinates). False when it could not be shown; `picked` is
    // then never called.
    static bool openCentredAt(std::vector<std::string> rows, const cocos2d::Vec2& centre, Picked picked);

    const std::vector<std::string>& rows() const { return _rows; }

protected:
    RowPickerMenu(std::vector<std::string> rows, Picked picked);
    ~RowPickerMenu() override = default;

private:
    unsigned numberOfComponents() override { return 1; }
    unsigned numberOfRows(unsigned component) override;
    std::string titleForRow(unsigned component, unsigned row) override;
    void pickerViewDidClose(PickerViewMenu* picker) override;

    std::vector<std::string> _rows;
    Picked _picked;
};
