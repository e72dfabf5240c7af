#pragma once

#include "HistoryRecorder.h"
#include "WatchedWrites.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
// The writer takes what waits in batches, each written in one transaction
// (a slow disk costs a commit a batch, not a commit a record), and never
// waits inside SQLite for the write lock: while another connection holds
// it (another program on the live database, with a change pending), an
// attempt leaves the batch where it is, and the writer tries again every
// kRetryMs, holding no lock meanwhile. Our own connections hold that lock
// for a millisecond or two now and then: a lock met for less than
// kLockGraceMs counts for nothing. Readings that arrive while kMaxRecords
// (or kMaxBytes) wait are dropped and counted; every other record always
// goes in.
//
// A point may be handed among the records (handPoint), for a range of event
// times: the writer stops its batch before it, and once every record handed
// before it is written or dropped, and before any handed after it is
// written, it tells the point. A save marks its click so, and takes its
// snapshot of the database there (SavePoint). A save of a range need not
// wait for records that change no event of it (readings stamped after the
// range, rows no event of it names): once those that do are settled, the
// point may be told early, on the thread that awaits it (awaitPoint), while
// the writer has not yet passed it.
//
// Before its first batch the writer may make what it writes into (start's
// Preparer: the live database made afresh), which a slow disk may hold up
// for seconds: records handed meanwhile wait, as behind a lock.
//
// A thread of its own watches the writer (kWatchThreadName): a batch that a
// slow or stalled disk holds up is told while it lasts, which the writer,
// held in a write, cannot tell.
class RecordQueue {
public:
    // A range of event times, [from, to]; a negative bound stands for every
    // event (as CaptureExport takes it).
    struct Range {
        Range()
            : from(-1)
            , to(-1)
        {
        }
        Range(int64_t first, int64_t last)
            : from(first)
            , to(last)
        {
        }
        int64_t from;
        int64_t to;
        bool whole() const { return from < 0 || to < 0; }
    };

    struct Record {
        // Writes the record through the recorder, stamped `at`.
        std::function<void(HistoryRecorder&, int64_t at)> write;
        // A reading (a sweep, power samples, an access-point list), dropped
        // past the bound. The rows the readings name or that change what
        // they mean (hardware, settings, a fresh history, a clear, a trim)
        // are never dropped: they are few and small.
        bool reading = false;
        // How many events it writes (a reading, a settings row's event, a
        // clear): what a save's wait counts as readings still to come.
        uint8_t events = 0;
        // Which events it changes: none (a hardware row, a settings row
        // without its event, which only the events after it name), the one
        // it writes at its own stamp, those of [spanFrom, spanTo] (a trim),
        // or every one (a fresh history empties the tables).
        enum class Changes : uint8_t { Nothing, OwnTime, Span, Everything };
        Changes changes = Changes::Nothing;
        int64_t spanFrom = 0;
        int64_t spanTo = -1;
        // The memory it holds, counted against kMaxBytes.
        size_t bytes = 0;
        // When it was handed, by the queue's clock, and by the steady
        // clock (how long it has waited).
        int64_t at = 0;
        std::chrono::steady_clock::time_point queuedAt;
        // Its place in the order handed, from 1.
        uint64_t number = 0;
        // Set for a point (handPoint), which writes nothing.
        bool point = false;

        // Whether it changes an event of `range` (a save of it waits for it).
        bool changesAny(const Range& range) const;
    };

    // The records at the front of the queue, handed to the writer in
    // order; the writer says what became of them.
    struct Batch {
        std::vector<const Record*> records;
        // Set by the writer, one per record: what became of it
        // (HistoryRecorder::WriteOutcome).
        std::vector<uint8_t> outcomes;
        // Set by the writer: the first `settled` records are done with;
        // the rest stay at the front, to be tried again.
        size_t settled = 0;
        // Set by the writer: another connection held the write lock, and
        // nothing was settled.
        bool locked = false;
    };
    // Writes a batch. Runs on the writer's thread, holding none of the
    // queue's locks. Anything it throws drops the batch's first record.
    using Writer = std::function<void(Batch& batch)>;
    // Makes what the writer writes into, on its thread, before the first
    // batch, the close's cut-off reaching its writes: false when it could
    // not, and the queue then ends, dropping what was handed. Nothing it
    // throws leaves it (a throw is a failure).
    using Preparer = std::function<bool()>;

    // Why records wait, or were dropped unwritten.
    enum class Cause {
        // Another connection holds the database's write lock.
        Locked,
        // The writes do not keep up with what is handed (a slow disk).
        Slow,
    };

    // What the queue tells, on the writer's thread or the watcher's (one
    // report at a time, in order), holding none of its locks.
    struct Report {
        enum Kind {
            // The writer has met the write lock held for kReportAfterMs, a
            // record has waited kSlowReportMs while the disk held a batch
            // up, or a reading was dropped past the bound: the recording
            // waits. `queued` records wait.
            Waiting,
            // The recording has caught up after `waitedMs`: everything
            // handed since the wait began is settled, and no new wait has
            // begun for the spell's quiet time after (one that did was the
            // same spell, told once). Meanwhile `dropped` readings were
            // dropped past the bound, and `failed` records could not be
            // written (a full disk, a failing one): those are lost.
            CaughtUp,
            // Stopped with `queued` records unwritten (still waiting, in a
            // batch that the close cut off, or in one that a stalled disk
            // still holds as the close ends), which are dropped, besides
            // `dropped` readings past the bound.
            Closed,
            // `unwritable` records threw as they were written (no memory
            // for them): each was dropped, its writes rolled back.
            Unwritable,
        };
        Kind kind = Waiting;
        // What held the recording up (Waiting, CaughtUp, Closed).
        Cause cause = Cause::Locked;
        size_t queued = 0;
        uint64_t dropped = 0;
        uint64_t failed = 0;
        int64_t waitedMs = 0;
        uint64_t unwritable = 0;
        // Why the `failed` records could not be written, in the system's or
        // SQLite's words (the store tells it: HistoryStore).
        std::string failure;
    };
    using Reporter = std::function<void(const Report&)>;

    // How a wait for the records handed before it ended (awaitHanded).
    struct Awaited {
        // Every one of them was written or dropped.
        bool settled = false;
        // How many of them were dropped unwritten (a failed write, one that
        // threw, the close).
        uint64_t lost = 0;
        // Why the last of those was dropped.
        enum class Loss { None, WriteFailed, Threw, Closed };
        Loss loss = Loss::None;
        // `stopped` ended the wait first.
        bool stopped = false;
        // For a point: the queue stopped before every record before it was
        // written (they are dropped, and counted in `lost`), or it was
        // handed to a queue that did not run.
        bool closed = false;
    };
    // Told on the waiting thread once a wait has lasted kTellAfterMs (from
    // when its `wanted` first said so, where it has one): what holds it up,
    // and how many of the events it waits for are not yet written; again
    // whenever what holds it up changes; and, once a wait that was told
    // ends with everything written or dropped, with `remaining` 0.
    using WaitNotice = std::function<void(Cause cause, uint64_t remaining)>;
    // Told, holding none of the queue's locks, when a point is reached (on
    // the writer's thread), or told early (on the thread that awaits it):
    // what became of the records of its range handed before it. Nothing it
    // throws leaves it.
    using PointReached = std::function<void(const Awaited& before)>;

    // Ten minutes of sweeps at the fastest rate (one every 100 ms), some
    // 6 MB of the largest sweeps; the bytes bound the long access-point
    // lists (up to 65,535 networks each).
    static constexpr size_t kMaxRecords = 6000;
    static constexpr size_t kMaxBytes = size_t(64) << 20;
    // The most one batch takes: a commit writes at most some 4 MB.
    static constexpr size_t kBatchRecords = 1000;
    static constexpr size_t kBatchBytes = size_t(4) << 20;
    // How often a held lock is tried again, and how long it may be met
    // before it counts as held by another program (ours hold it for a
    // millisecond or two); within that grace it is tried every millisecond.
    static constexpr int kRetryMs = 10;
    static constexpr int kLockGraceMs = 20;
    // How long the lock may hold up the writer before it is told.
    static constexpr int kReportAfterMs = 200;
    // How long a record may wait, while the disk holds up the batch under
    // way (its writes have taken kSlowWritesMs), before the recording is
    // told to wait for the disk.
    static constexpr int kSlowReportMs = 1000;
    // How long the writer must have kept up, after a wait that was told,
    // before its end is told: a lock taken again and again (a script that
    // commits in a loop) is one spell, told once. Where the spell's holds
    // came further apart, the writer must keep up for half again the
    // longest time between two of their beginnings (up to
    // kSpellQuietLongestMs), so that a lock taken every few seconds is one
    // spell too.
    static constexpr int kSpellQuietMs = 2000;
    static constexpr int kSpellQuietLongestMs = 60000;
    // How long the writes of a batch may take before the writer counts as
    // slow: the reads stop waiting for it until it has caught up. Only the
    // time in the disk's writes counts, so that a busy processor, which
    // slows everything alike, never takes a reader past what was handed
    // before it.
    static constexpr int kSlowWritesMs = 100;
    // How long a stop goes on writing before it drops what still waits.
    static constexpr int kCloseWaitMs = 250;
    // How long an exact wait runs before its notice is told.
    static constexpr int kTellAfterMs = 300;
    // The writer's thread and the watcher's, as the system lists them.
    static constexpr const char* kThreadName = "live-record";
    static constexpr const char* kWatchThreadName = "live-watch";

    RecordQueue();
    ~RecordQueue();
    RecordQueue(const RecordQueue&) = delete;
    RecordQueue& operator=(const RecordQueue&) = delete;

    // Starts the writer's thread, which first runs `prepare` (when given),
    // and the watcher's. False when it is running already or no thread can
    // be made.
    bool start(Writer writer, Reporter reporter, Preparer prepare = nullptr);
    // Waits until the writer has run its preparation: whether it
    // succeeded (true at once without one; false when not running).
    bool awaitPrepared();
    // Hands a record, stamped now: any thread, under any lock. Dropped
    // when the queue is not running or is stopping, and, for a reading,
    // when the bound is reached (counted for the reports).
    void hand(Record record);
    // Waits until every record handed before the call is written or
    // dropped, however long the lock or the disk hold it up, unless
    // `stopped` (asked every few milliseconds, on this thread) ends it
    // first. `notice` is told once the wait has lasted kTellAfterMs.
    // Returns at once when not running. Never called under a lock that the
    // writer takes.
    Awaited awaitHanded(const std::function<bool()>& stopped = nullptr, const WaitNotice& notice = nullptr);
    // Hands a point for `range` after every record handed so far: `reached`
    // is told once those of them that change an event of the range are all
    // written or dropped, before anything handed after the point is written
    // (a stop that drops them tells it closed). A point is never dropped
    // for the bound. Any thread, under any lock. Its number in the order;
    // 0 when the queue does not run, in which case it is told at once,
    // closed.
    uint64_t handPoint(PointReached reached, Range range = Range());
    // Waits as awaitHanded does, for the records of the range of the point
    // numbered `number` handed before it, until the point has been told:
    // by the writer as it reaches it, or here, as soon as those records are
    // settled (while the writer has not passed it, nothing handed after it
    // is written yet). Ends early when `stopped` says so, or the queue does
    // not run. Its notice counts the events of the range still to come, and
    // is told only once `wanted` (when given) has said so. The result says
    // only whether it was stopped: what became of the records is told to
    // the point.
    Awaited awaitPoint(uint64_t number, const std::function<bool()>& stopped = nullptr,
                       const WaitNotice& notice = nullptr, const std::function<bool()>& wanted = nullptr);
    // Waits as awaitHanded does, but only while the writer keeps up: until
    // an attempt begun after the call meets a lock held past the grace
    // (another program's), and not at all once the writes of a batch have
    // taken kSlowWritesMs, until the writer has caught up. So a reader sees what
    // was handed before it whenever the database writes as it should, and
    // never waits long for a lock or a slow disk.
    void awaitForRead();
    // Stops taking records, and gives the writer kCloseWaitMs from now for
    // what waits: the writes of a batch still under way then fail
    // (WatchedWrites), and what is left is dropped (Closed report).
    // Returns at once; stop() joins.
    void beginStop();
    // beginStop() unless begun, then joins the threads. Records handed from
    // then on are dropped until the next start.
    void stop();
    // stop() at the program's end, waiting no later than `until` for a
    // writer that a disk holds in a write then (one that stalls): it is
    // left to end on its own, its writes failing, what it still holds is
    // told dropped (Closed), and false is returned: the queue and what its
    // writer writes through must then outlive the program, which ends
    // without waiting for that disk. A writer in no write is waited for
    // (WatchedWrites::awaitEndBy) and joined.
    bool stopBy(std::chrono::steady_clock::time_point until);

    // Replaces the clock the records are stamped with (tests); null: the
    // wall clock.
    void setClock(HistoryRecorder::Clock clock);
    // Replaces the bound (tests); 0 restores either.
    void setBound(size_t records, size_t bytes);
    // What the writer watches its batches' writes by (WatchedWrites): the
    // close's cut-off, and the time they take.
    WatchedWrites::Watch& writes() { return watch_; }

private:
    using Steady = std::chrono::steady_clock;

    // One awaitHanded under way, or a point waiting in the queue: the
    // records it waits for are those numbered up to `mark` that change an
    // event of `range`.
    struct Waiter {
        uint64_t mark = 0;
        Range range;
        // Every record counts, whatever it changes (awaitHanded).
        bool everyRecord = false;
        uint64_t lost = 0;
        Awaited::Loss loss = Awaited::Loss::None;

        bool counts(const Record& record) const
        {
            return record.number <= mark && !record.point && (everyRecord || record.changesAny(range));
        }
    };
    // A point in the queue, told once: by the writer as it reaches it, or
    // early by the thread that awaits it.
    struct PendingPoint {
        uint64_t number = 0;
        Waiter waiter;
        PointReached reached;
        enum class State { Pending, Telling, Told };
        State state = State::Pending;
    };

    void run();
    // The writer's preparation, under `lock` (unlocked while it runs):
    // whether it succeeded.
    bool prepare(std::unique_lock<std::mutex>& lock);
    // The watcher's thread: tells a wait that the disk holds up while the
    // writer cannot.
    void watch();
    // Under the mutex: the batch's batch_.settled records taken off the
    // front; those it did not write are counted as lost for `loss`, or
    // as the close's when `closing`. How many threw.
    size_t settleBatch(bool closing);
    // Under the mutex: every record left dropped by the close (its points
    // still pending told closed, once no other thread is telling one).
    void dropAll(std::unique_lock<std::mutex>& lock);
    // Tells `point` (unlocking while it runs), marking it told.
    void tellPoint(std::unique_lock<std::mutex>& lock, PendingPoint& point, bool closed);
    // The point numbered `number` still in the queue; null when none.
    PendingPoint* pointNumbered(uint64_t number);
    // Waits until the records `waiter` counts are settled (or `stopped`, or
    // the queue ends, or `done` says so), telling `notice` as awaitHanded
    // says. Whether `stopped` ended it.
    bool waitThrough(std::unique_lock<std::mutex>& lock, const Waiter& waiter, const std::function<bool()>& stopped,
                     const WaitNotice& notice, const std::function<bool()>& wanted,
                     const std::function<bool()>& done);
    // The events of the records waiting that `waiter` counts.
    uint64_t eventsFor(const Waiter& waiter) const;
    // The last record numbered up to `mark` that changes an event of
    // `range` and is not settled; 0 when none is.
    uint64_t lastChanging(uint64_t mark, const Range& range) const;
    void noteLoss(const Record& record, Awaited::Loss loss);
    // The number of the last record settled (all before it are too).
    uint64_t settledThrough() const;
    // After an attempt, under `lock`: tells of a wait that has begun or
    // ended. Unlocks while the reporter runs.
    void noteDelay(std::unique_lock<std::mutex>& lock, Steady::time_point now);
    // A hold-up of the writer has begun at `now` (a lock met, a batch the
    // disk holds up): the spell's quiet time grows with the time between
    // them.
    void noteHoldUp(Steady::time_point now);
    // Begins a spell told as waiting for `cause`.
    void beginSpell(std::unique_lock<std::mutex>& lock, Steady::time_point since, Cause cause);
    void tell(std::unique_lock<std::mutex>& lock, const Report& report);
    // Tells the end of the spell told (CaughtUp), from keptUpSince_.
    void tellCaughtUp(std::unique_lock<std::mutex>& lock);
    // Tells what a close drops (Closed), once: the records of a batch that
    // the close cut off, and those still queued (a batch that a stalled
    // disk still holds among them).
    void tellClosed(std::unique_lock<std::mutex>& lock, Steady::time_point now);
    // Ends the watcher's thread and joins it.
    void stopWatcher();
    // How long the writer must keep up before the spell told ends.
    Steady::duration spellQuiet() const;
    // What holds the writer up at `now`: a lock held past the grace (while
    // the batch under way is not writing, which it does only once it has
    // the lock), or else its writes.
    Cause cause(Steady::time_point now) const;
    bool lockHeld(Steady::time_point now) const;
    // The disk holds up the batch under way at `now`: its writes have
    // taken kSlowWritesMs, and the oldest record has waited kSlowReportMs.
    bool diskHoldsUp(Steady::time_point now) const;
    // Whether the batch under way is writing, or has written (it has the
    // lock).
    bool writing() const;

    // One stop at a time.
    std::mutex stopMutex_;
    std::mutex mutex_;
    // One report told at a time, in order: taken under `mutex_`, which is
    // let go while the reporter runs.
    std::mutex reportMutex_;
    // The writer waits on it for records, a retry or a stop.
    std::condition_variable wake_;
    // Readers wait on it for the writer's progress.
    std::condition_variable progress_;
    // The watcher waits on it for a batch to watch, or a stop.
    std::condition_variable watchWake_;
    std::thread thread_;
    std::thread watcher_;
    Writer writer_;
    Reporter reporter_;
    Preparer preparer_;
    HistoryRecorder::Clock clock_;
    size_t maxRecords_ = kMaxRecords;
    size_t maxBytes_ = kMaxBytes;

    std::deque<Record> records_;
    size_t bytes_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    // The watcher is to end.
    bool watcherStopping_ = false;
    // The writer's thread has ended its loop (it may still be joined).
    bool ended_ = true;
    // The preparation: under way, and how it ended.
    bool preparing_ = false;
    bool prepared_ = false;
    Steady::time_point closeDeadline_;
    WatchedWrites::Watch watch_;
    // The number of the last record accepted.
    uint64_t handed_ = 0;
    // Attempts begun, and the last one that met a lock held past the grace.
    uint64_t attempts_ = 0;
    uint64_t lastLocked_ = 0;
    // A reader asks for an attempt now.
    bool retryNow_ = false;
    // Since when the front record has met the lock.
    std::optional<Steady::time_point> lockedSince_;
    // A batch (or the preparation) is being written; none between batches.
    bool batchUnderWay_ = false;
    // The writes of a batch took kSlowWritesMs: reads do not wait for the
    // writer until it has caught up.
    bool slow_ = false;
    // The disk was found holding up the batch under way (diskHoldsUp), a
    // hold-up noted once.
    bool diskHeldUp_ = false;
    // A wait has been told (Waiting), and since when, and why.
    bool waiting_ = false;
    Steady::time_point waitingSince_;
    Cause waitingCause_ = Cause::Locked;
    // The beginning of the spell's last hold-up, and the longest time
    // between the beginnings of two of them.
    Steady::time_point lastHoldUp_;
    Steady::duration longestHoldUpGap_{};
    // Readings dropped past the bound since the last report of a wait's end.
    uint64_t dropped_ = 0;
    // dropped_ as the last look after an attempt found it.
    uint64_t droppedSeen_ = 0;
    // Records whose writes failed since a wait was told.
    uint64_t failed_ = 0;
    // Since when the writer has kept up after a wait was told; none while
    // it waits (or none was told).
    std::optional<Steady::time_point> keptUpSince_;
    // Records of a batch that the close cut off, for the Closed report.
    uint64_t cutOffLost_ = 0;
    // The Closed report has been told (by the writer, or by the close that
    // left it in a write).
    bool closedTold_ = false;
    std::vector<Waiter*> waiters_;
    // The points in the queue, in order, until the writer passes them.
    std::deque<PendingPoint> points_;
    // The batch, its room kept from the start: the writer's thread
    // allocates nothing of its own.
    Batch batch_;
};
