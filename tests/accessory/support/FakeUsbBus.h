#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "UsbBus.h"

// A scripted device: what it answers to open, reads and writes, and a record
// of what the code did with it. Shared between the test and the device
// objects the bus hands out, guarded for the I/O thread.
struct FakeDeviceScript {
    struct Step {
        int result = 0;            // libusb code of the transfer
        std::vector<uint8_t> bytes; // read: what arrives; write: ignored
        int count = -1;            // write: bytes accepted (-1: all)
    };

    UsbDeviceIdentity identity;
    int describeResult = 0;
    int openResult = 0;
    int clearHaltResult = 0;
    std::deque<Step> reads;  // empty: time-out with nothing received
    std::deque<Step> writes; // empty: everything accepted

    // Record.
    int openCalls = 0;
    int closeCalls = 0;
    int clearHaltCalls = 0;
    int readCalls = 0;
    std::vector<std::vector<uint8_t>> written;
    std::vector<uint8_t> lastOpenArguments;

    std::mutex mutex;
};

class FakeUsbBus : public UsbBus {
public:
    // Adds a device to the bus; the script stays reachable for the test.
    std::shared_ptr<FakeDeviceScript> addDevice(int vendorId, int productId);
    void removeAll();
    void setListResult(int result) { _listResult = result; }
    int listCalls() const { return _listCalls; }

    int listDevices(std::vector<std::unique_ptr<UsbDevice>>& devices) override;

private:
    std::mutex _mutex;
    std::vector<std::shared_ptr<FakeDeviceScript>> _devices;
    int _listResult = 0;
    int _listCalls = 0;
};
