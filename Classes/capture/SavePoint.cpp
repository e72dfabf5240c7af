/*
 * Turns a point handed to the record queue into either a held read snapshot or the reason there is
 * none. mark registers a callback that keeps only a weak pointer. When the queue reaches the
 * point, reach decides the outcome once, under the mutex: lost records, a closed queue, no open
 * recorder, or a snapshot taken by the recorder's read side. read runs pieces only while the
 * snapshot is held, and letGo (also run by the destructor) settles the outcome so that a later
 * reach takes nothing.
 */
#include "SavePoint.h"

#include "HistoryRecorder.h"
#include "LiveReadSide.h"

#include <new>
#include <utility>

std::shared_ptr<SavePoint> SavePoint::mark(RecordQueue& queue, const RecordQueue::Range& range, RecorderNow recorder)
{
    // The constructor is private, so make_shared cannot reach it. With nothrow new, running out of
    // memory returns null instead of throwing.
    std::shared_ptr<SavePoint> point(new (std::nothrow) SavePoint(std::move(recorder)));
    if (!point)
        return nullptr;
    // The queue holds the point weakly: one let go before it is reached
    // takes no snapshot there.
    const std::weak_ptr<SavePoint> weak = point;
    point->number_ = queue.handPoint(
        [weak](const RecordQueue::Awaited& before) {
            if (const std::shared_ptr<SavePoint> reached = weak.lock())
                reached->reach(before);
        },
        range);
    return point;
}

bool SavePoint::await(RecordQueue& queue, const std::function<bool()>& stopped, const RecordQueue::WaitNotice& notice,
                      const std::function<bool()>& wanted)
{
    // Only whether the wait was stopped comes back; what the point became is read through
    // outcome() and its companions.
    return queue.awaitPoint(number_, stopped, notice, wanted).stopped;
}

SavePoint::SavePoint(RecorderNow recorder)
    : recorderNow_(std::move(recorder))
{
}

SavePoint::~SavePoint()
{
    letGo();
}

void SavePoint::reach(const RecordQueue::Awaited& before)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first reach acts. A point already let go, or already decided, stays as it is.
    if (outcome_ != Outcome::Pending)
        return;
    // Loss is checked before closing, so a queue that dropped records and then closed reports
    // Lost, with its count and kind.
    if (before.lost > 0) {
        outcome_ = Outcome::Lost;
        lost_ = before.lost;
        loss_ = before.loss;
        return;
    }
    if (before.closed) {
        outcome_ = Outcome::Closed;
        return;
    }
    // The recorder is fetched when the point is reached, not when it is marked, so the snapshot is
    // of the database the queue writes at that moment. With no callback, recorder_ stays null and
    // the outcome is Failed.
    if (recorderNow_)
        recorder_ = recorderNow_();
    LiveReadSide* side = recorder_ ? recorder_->readSide() : nullptr;
    if (!side) {
        outcome_ = Outcome::Failed;
        failure_ = "the live capture database is not open";
        return;
    }
    outcome_ = side->holdSnapshot(failure_) ? Outcome::Held : Outcome::Failed;
}

SavePoint::Outcome SavePoint::outcome() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return outcome_;
}

uint64_t SavePoint::lost() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_;
}

RecordQueue::Awaited::Loss SavePoint::loss() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loss_;
}

std::string SavePoint::failure() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

bool SavePoint::read(const std::function<bool(sqlite3*)>& piece)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The lock covers only the check, so outcome() and failure() on other threads are not
        // blocked while a long piece runs.
        if (outcome_ != Outcome::Held)
            return false;
    }
    // Only the save that holds the point reads it, one piece at a time;
    // the recorder, taken as it was reached, changes no more.
    LiveReadSide* side = recorder_ ? recorder_->readSide() : nullptr;
    return side && side->runOnSaves(piece);
}

void SavePoint::letGo()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const bool held = outcome_ == Outcome::Held;
    // Lost, Failed and Closed are kept, so callers still see why no snapshot exists; only Pending
    // and Held become LetGo.
    if (outcome_ == Outcome::Pending || held)
        outcome_ = Outcome::LetGo;
    // The snapshot is released under the same mutex that reach takes, so it cannot be taken and
    // let go at once.
    if (held && recorder_)
        if (LiveReadSide* side = recorder_->readSide())
            side->letGoSnapshot();
}
