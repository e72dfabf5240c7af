#pragma once

#include <mutex>

#include "UsbBus.h"

struct libusb_context;

// The process-wide holder of the one libusb context, and the real USB bus.
// The context is created on the first listing (and retried on the next one
// when that fails) and released at process exit; the accessory link stops and
// joins its I/O thread before that, so no transfer outlives the context.
class AccessoryDeviceManager : public UsbBus {
public:
    static AccessoryDeviceManager& getInstance();

    // Appends a LibusbDevice for each device whose descriptor can be read
    // (the link tells which come and go). -1 without a context or when the
    // bus cannot be listed.
    int listDevices(std::vector<std::unique_ptr<UsbDevice>>& devices) override;

    AccessoryDeviceManager(const AccessoryDeviceManager&) = delete;
    AccessoryDeviceManager& operator=(const AccessoryDeviceManager&) = delete;

private:
    AccessoryDeviceManager();
    ~AccessoryDeviceManager() override;

    std::mutex _mutex;
    libusb_context* _context = nullptr;
};
