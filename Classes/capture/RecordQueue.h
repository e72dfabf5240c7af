#pragma once

#include "HistoryRecorder.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The records handed to the live capture database, kept in the order they
// were handed and written on a thread of its own. Whoever hands one (the
// accessory's reader under the sweep mutex, a frame trimming the history, a
// menu) only takes the queue's own small mutex, under which nothing else is
// taken: none of them waits for the database's locks or for its disk.
//
// A record carries copies of everything it writes, taken as it is handed
// (under the locks its caller holds) and stamped then: written seconds
// later, it still says what it said then, and a sweep names the settings
// row that was current when it was taken, since that row was handed, and
// so is written, before it.
//
// The writer writes one record at a time and never waits inside SQLite for
// the write lock: while another connection holds it (another program on
// the live database, with a change pending), an attempt leaves the record
// where it is, and the writer tries again every kRetryMs, holding no lock
// meanwhile. Readings that arrive while kMaxRecords (or kMaxBytes) wait are
// dropped and counted; every other record always goes in.
class RecordQueue {
public:
    struct Record {
        // Writes the record through the recorder, stamped `at`.
        std::function<void(HistoryRecorder&, int64_t at)> write;
        // A reading (a sweep, power samples, an access-point list), dropped
        // past the bound. The rows the readings name or that change what
        // they mean (hardware, settings, a fresh history, a clear, a trim)
        // are never dropped: they are few and small.
        bool reading = false;
        // The memory it holds, counted against kMaxBytes.
        size_t bytes = 0;
        // When it was handed, by the queue's clock.
        int64_t at = 0;
    };
    enum class Attempt { Written, Locked };
    // Writes a record unless another connection holds the database's write
    // lock (Locked: nothing written). A record that fails for another
    // reason (a full disk) is Written: it is not tried again. Runs on the
    // writer's thread, holding none of the queue's locks.
    using Writer = std::function<Attempt(const Record&)>;

    // What the queue tells, on the writer's thread, holding none of its
    // locks.
    struct Report {
        enum Kind {
            // The writer has met the write lock held for kReportAfterMs, or
            // a reading was dropped: the recording waits. `queued` records
            // wait.
            Waiting,
            // Every record handed since is written: the recording has
            // caught up after `waitedMs`, having dropped `dropped` readings
            // past the bound meanwhile.
            CaughtUp,
            // Stopped with `queued` records still waiting, which are dropped,
            // besides `dropped` readings past the bound.
            Closed,
        };
        Kind kind = Waiting;
        size_t queued = 0;
        uint64_t dropped = 0;
        int64_t waitedMs = 0;
    };
    using Reporter = std::function<void(const Report&)>;

    // Ten minutes of sweeps at the fastest rate (one every 100 ms), some
    // 6 MB of the largest sweeps; the bytes bound the long access-point
    // lists (up to 65,535 networks each).
    static constexpr size_t kMaxRecords = 6000;
    static constexpr size_t kMaxBytes = size_t(64) << 20;
    // How often a held lock is tried again.
    static constexpr int kRetryMs = 10;
    // How long the lock may hold up the writer before it is told: our own
    // connections hold it for a millisecond or two.
    static constexpr int kReportAfterMs = 200;
    // How long a stop goes on writing before it drops what still waits.
    static constexpr int kCloseWaitMs = 250;

    RecordQueue();
    ~RecordQueue();
    RecordQueue(const RecordQueue&) = delete;
    RecordQueue& operator=(const RecordQueue&) = delete;

    // Starts the writer's thread. False when it is running already or no
    // thread can be made.
    bool start(Writer writer, Reporter reporter);
    // Hands a record, stamped now: any thread, under any lock. Dropped
    // when the queue is not running, and, for a reading, when the bound is
    // reached (counted for the reports).
    void hand(Record record);
    // Waits until every record handed before the call is written (or
    // dropped), unless the lock is held: then until one attempt begun after
    // the call has met it. So a reader sees what was handed before it
    // whenever the database can be written, and never waits long for a
    // lock. Returns at once when not running. Never called under a lock
    // that the writer takes.
    void awaitHanded();
    // Writes what waits for up to kCloseWaitMs, drops what is left (Closed
    // report), and joins the thread. Records handed from then on are
    // dropped until the next start.
    void stop();

    // Replaces the clock the records are stamped with (tests); null: the
    // wall clock.
    void setClock(HistoryRecorder::Clock clock);
    // Replaces the bound (tests); 0 restores either.
    void setBound(size_t records, size_t bytes);

private:
    using Steady = std::chrono::steady_clock;

    void run();
    // After an attempt, under `lock`: tells of a wait that has begun or
    // ended. Unlocks while the reporter runs.
    void noteDelay(std::unique_lock<std::mutex>& lock, Steady::time_point now);
    void tell(std::unique_lock<std::mutex>& lock, const Report& report);

    // One stop at a time.
    std::mutex stopMutex_;
    std::mutex mutex_;
    // The writer waits on it for records, a retry or a stop.
    std::condition_variable wake_;
    // Readers wait on it for the writer's progress (awaitHanded).
    std::condition_variable progress_;
    std::thread thread_;
    Writer writer_;
    Reporter reporter_;
    HistoryRecorder::Clock clock_;
    size_t maxRecords_ = kMaxRecords;
    size_t maxBytes_ = kMaxBytes;

    std::deque<Record> records_;
    size_t bytes_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    Steady::time_point closeDeadline_;
    // Records accepted, and records written or dropped at a stop.
    uint64_t handed_ = 0;
    uint64_t settled_ = 0;
    // Attempts begun, and the last one that met the lock.
    uint64_t attempts_ = 0;
    uint64_t lastLocked_ = 0;
    // A reader asks for an attempt now.
    bool retryNow_ = false;
    // Since when the front record has met the lock.
    std::optional<Steady::time_point> lockedSince_;
    // A wait has been told (Waiting), and since when.
    bool waiting_ = false;
    Steady::time_point waitingSince_;
    // Readings dropped past the bound since the last report of a wait's end.
    uint64_t dropped_ = 0;
};
