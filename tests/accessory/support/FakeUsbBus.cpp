/*
 * Implements a UsbBus whose devices answer from FakeDeviceScript objects, each shared by the test
 * and every FakeUsbDevice made for it. listDevices makes one device per script that describes
 * without error. Every device call locks its script's mutex, takes the next scripted step and
 * updates the record fields. Reads go only to endpoint 0x84 and writes only to 0x03; any other
 * endpoint gets -1.
 */
#include "FakeUsbBus.h"

#include <algorithm>
#include <cstring>

namespace {

// Returned when no read step is left, with nothing transferred.
constexpr int kTimeout = -7;

class FakeUsbDevice : public UsbDevice {
public:
    explicit FakeUsbDevice(std::shared_ptr<FakeDeviceScript> script) : _script(std::move(script)) {}

    int describe(UsbDeviceIdentity& identity) override
    {
        std::lock_guard<std::mutex> lock(_script->mutex);
        if (_script->describeResult != 0)
            return _script->describeResult;
        identity = _script->identity;
        return 0;
    }

    int open(int configuration, int interfaceNumber, int alternateSetting) override
    {
        std::lock_guard<std::mutex> lock(_script->mutex);
        ++_script->openCalls;
        _script->lastOpenArguments = { static_cast<uint8_t>(configuration),
                                       static_cast<uint8_t>(interfaceNumber),
                                       static_cast<uint8_t>(alternateSetting) };
        // _open is set only on success, so close counts only devices that really opened.
        _open = _script->openResult == 0;
        return _script->openResult;
    }

    int bulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred, unsigned) override
    {
        std::lock_guard<std::mutex> lock(_script->mutex);
        *transferred = 0;
        // Bit 0x80 marks an IN endpoint (device to host) in USB.
        if (endpoint & 0x80) {
            // Counts every read attempt, including wrong endpoints and an empty queue.
            ++_script->readCalls;
            if (endpoint != 0x84)
                return -1;
            if (_script->reads.empty())
                return kTimeout;
            FakeDeviceScript::Step step = std::move(_script->reads.front());
            _script->reads.pop_front();
            // A step longer than the buffer is cut: 10 scripted bytes into a 4-byte read copy 4,
            // and the other 6 are lost.
            const int n = std::min<int>(length, static_cast<int>(step.bytes.size()));
            if (n > 0)
                std::memcpy(data, step.bytes.data(), static_cast<size_t>(n));
            *transferred = n;
            // The step's result is returned even when bytes were copied, so one step can deliver
            // data and an error together.
            return step.result;
        }
        if (endpoint != 0x03)
            return -1;
        FakeDeviceScript::Step step;
        if (!_script->writes.empty()) {
            step = _script->writes.front();
            _script->writes.pop_front();
        }
        // Example: count 3 on a 5-byte write records and reports 3 bytes; with no step or count -1
        // all bytes are accepted.
        const int n = step.count < 0 ? length : std::min(length, step.count);
        _script->written.emplace_back(data, data + n);
        *transferred = n;
        return step.result;
    }

    int clearHalt(uint8_t) override
    {
        std::lock_guard<std::mutex> lock(_script->mutex);
        ++_script->clearHaltCalls;
        return _script->clearHaltResult;
    }

    void close() override
    {
        std::lock_guard<std::mutex> lock(_script->mutex);
        if (_open)
            ++_script->closeCalls;
        _open = false;
    }

    // A device destroyed while open adds one close, and never a second after an explicit close.
    ~FakeUsbDevice() override { close(); }

private:
    std::shared_ptr<FakeDeviceScript> _script;
    bool _open = false;
};

} // namespace

std::shared_ptr<FakeDeviceScript> FakeUsbBus::addDevice(int vendorId, int productId)
{
    auto script = std::make_shared<FakeDeviceScript>();
    script->identity.vendorId = vendorId;
    script->identity.productId = productId;
    std::lock_guard<std::mutex> lock(_mutex);
    _devices.push_back(script);
    return script;
}

void FakeUsbBus::removeAll()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _devices.clear();
}

// Appends to `devices` without clearing it; the return value is the number added.
int FakeUsbBus::listDevices(std::vector<std::unique_ptr<UsbDevice>>& devices)
{
    std::lock_guard<std::mutex> lock(_mutex);
    ++_listCalls;
    // A negative list result still counts the call but adds no devices.
    if (_listResult < 0)
        return _listResult;
    int count = 0;
    for (const auto& script : _devices) {
        UsbDeviceIdentity identity;
        // The probe never opened, so its destructor leaves closeCalls unchanged.
        FakeUsbDevice probe(script);
        if (probe.describe(identity) != 0)
            continue;
        devices.push_back(std::make_unique<FakeUsbDevice>(script));
        ++count;
    }
    return count;
}
