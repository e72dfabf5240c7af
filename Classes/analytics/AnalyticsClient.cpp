/*
 * Keeps a queue of fixed-size analytics records in memory while a background thread ticks usage
 * counters and sends the records one at a time over a socket. start moves the queue stored in the
 * key-value store into memory and clears the store; stop joins the thread and writes the remaining
 * records back. lifecycleMutex serialises start, stop and enqueueRecord, queueMutex guards the
 * queue, and the app's keyValueStoreMutex guards the store; when both are taken, queueMutex is
 * always taken first. removedFromFront lets the sender, which works without the queue lock, tell
 * whether the front record changed while it was sending.
 */
#include "AnalyticsClient.h"

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#include "AnalyticsQueueCodec.h"
#include "AnalyticsRecordContents.h"
#include "AppState.h"
#include "LockWithRetry.h"
#include "PlatformQueries.h"
#include "RetryLock.h"
#include "SocketClient.h"
#include "UsageTick.h"
#include "WallClock.h"
#include "cocos2d/Application.h"
#include "cocos2d/UserDefault.h"

struct AnalyticsClient::State {
    std::deque<AnalyticsRecord> queue; // oldest first
    std::mutex queueMutex;
    // Records ever removed from the front of the queue (sent, or dropped by
    // the cap): the sender pops the record it sent only if it is still the
    // front one.
    uint64_t removedFromFront = 0;

    bool sendAtOnce = false; // the sender thread's own after start
    int64_t tickInterval = kTickInterval;
    int64_t sendInterval = kSendInterval;
    // Set to the current time by start, so the first tick and the first send each wait a full
    // interval unless sendAtOnce is set.
    int64_t lastTick = 0;
    int64_t lastSend = 0;
    Clock clock;

    SocketClient socket;

    std::mutex lifecycleMutex; // serialises start, stop and enqueueRecord
    std::thread thread;
    std::atomic<bool> running { false };
    std::atomic<bool> stopRequested { false };
    std::mutex wakeMutex;
    std::condition_variable wake;
};

namespace {

AppState* app()
{
    return AppState::getInstance();
}

int localHour(int64_t milliseconds)
{
    const std::time_t t = static_cast<std::time_t>(milliseconds / 1000);
    std::tm local {};
    // Seconds since the epoch as a local hour; 0 when the conversion fails. For example, 3,600,000
    // ms is t = 3600.
    return localtime_r(&t, &local) ? local.tm_hour : 0;
}

} // namespace

AnalyticsClient* AnalyticsClient::getInstance()
{
    // Function-local static, so its destructor runs at exit; it calls stop, which stores any
    // unsent records.
    static AnalyticsClient instance;
    return &instance;
}

AnalyticsClient::AnalyticsClient() : _state(new State)
{
}

AnalyticsClient::~AnalyticsClient()
{
    stop();
}

void AnalyticsClient::start(bool sendAtOnce)
{
    State& s = *_state;
    RetryLock lifecycle(s.lifecycleMutex);
    // A second start while the thread exists does nothing.
    if (s.thread.joinable())
        return;
    {
        RetryLock lock(s.queueMutex);
        s.queue.clear();
        // Loaded before the thread exists, so the sender sees the stored records on its first
        // pass.
        loadStoredQueue();
    }
    app()->resetUsageCounters();
    s.lastTick = s.lastSend = now();
    s.sendAtOnce = sendAtOnce;
    s.stopRequested = false;
    try {
        s.thread = std::thread([this] { run(); });
        // running is raised only once the thread exists, so enqueueRecord adds nothing when
        // creating the thread fails.
        s.running = true;
    } catch (const std::system_error&) {
        // Nothing runs; the records just taken out of the store go back.
        RetryLock lock(s.queueMutex);
        storeQueue(s.queue);
        s.queue.clear();
    }
}

void AnalyticsClient::stop()
{
    State& s = *_state;
    RetryLock lifecycle(s.lifecycleMutex);
    if (!s.thread.joinable())
        return;
    {
        RetryLock lock(s.wakeMutex);
        // Raised under wakeMutex, so the sender cannot check the predicate and then miss the
        // notify.
        s.stopRequested = true;
    }
    s.wake.notify_all();
    s.thread.join();
    s.running = false;
    RetryLock lock(s.queueMutex);
    storeQueue(s.queue);
    // Counts the stored records as removed, so an id the sender captured earlier no longer matches
    // the front.
    s.removedFromFront += s.queue.size();
    s.queue.clear();
}

void AnalyticsClient::enqueueRecord()
{
    State& s = *_state;
    RetryLock lifecycle(s.lifecycleMutex);
    // Because lifecycleMutex is held, no record can be added after stop has stored the queue.
    if (!s.running)
        return;
    AnalyticsRecord record;
    buildRecord(record.data());
    append(record);
}

bool AnalyticsClient::isRunning() const
{
    return _state->running;
}

// Writes AnalyticsRecord::kSlotSize bytes to destination and returns kBuiltLength, or -1 for a
// null destination.
int AnalyticsClient::buildRecord(uint8_t* destination)
{
    if (!destination)
        return -1;
    AppState* state = app();
    AnalyticsRecordContents c;
    if (cocos2d::Application* application = cocos2d::Application::getInstance()) {
        c.appVersion = application->getVersion();
        c.osVersion = application->getOSVersion();
        c.languageCode = application->getCurrentLanguageCode();
        c.countryCode = application->getCountryCode();
    }
    c.platformName = operatingSystemName();
    c.architecture = getProcessorArchitecture();
    state->ensureUuid();
    c.uuid = state->uuid();
    c.connected = state->accessoryConnected.load();
    {
        // The hardware info is copied under sweepMutex.
        RetryLock lock(state->sweepMutex);
        c.hardware = state->hardwareInfo;
    }
    c.copyCounters(state->usageCounters);
    const int64_t milliseconds = now();
    c.builtAt = milliseconds / 1000;
    c.demoFirstRun = state->demoFirstRunTimestamp();
    c.hardwareFirstConnect = state->hardwareFirstConnectTimestamp();
    const AnalyticsRecord record = c.toRecord();
    std::copy(record.data(), record.data() + AnalyticsRecord::kSlotSize, destination);
    return AnalyticsRecord::kBuiltLength;
}

void AnalyticsClient::tickUsageCounters()
{
    UsageTick::run(*app(), localHour(now()));
}

std::size_t AnalyticsClient::queuedCount()
{
    RetryLock lock(_state->queueMutex);
    return _state->queue.size();
}

void AnalyticsClient::setClock(Clock clock)
{
    _state->clock = std::move(clock);
}

void AnalyticsClient::setIntervals(int64_t tickMs, int64_t sendMs)
{
    _state->tickInterval = tickMs;
    _state->sendInterval = sendMs;
}

SocketClient& AnalyticsClient::socketClient()
{
    return _state->socket;
}

// The loop does nothing while the accessory is disconnected. The timers do not advance during that
// time either, so after reconnecting, a tick or send whose interval has passed is due at once.
void AnalyticsClient::run()
{
    State& s = *_state;
    AppState* state = app();
    while (!s.stopRequested) {
        const int64_t t = now();
        if (state->accessoryConnected) {
            const bool tickDue = s.sendAtOnce || t - s.lastTick >= s.tickInterval;
            const bool sendDue = s.sendAtOnce || t - s.lastSend >= s.sendInterval;
            if (tickDue) {
                tickUsageCounters();
                s.lastTick = t;
            }
            if (sendDue) {
                AnalyticsRecord record;
                buildRecord(record.data());
                // The counters are reset as soon as the record holding them is built, so no count
                // lands in two records.
                state->resetUsageCounters();
                append(record);
                sendPass();
                s.lastSend = t;
            }
            // sendAtOnce forces only the first connected pass.
            s.sendAtOnce = false;
        }
        // One millisecond between passes; stop wakes it at once.
        lockWithRetry(s.wakeMutex);
        // The mutex is adopted, already locked, so that wait_for can release it while waiting.
        std::unique_lock<std::mutex> lock(s.wakeMutex, std::adopt_lock);
        s.wake.wait_for(lock, std::chrono::milliseconds(1), [&s] { return s.stopRequested.load(); });
    }
    s.running = false;
}

// Each record gets its own connection. A failed connect or short write ends the pass and leaves
// the record at the front for the next one; an empty queue or a stop request also ends it.
void AnalyticsClient::sendPass()
{
    State& s = *_state;
    std::string host;
    uint16_t port = 0;
    if (!destination(&host, &port))
        return;
    // The front record is copied out and sent without the queue mutex, so
    // enqueueRecord and stop never wait for the network.
    while (!s.stopRequested) {
        AnalyticsRecord front;
        uint64_t frontId = 0;
        {
            RetryLock lock(s.queueMutex);
            if (s.queue.empty())
                return;
            front = s.queue.front();
            frontId = s.removedFromFront;
        }
        const int length = front.length();
        const bool sent = s.socket.connect(host, port) && s.socket.sendAll(front.data(), length) == length;
        s.socket.disconnect();
        if (!sent)
            return;
        RetryLock lock(s.queueMutex);
        // A changed removedFromFront means the sent record was dropped by the cap or stored by
        // stop, and the front is now a different record, so it is kept.
        if (s.removedFromFront == frontId && !s.queue.empty()) {
            s.queue.pop_front();
            ++s.removedFromFront;
        }
    }
}

bool AnalyticsClient::destination(std::string* host, uint16_t* port)
{
    int value = kDefaultPort;
    {
        RetryLock lock(app()->keyValueStoreMutex);
        cocos2d::UserDefault* store = cocos2d::UserDefault::getInstance();
        *host = store->getStringForKey(kHostKey, "");
        value = store->getIntegerForKey(kPortKey, kDefaultPort);
    }
    // False when no host is set or the port lies outside 1..65535.
    if (host->empty() || value < 1 || value > 65535)
        return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

bool AnalyticsClient::loadStoredQueue()
{
    State& s = *_state;
    RetryLock lock(app()->keyValueStoreMutex);
    cocos2d::UserDefault* store = cocos2d::UserDefault::getInstance();
    const cocos2d::Data stored = store->getDataForKey(kQueueKey);
    for (const AnalyticsRecord& record : AnalyticsQueueCodec::decode(stored.getBytes(), stored.getSize()))
        s.removedFromFront += AnalyticsQueueCodec::append(s.queue, record);
    // The records now live in memory; stop (or the exit) stores them again.
    store->setDataForKey(kQueueKey, cocos2d::Data());
    store->flush();
    // True when anything was stored under the key.
    return !stored.isNull();
}

void AnalyticsClient::dropUndecodableStoredQueue()
{
    RetryLock lock(app()->keyValueStoreMutex);
    cocos2d::UserDefault* store = cocos2d::UserDefault::getInstance();
    // Returns at once when the key reads back empty.
    if (store->getStringForKey(kQueueKey, "").empty())
        return;
    const cocos2d::Data stored = store->getDataForKey(kQueueKey);
    // The stored bytes are decoded and re-encoded. A size that differs from the stored size, or no
    // stored data, means some of it did not decode, so only the records that did are written back.
    const std::vector<uint8_t> kept =
        AnalyticsQueueCodec::encode(AnalyticsQueueCodec::decode(stored.getBytes(), stored.getSize()));
    if (!stored.isNull() && kept.size() == stored.getSize())
        return;
    writeQueue(*store, kept);
}

void AnalyticsClient::storeQueue(const std::deque<AnalyticsRecord>& records)
{
    // Encoded before the store lock is taken, to keep the time spent holding it short.
    const std::vector<uint8_t> bytes = AnalyticsQueueCodec::encode(records);
    RetryLock lock(app()->keyValueStoreMutex);
    writeQueue(*cocos2d::UserDefault::getInstance(), bytes);
}

// The caller holds keyValueStoreMutex. Empty bytes write empty data, which clears the stored
// queue.
void AnalyticsClient::writeQueue(cocos2d::UserDefault& store, const std::vector<uint8_t>& bytes)
{
    cocos2d::Data data;
    if (!bytes.empty())
        data.copy(bytes.data(), bytes.size());
    store.setDataForKey(kQueueKey, data);
    store.flush();
}

void AnalyticsClient::append(const AnalyticsRecord& record)
{
    RetryLock lock(_state->queueMutex);
    _state->removedFromFront += AnalyticsQueueCodec::append(_state->queue, record);
}

int64_t AnalyticsClient::now() const
{
    // The injected clock when one is set, otherwise the wall clock in milliseconds.
    return _state->clock ? _state->clock() : nowMilliseconds();
}
