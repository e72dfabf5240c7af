#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AnalyticsRecord.h"

namespace cocos2d {
class UserDefault;
}
class SocketClient;

// Keeps the usage records not yet delivered and delivers them from a sender
// thread that runs while an accessory connection is up: while an accessory
// is connected it ticks the usage counters once a minute and builds and sends
// a record once an hour, the first pass at once after start(true). Each
// record goes over its own TCP connection to the host of the key-value
// setting "AnalyticsHost" (no default: without it nothing is resolved or
// sent) on "AnalyticsPort" (13335 when unset). Delivery is oldest first and
// stops at the first failure until the next pass. Unsent records survive
// disconnections and restarts under "analyticsPacket"; the queue holds at
// most 500 (the oldest is dropped).
//
// Locks: the queue mutex is never held across network I/O or while the
// sweep mutex is taken; the key-value store mutex is taken after it, never
// before. start, stop and enqueueRecord are serialised with each other.
class AnalyticsClient {
public:
    using Clock = std::function<int64_t()>; // wall-clock milliseconds

    static constexpr int kDefaultPort = 13335;
    static constexpr int64_t kTickInterval = 60000;     // ms
    static constexpr int64_t kSendInterval = 3600000;   // ms
    static constexpr const char* kQueueKey = "analyticsPacket";
    static constexpr const char* kHostKey = "AnalyticsHost";
    static constexpr const char* kPortKey = "AnalyticsPort";

    // The process-wide client, created on first use, destroyed at exit.
    static AnalyticsClient* getInstance();

    // Tests make their own.
    AnalyticsClient();
    // Stops and stores like stop() when still running.
    ~AnalyticsClient();
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    // Start-up: rewrites the stored queue as the records that decode from
    // it. A stored value that is not base64, or bytes past the last record
    // that decodes (a damaged or edited file), are dropped rather than kept
    // in the settings file, which every save writes whole.
    static void dropUndecodableStoredQueue();

    // Nothing when running. Otherwise moves the stored records into the
    // queue (storing an empty value), zeroes the usage counters and starts
    // the sender thread; with `sendAtOnce` its first pass with a connected
    // accessory ticks and sends without waiting.
    void start(bool sendAtOnce);
    // Nothing when not running. Otherwise stops and joins the sender thread,
    // then stores the whole queue under "analyticsPacket" and empties it.
    void stop();
    // Nothing when not running. Otherwise builds a record and queues it.
    void enqueueRecord();
    bool isRunning() const;

    // Fills `destination` (700 bytes at least) with a record built from the
    // application state, the platform and the clock; 616, or -1 for null.
    int buildRecord(uint8_t* destination);
    // Advances the usage counters once (the current local hour's too).
    void tickUsageCounters();

    // Records queued in memory now.
    std::size_t queuedCount();

    // --- seams for tests (set while stopped) ---------------------------------
    void setClock(Clock clock); // null restores the wall clock
    void setIntervals(int64_t tickMs, int64_t sendMs);
    SocketClient& socketClient();

private:
    struct State;

    void run();
    void sendPass();
    // The host and port to deliver to; false when no host is set or the
    // port is not one.
    bool destination(std::string* host, uint16_t* port);
    // Under the queue mutex: appends the stored records, then stores an
    // empty value; true when a stored value was present.
    bool loadStoredQueue();
    // Writes `records` as the stored form under "analyticsPacket".
    void storeQueue(const std::deque<AnalyticsRecord>& records);
    // The same for stored bytes; the caller holds the key-value store mutex.
    static void writeQueue(cocos2d::UserDefault& store, const std::vector<uint8_t>& bytes);
    void append(const AnalyticsRecord& record);
    int64_t now() const;

    std::unique_ptr<State> _state;
};
