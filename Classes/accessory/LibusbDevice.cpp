/*
 * Wraps one libusb device for the accessory code. The object holds a reference on the
 * libusb_device for its whole life, and a handle only between a successful open and close.
 * bulkTransfer and clearHalt return LIBUSB_ERROR_NO_DEVICE until open has made a handle. close
 * gives back the claimed interface, resetting it to alternate setting 0, before it closes the
 * handle. Every result is a libusb code, so callers can pass it to errorText.
 */
#include "LibusbDevice.h"

#include <cstdio>

#include <libusb.h>

// The reference keeps the device struct alive after the caller frees its device list. A null
// device stays null, and describe and open then return LIBUSB_ERROR_NO_DEVICE.
LibusbDevice::LibusbDevice(libusb_device* device)
    : _device(device ? libusb_ref_device(device) : nullptr)
{
}

LibusbDevice::~LibusbDevice()
{
    // Closing comes before the unref, so the handle is released while the device it belongs to is
    // still referenced.
    close();
    if (_device)
        libusb_unref_device(_device);
}

std::string LibusbDevice::errorText(int code)
{
    return std::string(libusb_error_name(code)) + " (" + libusb_strerror(code) + ")";
}

int LibusbDevice::describe(UsbDeviceIdentity& identity)
{
    if (!_device)
        return LIBUSB_ERROR_NO_DEVICE;
    libusb_device_descriptor descriptor {};
    const int rc = libusb_get_device_descriptor(_device, &descriptor);
    if (rc < 0)
        return rc;
    identity.vendorId = descriptor.idVendor;
    identity.productId = descriptor.idProduct;
    identity.busNumber = libusb_get_bus_number(_device);
    identity.address = libusb_get_device_address(_device);
    identity.deviceClass = descriptor.bDeviceClass;
    identity.deviceSubClass = descriptor.bDeviceSubClass;
    identity.serialIndex = descriptor.iSerialNumber;
    return 0;
}

void LibusbDevice::printStrings()
{
    // Reads through _handle, so it is only called from open after libusb_open has produced one.
    libusb_device_descriptor descriptor {};
    if (libusb_get_device_descriptor(_device, &descriptor) != 0)
        return;
    struct Line {
        uint8_t index;
        const char* found;
        const char* failed;
    };
    const Line lines[] = {
        { descriptor.iSerialNumber, "    Serial Number: %.*s\n", "    Unable to get Serial Number: %d\n" },
        { descriptor.iManufacturer, "    Manufacturer: %.*s\n", "    Unable to get Manufacturer: %d\n" },
        { descriptor.iProduct, "    Product: %.*s\n", "    Unable to get Product Description: %d\n" },
    };
    for (const Line& line : lines) {
        // The 100-byte buffer caps each string. rc is the number of bytes read, and %.*s prints
        // just those.
        unsigned char text[100] = {};
        const int rc = libusb_get_string_descriptor_ascii(_handle, line.index, text, sizeof text);
        if (rc < 0)
            std::printf(line.failed, rc);
        else
            std::printf(line.found, rc, reinterpret_cast<const char*>(text));
    }
    std::fflush(stdout);
}

int LibusbDevice::open(int configuration, int interfaceNumber, int alternateSetting)
{
    // Already open counts as success and leaves the existing claim as it is.
    if (_handle)
        return 0;
    if (!_device)
        return LIBUSB_ERROR_NO_DEVICE;
    int rc = libusb_open(_device, &_handle);
    if (rc != 0 || !_handle) {
        _handle = nullptr;
        // A 0 result with no handle is turned into LIBUSB_ERROR_OTHER, so open never reports
        // success without a handle.
        return rc != 0 ? rc : LIBUSB_ERROR_OTHER;
    }
    printStrings();

    // A kernel driver bound to the interface would make the claim fail on
    // Linux; let libusb detach it for the claim and give it back on release.
    libusb_set_auto_detach_kernel_driver(_handle, 1);

    int active = -1;
    // The configuration is set only when it differs or cannot be read. Its own result is ignored,
    // and the claim that follows decides whether open succeeds.
    if (libusb_get_configuration(_handle, &active) != 0 || active != configuration)
        libusb_set_configuration(_handle, configuration);

    rc = libusb_claim_interface(_handle, interfaceNumber);
    if (rc != 0) {
        std::printf("Unable to claim interface %d: %s\n", interfaceNumber, libusb_error_name(rc));
        std::fflush(stdout);
        libusb_close(_handle);
        _handle = nullptr;
        return rc;
    }
    // Recorded only once the claim has succeeded, so close releases only an interface that was
    // actually claimed.
    _interfaceNumber = interfaceNumber;
    // A refused alternate setting is printed, but open still returns 0 with the interface claimed.
    rc = libusb_set_interface_alt_setting(_handle, interfaceNumber, alternateSetting);
    if (rc != 0) {
        std::printf("Unable to select alternate setting %d: %s\n", alternateSetting,
                    libusb_error_name(rc));
        std::fflush(stdout);
    }
    return 0;
}

int LibusbDevice::bulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                               unsigned timeoutMs)
{
    if (!_handle)
        return LIBUSB_ERROR_NO_DEVICE;
    return libusb_bulk_transfer(_handle, endpoint, data, length, transferred, timeoutMs);
}

int LibusbDevice::clearHalt(uint8_t endpoint)
{
    if (!_handle)
        return LIBUSB_ERROR_NO_DEVICE;
    return libusb_clear_halt(_handle, endpoint);
}

void LibusbDevice::close()
{
    if (!_handle)
        return;
    // _interfaceNumber is -1 while nothing is claimed, and it is reset here, so the release
    // happens at most once per claim.
    if (_interfaceNumber >= 0) {
        libusb_set_interface_alt_setting(_handle, _interfaceNumber, 0);
        libusb_release_interface(_handle, _interfaceNumber);
        _interfaceNumber = -1;
    }
    libusb_close(_handle);
    _handle = nullptr;
}
