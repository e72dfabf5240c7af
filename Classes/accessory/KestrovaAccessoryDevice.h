#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UsbDevice.h"

// One accessory found on the bus: its identity, and once opened the bulk
// endpoints the protocol uses (OUT 0x03, IN 0x84 on interface 1, alternate
// setting 1 of configuration 1). Used by the accessory I/O thread only.
class KestrovaAccessoryDevice {
public:
    static constexpr int kConfiguration = 1;
    static constexpr int kInterface = 1;
    static constexpr int kAlternateSetting = 1;
    static constexpr int kOutEndpoint = 0x03;
    static constexpr int kInEndpoint = 0x04; // read with bit 7 set: 0x84

    explicit KestrovaAccessoryDevice(std::unique_ptr<UsbDevice> device);
    ~KestrovaAccessoryDevice(); // closes the device when it is open

    KestrovaAccessoryDevice(const KestrovaAccessoryDevice&) = delete;
    KestrovaAccessoryDevice& operator=(const KestrovaAccessoryDevice&) = delete;

    // idVendor / idProduct; the negative code when the descriptor cannot be
    // read; -1 without a device.
    int vendorId() const;
    int productId() const;
    // What the bus says about the device; the default identity (vendor and
    // product -1, bus and address 0) when it cannot say.
    UsbDeviceIdentity identity() const;
    // Accessory protocol strings belong to another platform's accessory
    // framework: never set here, always empty.
    bool isProtocolDevice() const { return _isProtocolDevice; }
    std::vector<std::string> protocolStrings() const { return {}; }

    bool isOpen() const { return _open; }
    // 0 on success (also when already open); otherwise the negative code of
    // the step that failed (no handle, or the interface claim refused), and
    // the device stays closed.
    int open();
    // Bytes received, also after a time-out; a stalled endpoint is cleared
    // and the transfer repeated once. A negative code on failure, -1 when
    // not open.
    int read(uint8_t* buffer, int length, int timeoutMs);
    // Bytes sent, or the negative code (a time-out is an error here); -1
    // when not open.
    int write(const uint8_t* data, int length, int timeoutMs);

private:
    std::unique_ptr<UsbDevice> _device;
    bool _open = false;
    bool _isProtocolDevice = false;
    int _interfaceNumber = 0;
    int _outEndpoint = -1;
    int _inEndpoint = -1;
};
