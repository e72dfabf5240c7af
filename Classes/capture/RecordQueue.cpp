#include "RecordQueue.h"

#include "WallClock.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include <pthread.h>

namespace {

using Steady = std::chrono::steady_clock;

constexpr std::chrono::milliseconds ms(int count)
{
    return std::chrono::milliseconds(count);
}

// How often an exact wait asks whether it is to stop.
constexpr int kStopPollMs = 10;

constexpr int64_t kMillisecondNs = 1'000'000;
constexpr int64_t kSlowWritesNs = RecordQueue::kSlowWritesMs * kMillisecondNs;

} // namespace

RecordQueue::RecordQueue()
    : clock_(nowMilliseconds)
{
}

RecordQueue::~RecordQueue()
{
    stop();
}

bool RecordQueue::start(Writer writer, Reporter reporter)
{
    std::lock_guard<std::mutex> serial(stopMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_)
        return false;
    try {
        batch_.records.reserve(kBatchRecords);
        batch_.outcomes.reserve(kBatchRecords);
        waiters_.reserve(8);
    } catch (const std::bad_alloc&) {
        return false;
    }
    writer_ = std::move(writer);
    reporter_ = std::move(reporter);
    stopping_ = false;
    watch_.cutOff = 0;
    retryNow_ = false;
    lockedSince_.reset();
    batchUnderWay_ = false;
    slow_ = false;
    waiting_ = false;
    keptUpSince_.reset();
    dropped_ = 0;
    droppedSeen_ = 0;
    failed_ = 0;
    cutOffLost_ = 0;
    points_.clear();
    try {
        thread_ = std::thread(&RecordQueue::run, this);
    } catch (const std::system_error&) {
        return false;
    }
    running_ = true;
    ended_ = false;
    return true;
}

void RecordQueue::hand(Record record)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_ || stopping_)
            return;
        // A reading waits behind others only up to the bound; one alone is
        // always taken, however large.
        if (record.reading && !records_.empty() &&
            (records_.size() >= maxRecords_ || bytes_ + record.bytes > maxBytes_)) {
            ++dropped_;
            return;
        }
        // Stamped under the mutex, so that the stamps rise in the order the
        // records are written.
        record.at = clock_();
        record.number = handed_ + 1;
        bytes_ += record.bytes;
        records_.push_back(std::move(record));
        ++handed_;
    }
    wake_.notify_all();
}

uint64_t RecordQueue::settledThrough() const
{
    return records_.empty() ? handed_ : records_.front().number - 1;
}

bool RecordQueue::lockHeld(Steady::time_point now) const
{
    return lockedSince_ && now - *lockedSince_ >= ms(kLockGraceMs);
}

RecordQueue::Cause RecordQueue::cause(Steady::time_point now) const
{
    return lockHeld(now) ? Cause::Locked : Cause::Slow;
}

RecordQueue::Awaited RecordQueue::awaitHanded(const std::function<bool()>& stopped, const WaitNotice& notice)
{
    Awaited result;
    std::unique_lock<std::mutex> lock(mutex_);
    Waiter waiter;
    waiter.mark = handed_;
    if (!running_ || settledThrough() >= waiter.mark) {
        result.settled = true;
        return result;
    }
    waiters_.push_back(&waiter);
    result.stopped = waitThrough(lock, waiter.mark, stopped, notice);
    result.settled = !result.stopped;
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &waiter));
    result.lost = waiter.lost;
    result.loss = waiter.loss;
    return result;
}

uint64_t RecordQueue::handPoint(PointReached reached)
{
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_ && !stopping_) {
            PendingPoint pending;
            pending.waiter.mark = handed_;
            pending.reached = std::move(reached);
            Record record;
            record.point = true;
            record.number = handed_ + 1;
            // The record first: a point that cannot be queued is told closed.
            records_.push_back(std::move(record));
            try {
                points_.push_back(std::move(pending));
            } catch (...) {
                records_.pop_back();
                throw;
            }
            number = ++handed_;
        }
    }
    if (number == 0) {
        Awaited closed;
        closed.closed = true;
        try {
            reached(closed);
        } catch (...) {
        }
        return number;
    }
    wake_.notify_all();
    return number;
}

RecordQueue::Awaited RecordQueue::awaitPoint(uint64_t number, const std::function<bool()>& stopped,
                                             const WaitNotice& notice)
{
    Awaited result;
    std::unique_lock<std::mutex> lock(mutex_);
    if (running_ && settledThrough() < number)
        result.stopped = waitThrough(lock, number, stopped, notice);
    result.settled = !result.stopped;
    return result;
}

uint64_t RecordQueue::eventsThrough(uint64_t mark) const
{
    uint64_t events = 0;
    for (const Record& record : records_) {
        if (record.number > mark)
            break;
        events += record.events;
    }
    return events;
}

bool RecordQueue::waitThrough(std::unique_lock<std::mutex>& lock, uint64_t mark,
                              const std::function<bool()>& stopped, const WaitNotice& notice)
{
    retryNow_ = true;
    wake_.notify_all();
    const Steady::time_point began = Steady::now();
    // What the last notice said held the wait up, when one was told.
    std::optional<Cause> told;
    const auto tellNotice = [&](Cause holdUp, uint64_t remaining) {
        lock.unlock();
        try {
            notice(holdUp, remaining);
        } catch (...) {
        }
        lock.lock();
    };
    for (;;) {
        // A stop drops what it does not write: that settles the records too.
        if (settledThrough() >= mark || !running_) {
            if (told)
                tellNotice(*told, 0);
            return false;
        }
        progress_.wait_for(lock, ms(kStopPollMs));
        if (settledThrough() >= mark || !running_)
            continue;
        if (stopped) {
            lock.unlock();
            const bool stop = stopped();
            lock.lock();
            if (stop)
                return true;
        }
        const Steady::time_point now = Steady::now();
        if (!notice || now - began < ms(kTellAfterMs) || settledThrough() >= mark)
            continue;
        const Cause holdUp = cause(now);
        if (told && *told == holdUp)
            continue;
        told = holdUp;
        tellNotice(holdUp, std::max<uint64_t>(eventsThrough(mark), 1));
    }
}

void RecordQueue::awaitForRead()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!running_ || stopping_ || slow_)
        return;
    const uint64_t mark = handed_;
    if (settledThrough() >= mark)
        return;
    const uint64_t begun = attempts_;
    retryNow_ = true;
    wake_.notify_all();
    for (;;) {
        if (settledThrough() >= mark || lastLocked_ > begun || slow_ || !running_ || stopping_)
            return;
        if (!batchUnderWay_) {
            // The writer is about to take a batch, or waits out a lock's
            // grace: the next attempt tells.
            progress_.wait_for(lock, ms(kRetryMs));
            continue;
        }
        // A batch whose writes take long finds the disk slow: from then on
        // the reads show what is written, until the writer has caught up.
        // The writes' time grows no faster than the clock's, so it is
        // looked at again no sooner than it could reach the mark.
        const int64_t left = kSlowWritesNs - watch_.spentAt(WatchedWrites::now());
        if (left <= 0) {
            slow_ = true;
            return;
        }
        progress_.wait_for(lock, std::chrono::nanoseconds(std::max<int64_t>(left, kMillisecondNs)));
    }
}

void RecordQueue::beginStop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_ || stopping_)
            return;
        stopping_ = true;
        closeDeadline_ = Steady::now() + ms(kCloseWaitMs);
        watch_.cutOff = std::chrono::duration_cast<std::chrono::nanoseconds>(closeDeadline_.time_since_epoch()).count();
        retryNow_ = true;
    }
    wake_.notify_all();
    progress_.notify_all();
}

void RecordQueue::stop()
{
    std::lock_guard<std::mutex> serial(stopMutex_);
    beginStop();
    if (thread_.joinable())
        thread_.join();
    watch_.cutOff = 0;
}

bool RecordQueue::stopBy(Steady::time_point until)
{
    std::lock_guard<std::mutex> serial(stopMutex_);
    beginStop();
    if (!thread_.joinable())
        return true;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!progress_.wait_until(lock, until, [this] { return ended_; })) {
            thread_.detach();
            return false;
        }
    }
    thread_.join();
    watch_.cutOff = 0;
    return true;
}

void RecordQueue::setClock(HistoryRecorder::Clock clock)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = clock ? std::move(clock) : HistoryRecorder::Clock(nowMilliseconds);
}

void RecordQueue::setBound(size_t records, size_t bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    maxRecords_ = records ? records : kMaxRecords;
    maxBytes_ = bytes ? bytes : kMaxBytes;
}

void RecordQueue::noteLoss(uint64_t number, Awaited::Loss loss)
{
    const auto note = [number, loss](Waiter& waiter) {
        if (number <= waiter.mark) {
            ++waiter.lost;
            waiter.loss = loss;
        }
    };
    for (Waiter* waiter : waiters_)
        note(*waiter);
    for (PendingPoint& point : points_)
        note(point.waiter);
}

size_t RecordQueue::settleBatch(bool closing)
{
    size_t threw = 0;
    for (size_t i = 0; i < batch_.settled; ++i) {
        const Record& record = records_.front();
        const uint8_t outcome = batch_.outcomes[i];
        if (outcome != HistoryRecorder::Written) {
            // Cut off by the close, whatever the writes said of it.
            if (closing) {
                ++cutOffLost_;
                noteLoss(record.number, Awaited::Loss::Closed);
            } else if (outcome == HistoryRecorder::Threw) {
                ++threw;
                noteLoss(record.number, Awaited::Loss::Threw);
            } else {
                if (waiting_)
                    ++failed_;
                noteLoss(record.number, Awaited::Loss::WriteFailed);
            }
        }
        bytes_ -= record.bytes;
        records_.pop_front();
    }
    return threw;
}

void RecordQueue::dropAll(std::vector<PendingPoint>& points)
{
    for (const Record& record : records_)
        if (!record.point)
            noteLoss(record.number, Awaited::Loss::Closed);
    for (PendingPoint& point : points_)
        points.push_back(std::move(point));
    points_.clear();
    records_.clear();
    bytes_ = 0;
}

void RecordQueue::tellPoint(std::unique_lock<std::mutex>& lock, PendingPoint& point, bool closed)
{
    Awaited before;
    before.settled = true;
    before.lost = point.waiter.lost;
    before.loss = point.waiter.loss;
    before.closed = closed;
    lock.unlock();
    try {
        point.reached(before);
    } catch (...) {
    }
    lock.lock();
}

void RecordQueue::run()
{
    pthread_setname_np(pthread_self(), kThreadName);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const auto work = [this] { return !records_.empty() || stopping_; };
        // After a wait that was told, its end is told once the writer has
        // kept up for a while.
        if (keptUpSince_)
            wake_.wait_until(lock, *keptUpSince_ + ms(kSpellQuietMs), work);
        else
            wake_.wait(lock, work);
        const Steady::time_point start = Steady::now();
        if (keptUpSince_ && start - *keptUpSince_ >= ms(kSpellQuietMs))
            tellCaughtUp(lock);
        if (stopping_ && (records_.empty() || start >= closeDeadline_)) {
            if (keptUpSince_)
                tellCaughtUp(lock);
            std::vector<PendingPoint> points;
            if (!records_.empty() || cutOffLost_ > 0) {
                Report closed;
                closed.kind = Report::Closed;
                closed.cause = cause(start);
                closed.queued = records_.size() - points_.size() + cutOffLost_;
                closed.dropped = dropped_;
                dropAll(points);
                progress_.notify_all();
                tell(lock, closed);
            }
            for (PendingPoint& point : points)
                tellPoint(lock, point, true);
            break;
        }
        if (records_.empty())
            continue;
        // A point at the front: everything handed before it is settled, and
        // nothing after it is written until it has been told.
        if (records_.front().point) {
            // Its record stays at the front until it has been told, so that
            // whoever awaits it sees what it did there.
            PendingPoint point = std::move(points_.front());
            points_.pop_front();
            tellPoint(lock, point, false);
            records_.pop_front();
            progress_.notify_all();
            continue;
        }
        // The batch: the front records, within the bounds of one commit,
        // up to the first point. Only this thread takes records out, so the
        // ones it names stay in place while others are handed behind them.
        batch_.records.clear();
        size_t bytes = 0;
        for (const Record& record : records_) {
            const bool full = record.point || batch_.records.size() == kBatchRecords ||
                              (!batch_.records.empty() && bytes + record.bytes > kBatchBytes);
            if (full)
                break;
            batch_.records.push_back(&record);
            bytes += record.bytes;
        }
        batch_.outcomes.assign(batch_.records.size(), HistoryRecorder::Written);
        batch_.settled = 0;
        batch_.locked = false;
        const uint64_t attempt = ++attempts_;
        retryNow_ = false;
        batchUnderWay_ = true;
        watch_.spent = 0;
        lock.unlock();
        bool threw = false;
        try {
            writer_(batch_);
        } catch (...) {
            threw = true;
        }
        lock.lock();
        batchUnderWay_ = false;
        const Steady::time_point now = Steady::now();
        if (threw) {
            // Nothing is known of the batch but that the writer has let it
            // go: its first record is dropped, so the next attempt gets
            // further.
            batch_.locked = false;
            batch_.settled = 1;
            batch_.outcomes[0] = HistoryRecorder::Threw;
        }
        size_t unwritable = 0;
        if (batch_.locked) {
            if (!lockedSince_)
                lockedSince_ = now;
            if (lockHeld(now))
                lastLocked_ = attempt;
        } else {
            lockedSince_.reset();
            unwritable = settleBatch(stopping_ && now >= closeDeadline_);
            if (watch_.spentAt(WatchedWrites::now()) >= kSlowWritesNs)
                slow_ = true;
        }
        if (records_.empty())
            slow_ = false;
        progress_.notify_all();
        if (unwritable > 0) {
            Report report;
            report.kind = Report::Unwritable;
            report.unwritable = unwritable;
            tell(lock, report);
        }
        noteDelay(lock, now);
        if (batch_.locked)
            wake_.wait_until(lock, now + ms(lockHeld(now) ? kRetryMs : 1), [this] { return retryNow_; });
    }
    running_ = false;
    ended_ = true;
    progress_.notify_all();
}

void RecordQueue::noteDelay(std::unique_lock<std::mutex>& lock, Steady::time_point now)
{
    const bool held = lockedSince_ && now - *lockedSince_ >= ms(kReportAfterMs);
    // Readings dropped past the bound since the last look: the writer is
    // behind.
    const bool waits = held || dropped_ > droppedSeen_;
    droppedSeen_ = dropped_;
    if (!waiting_) {
        if (!waits)
            return;
        waiting_ = true;
        waitingSince_ = lockedSince_ ? *lockedSince_ : now;
        waitingCause_ = cause(now);
        Report waiting;
        waiting.kind = Report::Waiting;
        waiting.cause = waitingCause_;
        waiting.queued = records_.size() - points_.size();
        tell(lock, waiting);
    }
    // A wait again soon after the writer caught up is the same spell.
    if (waits)
        keptUpSince_.reset();
    if (!records_.empty())
        return;
    // A batch may have written everything that waited, the readings that
    // made the wait told dropped meanwhile: the writer keeps up from now,
    // and the spell's end is told once it has for a while.
    if (!keptUpSince_)
        keptUpSince_ = now;
}

void RecordQueue::tellCaughtUp(std::unique_lock<std::mutex>& lock)
{
    Report caughtUp;
    caughtUp.kind = Report::CaughtUp;
    caughtUp.cause = waitingCause_;
    caughtUp.dropped = dropped_;
    caughtUp.failed = failed_;
    caughtUp.waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(*keptUpSince_ - waitingSince_).count();
    waiting_ = false;
    keptUpSince_.reset();
    dropped_ = 0;
    droppedSeen_ = 0;
    failed_ = 0;
    tell(lock, caughtUp);
}

void RecordQueue::tell(std::unique_lock<std::mutex>& lock, const Report& report)
{
    if (!reporter_)
        return;
    lock.unlock();
    // What tells (standard error, a post to the main thread) may fail for
    // want of memory: the recording goes on untold.
    try {
        reporter_(report);
    } catch (...) {
    }
    lock.lock();
}
