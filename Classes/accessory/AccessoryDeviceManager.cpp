/*
 * Holds the single libusb context of the process and lists the devices on the bus as LibusbDevice
 * objects. The context is made in the constructor, made again by a later listing if that failed,
 * and released in the destructor; listings are serialized by a mutex.
 */
#include "AccessoryDeviceManager.h"

#include <cstdio>

#include <libusb.h>

#include "LibusbDevice.h"

AccessoryDeviceManager& AccessoryDeviceManager::getInstance()
{
    static AccessoryDeviceManager instance;
    return instance;
}

AccessoryDeviceManager::AccessoryDeviceManager()
{
    // A failed init leaves the context null, so listDevices tries again.
    if (libusb_init(&_context) != 0)
        _context = nullptr;
}

AccessoryDeviceManager::~AccessoryDeviceManager()
{
    if (_context)
        libusb_exit(_context);
}

int AccessoryDeviceManager::listDevices(std::vector<std::unique_ptr<UsbDevice>>& devices)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_context && libusb_init(&_context) != 0)
        _context = nullptr;
    if (!_context)
        return -1;

    libusb_device** list = nullptr;
    const ssize_t found = libusb_get_device_list(_context, &list);
    if (found < 0)
        return -1;

    int count = 0;
    for (ssize_t i = 0; i < found; ++i) {
        // A device whose descriptor cannot be read is dropped and not counted; the return value
        // counts only the devices appended.
        auto device = std::make_unique<LibusbDevice>(list[i]);
        UsbDeviceIdentity identity;
        if (device->describe(identity) != 0) {
            std::printf("Error getting USB descriptor.\n");
            continue;
        }
        devices.push_back(std::move(device));
        ++count;
    }
    std::fflush(stdout);
    libusb_free_device_list(list, 1);
    return count;
}
