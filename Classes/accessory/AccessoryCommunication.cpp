/*
 * Drives a single USB accessory from its own thread. threadMain calls runPass over and over and
 * sleeps on a condition variable between passes; stop() raises _stop under _wakeMutex and wakes
 * it. Each pass either searches the bus (no device), closes the device (suspended or release
 * requested), or writes one queued packet and then reads. The atomic flags let other threads steer
 * the loop, and the outgoing queue is shared under _queueMutex. _device is touched only by the
 * pass loop and by the destructor after the thread has been joined.
 */
#include "AccessoryCommunication.h"

#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

#include "AccessoryDeviceManager.h"
#include "RetryLock.h"
#include "UsbBus.h"

AccessoryCommunication::AccessoryCommunication()
    : AccessoryCommunication(AccessoryDeviceManager::getInstance())
{
}

AccessoryCommunication::AccessoryCommunication(UsbBus& bus)
    : _bus(bus)
    , _readBuffer(new uint8_t[kReadBufferSize])
{
}

AccessoryCommunication::~AccessoryCommunication()
{
    // The I/O thread has been joined once stop() returns, so resetting _device below cannot race
    // with a pass.
    stop();
    // A device still open here was driven pass by pass (no thread): it is
    // closed without callbacks, whose owner may already be gone.
    _device.reset();
}

void AccessoryCommunication::setConnectionCallbacks(ShouldConnect shouldConnect, DidConnect didConnect,
                                                    DidFailToConnect didFailToConnect,
                                                    DidDisconnect didDisconnect)
{
    _shouldConnect = std::move(shouldConnect);
    _didConnect = std::move(didConnect);
    _didFailToConnect = std::move(didFailToConnect);
    _didDisconnect = std::move(didDisconnect);
}

void AccessoryCommunication::setDataCallbacks(DidReceiveData didReceiveData, DidWriteData didWriteData)
{
    _didReceiveData = std::move(didReceiveData);
    _didWriteData = std::move(didWriteData);
}

void AccessoryCommunication::start()
{
    // A thread object that has finished but was never joined also blocks a new start until stop()
    // joins it.
    if (_running.load() || _thread.joinable())
        return;
    _stop.store(false);
    _running.store(true);
    // If the thread cannot be created, _running goes back to false and isRunning() reports it.
    try {
        _thread = std::thread(&AccessoryCommunication::threadMain, this);
    } catch (const std::system_error&) {
        _running.store(false);
    }
}

void AccessoryCommunication::stop()
{
    {
        // _stop is set under the wait mutex so the thread cannot test its predicate, miss this
        // store and then sleep through the notify.
        std::lock_guard<std::mutex> lock(_wakeMutex);
        _stop.store(true);
    }
    _wake.notify_all();
    if (_thread.joinable())
        _thread.join();
}

bool AccessoryCommunication::queuePacket(uint8_t* data, int length, int tag, bool ownsData)
{
    if (!data || length <= 0)
        return false;
    OutgoingPacket packet;
    // The bytes are copied before the caller's buffer may be freed on the next lines.
    packet.data.assign(data, data + length);
    packet.tag = tag;
    if (ownsData)
        std::free(data);
    RetryLock lock(_queueMutex);
    _queue.push_back(std::move(packet));
    return true;
}

size_t AccessoryCommunication::queuedPacketCount() const
{
    RetryLock lock(_queueMutex);
    return _queue.size();
}

void AccessoryCommunication::threadMain()
{
    while (!_stop.load()) {
        const bool connected = runPass();
        std::unique_lock<std::mutex> lock(_wakeMutex);
        // The predicate makes the wait end early when stop() is called, so a stop never waits out
        // the full 100 ms.
        _wake.wait_for(lock, connected ? std::chrono::milliseconds(1) : std::chrono::milliseconds(100),
                       [this] { return _stop.load(); });
    }
    // A device still open when the loop ends is closed here, on the I/O thread, so didDisconnect
    // fires.
    if (_device)
        closeDevice();
    _running.store(false);
}

bool AccessoryCommunication::runPass()
{
    if (!_device) {
        // A release asked for a device that has gone already.
        _releaseRequested.store(false);
        if (!_suspended.load())
            searchForDevice();
        return _device != nullptr;
    }
    // exchange(false) consumes one release request, so it closes the device exactly once.
    if (_suspended.load() || _releaseRequested.exchange(false)) {
        closeDevice();
        return false;
    }
    // An unopened device skips I/O but still counts as connected, so the thread keeps the 1 ms
    // pause.
    if (!_device->isOpen())
        return true;

    // One packet goes out before each read, so a queue of N packets takes N passes to drain.
    writeOnePacket();

    const int received = _device->read(_readBuffer.get(), kReadBufferSize, kReadTimeoutMs);
    // A read of 0 (a timeout) does nothing. A negative result closes the device and calls
    // didDisconnect.
    if (_didReceiveData) {
        if (received > 0)
            _didReceiveData(this, _device.get(), _readBuffer.get(), static_cast<unsigned>(received));
        else if (received < 0)
            closeDevice();
    }
    return _device != nullptr;
}

void AccessoryCommunication::searchForDevice()
{
    std::vector<std::unique_ptr<UsbDevice>> found;
    const int listed = _bus.listDevices(found);
    // A failed listing leaves the device log unchanged.
    if (listed < 0)
        return;
    std::vector<UsbDeviceIdentity> identities;
    for (const std::unique_ptr<UsbDevice>& device : found) {
        UsbDeviceIdentity identity;
        if (device && device->describe(identity) == 0)
            identities.push_back(identity);
    }
    // The device log hears of every successful listing, even an empty one and even with no
    // shouldConnect installed.
    _deviceLog.noteListing(identities);
    if (listed < 1 || !_shouldConnect)
        return; // everything listed is released with the vector

    for (std::unique_ptr<UsbDevice>& usbDevice : found) {
        if (!usbDevice)
            continue;
        // Ownership moves into the candidate, so a rejected or failed candidate destroys its USB
        // device at the end of this iteration.
        auto candidate = std::make_unique<KestrovaAccessoryDevice>(std::move(usbDevice));
        if (!_shouldConnect(this, candidate.get()))
            continue;
        const int rc = candidate->open();
        // The first candidate that opens wins, and the search stops there.
        if (rc == 0) {
            _device = std::move(candidate);
            if (_didConnect)
                _didConnect(this, _device.get());
            return; // the devices not opened are released with the vector
        }
        // Each candidate that fails to open is reported, and the search goes on with the next one.
        if (_didFailToConnect)
            _didFailToConnect(this, candidate.get(), rc);
    }
}

void AccessoryCommunication::writeOnePacket()
{
    OutgoingPacket packet;
    {
        RetryLock lock(_queueMutex);
        if (_queue.empty())
            return;
        packet = std::move(_queue.front());
        _queue.pop_front();
    }
    const int length = static_cast<int>(packet.data.size());
    int sent = 0;
    int last = 0;
    // Partial writes are resumed from where they stopped, and a result of 0 or less ends the
    // attempt.
    while (sent < length) {
        last = _device->write(packet.data.data() + sent, length - sent, kWriteTimeoutMs);
        if (last <= 0)
            break;
        sent += last;
    }
    // The tag comes back with 0 when the last write made progress, that is when every byte was
    // sent, and with -1 otherwise. For example, 100 bytes sent as 60 then 40 report 0.
    if (_didWriteData)
        _didWriteData(this, _device.get(), packet.tag, last > 0 ? 0 : -1);
}

void AccessoryCommunication::closeDevice()
{
    // didDisconnect sees the device before it is destroyed, always with code 0.
    if (_didDisconnect)
        _didDisconnect(this, _device.get(), 0);
    _device.reset();
}
