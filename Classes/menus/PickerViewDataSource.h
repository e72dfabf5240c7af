#pragma once

#include <string>

// The owner of a picker answers through this what its wheels show. The
// questions carry no picker: an owner that opens several pickers remembers
// which one it opened.
class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;

    // The number of wheels.
    virtual unsigned numberOfComponents() = 0;
    // The rows of one wheel.
    virtual unsigned numberOfRows(unsigned component) = 0;
    // The text of a row, shown as given (localize it first).
    virtual std::string titleForRow(unsigned component, unsigned row) = 0;
    // The text colour of a row as 0xRRGGBB; white unless overridden.
    virtual unsigned colorForRow(unsigned component, unsigned row)
    {
        (void)component;
        (void)row;
        return 0xFFFFFF;
    }
};
