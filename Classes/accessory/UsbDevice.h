#pragma once

#include <cstdint>

#include "UsbDeviceIdentity.h"

// One device on the USB bus, as the accessory code needs it: identity, open
// (configuration and interface), bulk transfers, clearing a stalled endpoint
// and closing. Results are libusb's codes (0 or a negative error), so a real
// and a scripted device look the same to the code above.
class UsbDevice {
public:
    virtual ~UsbDevice() = default;

    // Fills the identity; 0 on success, else a negative code.
    virtual int describe(UsbDeviceIdentity& identity) = 0;
    // Opens the device, selects the configuration, claims the interface and
    // selects its alternate setting. 0 on success; on failure the device is
    // left closed and the code says why.
    virtual int open(int configuration, int interfaceNumber, int alternateSetting) = 0;
    // One bulk transfer; transferred receives the byte count also on failure.
    virtual int bulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                             unsigned timeoutMs) = 0;
    virtual int clearHalt(uint8_t endpoint) = 0;
    // Gives the interface back and closes the device; harmless when closed.
    virtual void close() = 0;
};
