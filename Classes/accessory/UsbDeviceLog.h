#pragma once

#include <vector>

#include "UsbDeviceIdentity.h"

// Tells on standard output which USB devices came and went: the bus is
// listed several times a second while no accessory is open, and each
// device gets one line when it first shows in a listing and one when a
// listing no longer has it. Used by the accessory I/O thread only.
class UsbDeviceLog {
public:
    // Compares a listing of the bus with the previous one and prints a line
    // for each device that appeared ("USB device found: ...") and each that
    // went ("USB device gone: ..."), e.g. "USB device found: bus 1 address
    // 4, id 1209:0007, class 0x00 subclass 0x00, serial number in string 3".
    void noteListing(const std::vector<UsbDeviceIdentity>& listed);

private:
    std::vector<UsbDeviceIdentity> _present;
};
