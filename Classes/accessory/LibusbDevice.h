#pragma once

#include <string>

#include "UsbDevice.h"

struct libusb_device;
struct libusb_device_handle;

// A device of the real bus through libusb 1.0.
class LibusbDevice : public UsbDevice {
public:
    explicit LibusbDevice(libusb_device* device); // takes a reference
    ~LibusbDevice() override;

    LibusbDevice(const LibusbDevice&) = delete;
    LibusbDevice& operator=(const LibusbDevice&) = delete;

    int describe(UsbDeviceIdentity& identity) override;
    int open(int configuration, int interfaceNumber, int alternateSetting) override;
    int bulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                     unsigned timeoutMs) override;
    int clearHalt(uint8_t endpoint) override;
    void close() override;

    // libusb's name and description of a result code, e.g.
    // "LIBUSB_ERROR_ACCESS (Access denied (insufficient permissions))".
    static std::string errorText(int code);

private:
    void printStrings();

    libusb_device* _device = nullptr;
    libusb_device_handle* _handle = nullptr;
    int _interfaceNumber = -1;
};
