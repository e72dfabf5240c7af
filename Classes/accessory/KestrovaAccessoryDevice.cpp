/*
 * Wraps a UsbDevice, opening a fixed configuration and interface and doing bulk reads and writes
 * on fixed endpoints. open() must succeed before read() or write(), and the destructor closes only
 * a device it opened.
 */
#include "KestrovaAccessoryDevice.h"

#include <utility>

namespace {
constexpr int kErrorTimeout = -7; // LIBUSB_ERROR_TIMEOUT
constexpr int kErrorPipe = -9;    // LIBUSB_ERROR_PIPE
}

KestrovaAccessoryDevice::KestrovaAccessoryDevice(std::unique_ptr<UsbDevice> device)
    : _device(std::move(device))
{
}

KestrovaAccessoryDevice::~KestrovaAccessoryDevice()
{
    if (_device && _open)
        _device->close();
}

int KestrovaAccessoryDevice::vendorId() const
{
    if (!_device)
        return -1;
    UsbDeviceIdentity identity;
    const int rc = _device->describe(identity);
    // A negative describe() result is passed through as the error; otherwise the ID from the
    // identity is returned.
    return rc < 0 ? rc : identity.vendorId;
}

int KestrovaAccessoryDevice::productId() const
{
    if (!_device)
        return -1;
    UsbDeviceIdentity identity;
    const int rc = _device->describe(identity);
    return rc < 0 ? rc : identity.productId;
}

UsbDeviceIdentity KestrovaAccessoryDevice::identity() const
{
    UsbDeviceIdentity identity;
    if (!_device || _device->describe(identity) < 0)
        return UsbDeviceIdentity();
    return identity;
}

int KestrovaAccessoryDevice::open()
{
    if (_open)
        return 0;
    if (!_device)
        return -1;
    const int rc = _device->open(kConfiguration, kInterface, kAlternateSetting);
    // A positive code from the device layer is reported as -1, so callers see only 0 or a negative
    // value.
    if (rc != 0)
        return rc < 0 ? rc : -1;
    _open = true;
    _interfaceNumber = kInterface;
    _outEndpoint = kOutEndpoint;
    _inEndpoint = kInEndpoint;
    return 0;
}

int KestrovaAccessoryDevice::read(uint8_t* buffer, int length, int timeoutMs)
{
    if (!_device || !_open)
        return -1;
    // Setting bit 7 marks the endpoint address as IN, as USB addressing requires.
    const uint8_t endpoint = static_cast<uint8_t>(_inEndpoint | 0x80);
    const unsigned timeout = timeoutMs < 0 ? 0u : static_cast<unsigned>(timeoutMs);
    int transferred = 0;
    int rc = _device->bulkTransfer(endpoint, buffer, length, &transferred, timeout);
    // A stalled endpoint is cleared and the transfer retried once; a failed clear or a second
    // error code is returned as is.
    if (rc == kErrorPipe) {
        const int cleared = _device->clearHalt(endpoint);
        if (cleared != 0)
            return cleared;
        transferred = 0;
        rc = _device->bulkTransfer(endpoint, buffer, length, &transferred, timeout);
    }
    // A timeout counts as success here: the bytes that arrived before it, possibly none, are
    // returned.
    if (rc == 0 || rc == kErrorTimeout)
        return transferred;
    return rc;
}

int KestrovaAccessoryDevice::write(const uint8_t* data, int length, int timeoutMs)
{
    if (!_device || !_open)
        return -1;
    int transferred = 0;
    // libusb takes a non-const buffer for both directions; an OUT transfer
    // only reads it.
    const int rc = _device->bulkTransfer(static_cast<uint8_t>(_outEndpoint), const_cast<uint8_t*>(data),
                                         length, &transferred,
                                         timeoutMs < 0 ? 0u : static_cast<unsigned>(timeoutMs));
    // Unlike read(), any nonzero code, a timeout included, replaces the transferred count.
    return rc != 0 ? rc : transferred;
}
