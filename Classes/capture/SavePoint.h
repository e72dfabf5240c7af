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
// (HistoryStore::markSave): a point in the recording's queue
// (RecordQueue::handPoint), reached on its writer once every record handed
// before the click is written or dropped, and before any handed after it
// is written. There the point takes the snapshot the save reads (a read
// transaction on the live database's connection for saves:
// LiveReadSide::holdSnapshot). So a save holds exactly what was recorded
// up to its click, whatever is recorded, cleared (a new history) or
// trimmed after it, however long another program's lock or a slow disk
// holds those records up; and once they are written, it reads at the pace
// of the disk's reads, never waiting for the writer's commits.
//
// While the snapshot is held, what is recorded meanwhile stays in the live
// database's log, which no checkpoint may fold in past it: the point is
// let go (letGo, or its end) as soon as the save is done, or is not made
// after all.
//
// Thread-safe: marked on the main thread, reached on the writer's, read
// and let go on the save's.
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

    // Marks the point in `queue` for a save of the database that
    // `recorder` writes, whose read side takes the snapshot; null when
    // there is no memory for it.
    static std::shared_ptr<SavePoint> mark(RecordQueue& queue, std::shared_ptr<HistoryRecorder> recorder);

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
    explicit SavePoint(std::shared_ptr<HistoryRecorder> recorder);
    // On the writer's thread, as the queue tells it.
    void reach(const RecordQueue::Awaited& before);

    // Kept open while the point lives: the snapshot is its read side's.
    const std::shared_ptr<HistoryRecorder> recorder_;
    uint64_t number_ = 0;
    mutable std::mutex mutex_;
    Outcome outcome_ = Outcome::Pending;
    uint64_t lost_ = 0;
    RecordQueue::Awaited::Loss loss_ = RecordQueue::Awaited::Loss::None;
    std::string failure_;
};
