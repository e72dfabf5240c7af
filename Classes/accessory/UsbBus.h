#pragma once

#include <memory>
#include <vector>

#include "UsbDevice.h"

// Where devices come from: the real bus in the program, a scripted one in
// tests.
class UsbBus {
public:
    virtual ~UsbBus() = default;
    // Appends every device whose identity can be read to devices; returns
    // their number, or -1 when the bus cannot be listed.
    virtual int listDevices(std::vector<std::unique_ptr<UsbDevice>>& devices) = 0;
};
