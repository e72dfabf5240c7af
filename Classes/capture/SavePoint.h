#pragma once

#include "RecordQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class HistoryRecorder;
struct sqlite3;

// A save's point in the live recording, marked as Save is clicked
// (HistoryStore::markSave) for the range of event times the save copies: a
// point in the recording's queue (RecordQueue::handPoint), reached once
// every record handed before the click that changes an event of the range
// is written or dropped, and before any handed after it is written: on the
// writer as it gets there, or earlier on the save's thread (await), where
// the records still waiting before the click change nothing of the range
// (readings after a past range's end). There the point takes the snapshot
// the save reads (a read transaction on the live database's connection
// for saves: LiveReadSide::holdSnapshot). So a save holds exactly what was
// recorded of its range up to its click, whatever is recorded, cleared (a
// new history) or trimmed after it, however long another program's lock or
// a slow disk holds those records up; and once they are written, it reads
// at the pace of the disk's reads, never waiting for the writer's commits.
//
// While the snapshot is held, what is recorded meanwhile stays in the live
// database's log, which no checkpoint may fold in past it: the point is
// let go (letGo, or its end) as soon as the save is done, or is not made
// after all.
//
// Thread-safe: marked on the main thread, reached on the writer's or the
// save's, read and let go on the save's.
class SavePoint {
public:
    // What became of the point.
    enum class Outcome {
        // Not yet reached.
        Pending,
        // Reached, the snapshot held.
        Held,
        // Records handed before it (`lost()` of them) were dropped
        // unwritten (`loss()` says how): a save without them is not made.
        Lost,
        // Reached, but no snapshot could be taken (`failure()` says why).
        Failed,
        // The recording closed (or did not run) before it was reached.
        Closed,
        // Let go.
        LetGo,
    };

    // The recorder of the database the queue writes, as it is when the
    // point is reached (its read side takes the snapshot); null when there
    // is none (the database could not be made).
    using RecorderNow = std::function<std::shared_ptr<HistoryRecorder>()>;

    // Marks the point in `queue` for a save of the events of `range` of the
    // database that `recorder` gives; null when there is no memory for it.
    static std::shared_ptr<SavePoint> mark(RecordQueue& queue, const RecordQueue::Range& range, RecorderNow recorder);

    // Waits until the point is reached, as early as the records of its
    // range allow (RecordQueue::awaitPoint, with its `stopped`, `notice`
    // and `wanted`): whether `stopped` ended the wait.
    bool await(RecordQueue& queue, const std::function<bool()>& stopped, const RecordQueue::WaitNotice& notice,
               const std::function<bool()>& wanted = nullptr);

    ~SavePoint();
    SavePoint(const SavePoint&) = delete;
    SavePoint& operator=(const SavePoint&) = delete;

    // The point's number in the queue (0 when the queue did not run).
    uint64_t number() const { return number_; }

    Outcome outcome() const;
    uint64_t lost() const;
    RecordQueue::Awaited::Loss loss() const;
    std::string failure() const;

    // Runs `piece` on the snapshot (the save's copy): false, running
    // nothing, unless it is held.
    bool read(const std::function<bool(sqlite3*)>& piece);
    // Ends the snapshot, or that it is taken once reached.
    void letGo();

private:
    explicit SavePoint(RecorderNow recorder);
    // As the queue tells it: on the writer's thread, or the one that
    // awaits the point.
    void reach(const RecordQueue::Awaited& before);

    RecorderNow recorderNow_;
    // Taken as the point is reached, and kept open while the point lives:
    // the snapshot is its read side's.
    std::shared_ptr<HistoryRecorder> recorder_;
    uint64_t number_ = 0;
    mutable std::mutex mutex_;
    Outcome outcome_ = Outcome::Pending;
    uint64_t lost_ = 0;
    RecordQueue::Awaited::Loss loss_ = RecordQueue::Awaited::Loss::None;
    std::string failure_;
};
