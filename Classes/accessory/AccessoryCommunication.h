#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "KestrovaAccessoryDevice.h"
#include "OutgoingPacket.h"
#include "UsbDeviceLog.h"

class UsbBus;

// The USB transport to at most one accessory. Its I/O thread looks for an
// accessory while none is open, opens the first one the client accepts,
// then per pass writes at most one queued packet and reads what arrived;
// everything it learns goes out through the six callbacks, all called on
// the I/O thread. Install the callbacks before start().
class AccessoryCommunication {
public:
    using ShouldConnect = std::function<bool(AccessoryCommunication*, KestrovaAccessoryDevice*)>;
    using DidConnect = std::function<void(AccessoryCommunication*, KestrovaAccessoryDevice*)>;
    using DidFailToConnect = std::function<void(AccessoryCommunication*, KestrovaAccessoryDevice*, int)>;
    using DidDisconnect = std::function<void(AccessoryCommunication*, KestrovaAccessoryDevice*, int)>;
    using DidReceiveData =
        std::function<void(AccessoryCommunication*, KestrovaAccessoryDevice*, const uint8_t*, unsigned)>;
    using DidWriteData = std::function<void(AccessoryCommunication*, KestrovaAccessoryDevice*, int, int)>;

    static constexpr int kReadBufferSize = 20000;
    static constexpr int kReadTimeoutMs = 300;
    static constexpr int kWriteTimeoutMs = 1000;

    // The real bus by default; tests hand in a scripted one.
    AccessoryCommunication();
    explicit AccessoryCommunication(UsbBus& bus);
    ~AccessoryCommunication(); // stops and joins the I/O thread, closes the device

    AccessoryCommunication(const AccessoryCommunication&) = delete;
    AccessoryCommunication& operator=(const AccessoryCommunication&) = delete;

    void setConnectionCallbacks(ShouldConnect shouldConnect, DidConnect didConnect,
                                DidFailToConnect didFailToConnect, DidDisconnect didDisconnect);
    void setDataCallbacks(DidReceiveData didReceiveData, DidWriteData didWriteData);

    // Starts the I/O thread; a second call while it runs does nothing.
    void start();
    // Raises the stop flag, wakes the thread and joins it; the thread closes
    // an open device (didDisconnect) before it ends. Safe to call twice.
    void stop();
    bool isRunning() const { return _running.load(); }

    void setSuspended(bool suspended) { _suspended.store(suspended); }
    bool isSuspended() const { return _suspended.load(); }
    // Lets go of the open device at the I/O thread's next pass
    // (didDisconnect), as an unplug would; the search goes on, and the
    // client's shouldConnect decides whether it is opened again. Any thread.
    void releaseDevice() { _releaseRequested.store(true); }

    // Queues a copy of the bytes; with ownsData the buffer (from malloc) is
    // the link's and freed here. False, queueing nothing and freeing
    // nothing, for null data or a length of 0 or less.
    bool queuePacket(uint8_t* data, int length, int tag, bool ownsData);
    size_t queuedPacketCount() const;

    // One pass of the I/O loop without its pause; returns true when a
    // device is open afterwards (the thread then pauses 1 ms, else 100 ms).
    // The thread calls it; tests drive it pass by pass.
    bool runPass();

private:
    void threadMain();
    void searchForDevice();
    void writeOnePacket();
    void closeDevice();

    UsbBus& _bus;
    std::thread _thread;
    std::atomic<bool> _running { false };
    std::atomic<bool> _stop { false };
    std::atomic<bool> _suspended { false };
    std::atomic<bool> _releaseRequested { false };
    std::mutex _wakeMutex;
    std::condition_variable _wake;

    std::unique_ptr<KestrovaAccessoryDevice> _device;
    // The devices of the last listing, told as they come and go.
    UsbDeviceLog _deviceLog;
    ShouldConnect _shouldConnect;
    DidConnect _didConnect;
    DidFailToConnect _didFailToConnect;
    DidDisconnect _didDisconnect;
    DidReceiveData _didReceiveData;
    DidWriteData _didWriteData;

    mutable std::mutex _queueMutex;
    std::deque<OutgoingPacket> _queue;
    std::unique_ptr<uint8_t[]> _readBuffer;
};
