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
    dropped_ = 0;
    cutOffLost_ = 0;
    try {
        thread_ = std::thread(&RecordQueue::run, this);
    } catch (const std::system_error&) {
        return false;
    }
    running_ = true;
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
    retryNow_ = true;
    wake_.notify_all();
    const Steady::time_point began = Steady::now();
    bool told = false;
    for (;;) {
        // A stop drops what it does not write: that settles the records too.
        if (settledThrough() >= waiter.mark) {
            result.settled = true;
            break;
        }
        progress_.wait_for(lock, ms(kStopPollMs));
        if (settledThrough() >= waiter.mark)
            continue;
        if (stopped) {
            lock.unlock();
            const bool stop = stopped();
            lock.lock();
            if (stop) {
                result.stopped = true;
                break;
            }
        }
        const Steady::time_point now = Steady::now();
        if (!told && notice && now - began >= ms(kTellAfterMs) && settledThrough() < waiter.mark) {
            told = true;
            const Cause holdUp = cause(now);
            const uint64_t remaining = waiter.mark - settledThrough();
            lock.unlock();
            notice(holdUp, remaining);
            lock.lock();
        }
    }
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &waiter));
    result.lost = waiter.lost;
    result.loss = waiter.loss;
    return result;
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
    for (Waiter* waiter : waiters_)
        if (number <= waiter->mark) {
            ++waiter->lost;
            waiter->loss = loss;
        }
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
                noteLoss(record.number, Awaited::Loss::WriteFailed);
            }
        }
        bytes_ -= record.bytes;
        records_.pop_front();
    }
    return threw;
}

void RecordQueue::dropAll()
{
    for (const Record& record : records_)
        noteLoss(record.number, Awaited::Loss::Closed);
    records_.clear();
    bytes_ = 0;
}

void RecordQueue::run()
{
    pthread_setname_np(pthread_self(), kThreadName);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !records_.empty() || stopping_; });
        const Steady::time_point start = Steady::now();
        if (stopping_ && (records_.empty() || start >= closeDeadline_)) {
            if (!records_.empty() || cutOffLost_ > 0) {
                Report closed;
                closed.kind = Report::Closed;
                closed.cause = cause(start);
                closed.queued = records_.size() + cutOffLost_;
                closed.dropped = dropped_;
                dropAll();
                progress_.notify_all();
                tell(lock, closed);
            }
            break;
        }
        // The batch: the front records, within the bounds of one commit.
        // Only this thread takes records out, so the ones it names stay
        // in place while others are handed behind them.
        batch_.records.clear();
        size_t bytes = 0;
        for (const Record& record : records_) {
            const bool full = batch_.records.size() == kBatchRecords ||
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
    progress_.notify_all();
}

void RecordQueue::noteDelay(std::unique_lock<std::mutex>& lock, Steady::time_point now)
{
    if (!waiting_) {
        const bool held = lockedSince_ && now - *lockedSince_ >= ms(kReportAfterMs);
        if (!held && dropped_ == 0)
            return;
        waiting_ = true;
        waitingSince_ = lockedSince_ ? *lockedSince_ : now;
        waitingCause_ = cause(now);
        Report waiting;
        waiting.kind = Report::Waiting;
        waiting.cause = waitingCause_;
        waiting.queued = records_.size();
        tell(lock, waiting);
    }
    // A batch may have written everything that waited, the readings that
    // made the wait told dropped meanwhile: its end is told at once.
    if (!records_.empty())
        return;
    Report caughtUp;
    caughtUp.kind = Report::CaughtUp;
    caughtUp.cause = waitingCause_;
    caughtUp.dropped = dropped_;
    caughtUp.waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - waitingSince_).count();
    waiting_ = false;
    dropped_ = 0;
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
