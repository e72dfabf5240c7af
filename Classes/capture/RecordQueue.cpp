#include "RecordQueue.h"

#include "WallClock.h"

#include <system_error>
#include <utility>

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
    writer_ = std::move(writer);
    reporter_ = std::move(reporter);
    stopping_ = false;
    retryNow_ = false;
    lockedSince_.reset();
    waiting_ = false;
    dropped_ = 0;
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
        bytes_ += record.bytes;
        records_.push_back(std::move(record));
        ++handed_;
    }
    wake_.notify_all();
}

void RecordQueue::awaitHanded()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!running_)
        return;
    const uint64_t mark = handed_;
    if (settled_ >= mark)
        return;
    const uint64_t begun = attempts_;
    retryNow_ = true;
    wake_.notify_all();
    progress_.wait(lock, [&] { return settled_ >= mark || lastLocked_ > begun || !running_; });
}

void RecordQueue::stop()
{
    std::lock_guard<std::mutex> serial(stopMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable())
            return;
        stopping_ = true;
        closeDeadline_ = Steady::now() + std::chrono::milliseconds(kCloseWaitMs);
        retryNow_ = true;
    }
    wake_.notify_all();
    thread_.join();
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

void RecordQueue::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !records_.empty() || stopping_; });
        if (records_.empty())
            break;
        if (stopping_ && Steady::now() >= closeDeadline_) {
            Report closed;
            closed.kind = Report::Closed;
            closed.queued = records_.size();
            closed.dropped = dropped_;
            settled_ += records_.size();
            records_.clear();
            bytes_ = 0;
            progress_.notify_all();
            tell(lock, closed);
            break;
        }
        // Only this thread takes records out: the front one stays in place
        // while others are handed behind it.
        const Record& record = records_.front();
        const uint64_t attempt = ++attempts_;
        retryNow_ = false;
        lock.unlock();
        const Attempt outcome = writer_(record);
        lock.lock();
        const Steady::time_point now = Steady::now();
        if (outcome == Attempt::Written) {
            bytes_ -= record.bytes;
            records_.pop_front();
            ++settled_;
            lockedSince_.reset();
        } else {
            lastLocked_ = attempt;
            if (!lockedSince_)
                lockedSince_ = now;
        }
        progress_.notify_all();
        noteDelay(lock, now);
        if (outcome == Attempt::Locked)
            wake_.wait_until(lock, now + std::chrono::milliseconds(kRetryMs), [this] { return retryNow_; });
    }
    running_ = false;
    progress_.notify_all();
}

void RecordQueue::noteDelay(std::unique_lock<std::mutex>& lock, Steady::time_point now)
{
    if (!waiting_) {
        const bool held = lockedSince_ && now - *lockedSince_ >= std::chrono::milliseconds(kReportAfterMs);
        if (!held && dropped_ == 0)
            return;
        waiting_ = true;
        waitingSince_ = lockedSince_ ? *lockedSince_ : now;
        Report waiting;
        waiting.kind = Report::Waiting;
        waiting.queued = records_.size();
        tell(lock, waiting);
        return;
    }
    if (!records_.empty())
        return;
    Report caughtUp;
    caughtUp.kind = Report::CaughtUp;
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
    reporter_(report);
    lock.lock();
}
