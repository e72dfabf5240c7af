/*
 * Keeps the previous bus listing and compares each new listing with it. It prints the devices that
 * left and the ones that arrived, matching identities field by field. The differences are taken as
 * multisets, so two identical entries count separately. _present is replaced only when something
 * changed.
 */
#include "UsbDeviceLog.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

bool sameDevice(const UsbDeviceIdentity& a, const UsbDeviceIdentity& b)
{
    // Bus and address are part of the match, so a device that shows up at a new address is
    // reported as one gone and one found.
    return a.busNumber == b.busNumber && a.address == b.address && a.vendorId == b.vendorId &&
           a.productId == b.productId && a.deviceClass == b.deviceClass && a.deviceSubClass == b.deviceSubClass &&
           a.serialIndex == b.serialIndex;
}

// The devices of `from` that `other` lacks, each matched at most once.
std::vector<UsbDeviceIdentity> missingFrom(const std::vector<UsbDeviceIdentity>& from,
                                           std::vector<UsbDeviceIdentity> other)
{
    // other is a copy, so erasing each matched entry leaves the caller's list intact and stops one
    // entry from matching twice. For example, from {A, A} with other {A} gives {A}.
    std::vector<UsbDeviceIdentity> missing;
    for (const UsbDeviceIdentity& device : from) {
        const auto match = std::find_if(other.begin(), other.end(),
                                        [&](const UsbDeviceIdentity& o) { return sameDevice(o, device); });
        if (match == other.end())
            missing.push_back(device);
        else
            other.erase(match);
    }
    return missing;
}

// Readable identity: ids in hexadecimal as USB tools show them, and where
// the serial number is, since it can only be read once the device is open.
std::string describe(const UsbDeviceIdentity& d)
{
    char text[160];
    // The masks keep negative ids within their field widths, so a vendor id of -1 prints as ffff.
    std::snprintf(text, sizeof text, "bus %d address %d, id %04x:%04x, class 0x%02x subclass 0x%02x, ", d.busNumber,
                  d.address, d.vendorId & 0xFFFF, d.productId & 0xFFFF, d.deviceClass & 0xFF,
                  d.deviceSubClass & 0xFF);
    std::string line = text;
    // An index of 0 means the device descriptor names no serial number string.
    if (d.serialIndex == 0)
        return line + "no serial number";
    return line + "serial number in string " + std::to_string(d.serialIndex);
}

} // namespace

void UsbDeviceLog::noteListing(const std::vector<UsbDeviceIdentity>& listed)
{
    const std::vector<UsbDeviceIdentity> gone = missingFrom(_present, listed);
    const std::vector<UsbDeviceIdentity> found = missingFrom(listed, _present);
    // When nothing changed, nothing is printed and _present stays as it is.
    if (gone.empty() && found.empty())
        return;
    for (const UsbDeviceIdentity& device : gone)
        std::printf("USB device gone: %s\n", describe(device).c_str());
    for (const UsbDeviceIdentity& device : found)
        std::printf("USB device found: %s\n", describe(device).c_str());
    std::fflush(stdout);
    _present = listed;
}

