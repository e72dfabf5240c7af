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
// How often the watcher looks at a batch under way.
constexpr int kWatchPollMs = 100;

constexpr int64_t kMillisecondNs = 1'000'000;
constexpr int64_t kSlowWritesNs = RecordQueue::kSlowWritesMs * kMillisecondNs;

} // namespace

bool RecordQueue::Record::changesAny(const Range& range) const
{
    switch (changes) {
    case Changes::Nothing:
        return false;
    case Changes::OwnTime:
        return range.whole() || (at >= range.from && at <= range.to);
    case Changes::Span:
        return spanFrom <= spanTo && (range.whole() || (spanFrom <= range.to && spanTo >= range.from));
    case Changes::Everything:
        break;
    }
    return true;
}

RecordQueue::RecordQueue()
    : clock_(nowMilliseconds)
{
}

RecordQueue::~RecordQueue()
{
    stop();
}

bool RecordQueue::start(Writer writer, Reporter reporter, Preparer prepare)
{
    std::lock_guard<std::mutex> serial(stopMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_ || thread_.joinable() || watcher_.joinable())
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
    preparer_ = std::move(prepare);
    stopping_ = false;
    watcherStopping_ = false;
    preparing_ = preparer_ != nullptr;
    prepared_ = !preparing_;
    watch_.cutOff = 0;
    retryNow_ = false;
    lockedSince_.reset();
    batchUnderWay_ = false;
    slow_ = false;
    diskHeldUp_ = false;
    waiting_ = false;
    keptUpSince_.reset();
    longestHoldUpGap_ = {};
    dropped_ = 0;
    droppedSeen_ = 0;
    failed_ = 0;
    cutOffLost_ = 0;
    closedTold_ = false;
    points_.clear();
    try {
        thread_ = std::thread(&RecordQueue::run, this);
    } catch (const std::system_error&) {
        return false;
    }
    // Without a watcher the writer still writes: only a hold-up under way
    // goes untold until its batch ends.
    try {
        watcher_ = std::thread(&RecordQueue::watch, this);
    } catch (const std::system_error&) {
    }
    running_ = true;
    ended_ = false;
    return true;
}

bool RecordQueue::awaitPrepared()
{
    std::unique_lock<std::mutex> lock(mutex_);
    progress_.wait(lock, [this] { return !preparing_ || !running_; });
    return running_ && prepared_;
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
        record.queuedAt = Steady::now();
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

bool RecordQueue::writing() const
{
    return batchUnderWay_ && watch_.spentAt(WatchedWrites::now()) > 0;
}

RecordQueue::Cause RecordQueue::cause(Steady::time_point now) const
{
    // A batch that writes has the lock: whatever held it before, the disk
    // holds it up now.
    return lockHeld(now) && !writing() ? Cause::Locked : Cause::Slow;
}

bool RecordQueue::diskHoldsUp(Steady::time_point now) const
{
    return batchUnderWay_ && !records_.empty() && now - records_.front().queuedAt >= ms(kSlowReportMs) &&
           watch_.spentAt(WatchedWrites::now()) >= kSlowWritesNs;
}

RecordQueue::Awaited RecordQueue::awaitHanded(const std::function<bool()>& stopped, const WaitNotice& notice)
{
    Awaited result;
    std::unique_lock<std::mutex> lock(mutex_);
    Waiter waiter;
    waiter.mark = handed_;
    waiter.everyRecord = true;
    if (!running_ || settledThrough() >= waiter.mark) {
        result.settled = true;
        return result;
    }
    waiters_.push_back(&waiter);
    result.stopped = waitThrough(lock, waiter, stopped, notice, nullptr, nullptr);
    result.settled = !result.stopped;
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &waiter));
    result.lost = waiter.lost;
    result.loss = waiter.loss;
    return result;
}

uint64_t RecordQueue::lastChanging(uint64_t mark, const Range& range) const
{
    for (auto record = records_.rbegin(); record != records_.rend(); ++record)
        if (record->number <= mark && !record->point && record->changesAny(range))
            return record->number;
    return 0;
}

uint64_t RecordQueue::handPoint(PointReached reached, Range range)
{
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_ && !stopping_) {
            PendingPoint pending;
            pending.waiter.range = range;
            // The last record before it that changes an event of its range:
            // those after it that change none need not be awaited.
            pending.waiter.mark = lastChanging(handed_, range);
            pending.reached = std::move(reached);
            Record record;
            record.point = true;
            record.number = handed_ + 1;
            record.queuedAt = Steady::now();
            pending.number = record.number;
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

RecordQueue::PendingPoint* RecordQueue::pointNumbered(uint64_t number)
{
    for (PendingPoint& point : points_)
        if (point.number == number)
            return &point;
    return nullptr;
}

RecordQueue::Awaited RecordQueue::awaitPoint(uint64_t number, const std::function<bool()>& stopped,
                                             const WaitNotice& notice, const std::function<bool()>& wanted)
{
    Awaited result;
    result.settled = true;
    std::unique_lock<std::mutex> lock(mutex_);
    const auto pending = [this, number] {
        const PendingPoint* point = pointNumbered(number);
        return point && point->state == PendingPoint::State::Pending;
    };
    const auto told = [this, number] {
        const PendingPoint* point = pointNumbered(number);
        return !point || point->state == PendingPoint::State::Told;
    };
    if (const PendingPoint* point = pointNumbered(number); point && pending()) {
        // A copy: the pending point is found again after each wait (only
        // the writer takes points out, once they are told).
        const Waiter waiter = point->waiter;
        if (waitThrough(lock, waiter, stopped, notice, wanted, [&pending] { return !pending(); })) {
            result.stopped = true;
            result.settled = false;
            return result;
        }
        // The records of its range are settled, and the writer has not
        // passed the point: nothing handed after it is written yet, so the
        // point is told here, at once, whatever still waits before it.
        if (running_ && pending() && settledThrough() >= waiter.mark)
            tellPoint(lock, *pointNumbered(number), false);
    }
    // Told, or being told by the writer (or by the close): the teller
    // ends within a moment.
    progress_.wait(lock, [&told, this] { return told() || !running_; });
    return result;
}

uint64_t RecordQueue::eventsFor(const Waiter& waiter) const
{
    uint64_t events = 0;
    for (const Record& record : records_) {
        if (record.number > waiter.mark)
            break;
        if (waiter.counts(record))
            events += record.events;
    }
    return events;
}

bool RecordQueue::waitThrough(std::unique_lock<std::mutex>& lock, const Waiter& waiter,
                              const std::function<bool()>& stopped, const WaitNotice& notice,
                              const std::function<bool()>& wanted, const std::function<bool()>& done)
{
    const uint64_t mark = waiter.mark;
    retryNow_ = true;
    wake_.notify_all();
    // The wait's notice is timed from when it is wanted.
    std::optional<Steady::time_point> wantedSince;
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
    const auto over = [&] { return settledThrough() >= mark || !running_ || (done && done()); };
    for (;;) {
        // A stop drops what it does not write: that settles the records too.
        if (over()) {
            if (told)
                tellNotice(*told, 0);
            return false;
        }
        progress_.wait_for(lock, ms(kStopPollMs));
        if (over())
            continue;
        if (stopped) {
            lock.unlock();
            const bool stop = stopped();
            lock.lock();
            if (stop)
                return true;
        }
        if (!notice)
            continue;
        const Steady::time_point now = Steady::now();
        if (!wantedSince) {
            if (wanted) {
                lock.unlock();
                const bool want = wanted();
                lock.lock();
                if (!want)
                    continue;
            }
            wantedSince = now;
        }
        if (now - *wantedSince < ms(kTellAfterMs) || over())
            continue;
        const Cause holdUp = cause(now);
        if (told && *told == holdUp)
            continue;
        told = holdUp;
        tellNotice(holdUp, std::max<uint64_t>(eventsFor(waiter), 1));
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
    stopWatcher();
    watch_.cutOff = 0;
}

bool RecordQueue::stopBy(Steady::time_point until)
{
    std::lock_guard<std::mutex> serial(stopMutex_);
    beginStop();
    bool ended = true;
    if (thread_.joinable()) {
        std::unique_lock<std::mutex> lock(mutex_);
        ended = WatchedWrites::awaitEndBy(progress_, lock, until, watch_, [this] { return ended_; });
        // What it still holds is dropped as the program ends: told now,
        // since the writer may never get to tell it.
        if (!ended)
            tellClosed(lock, Steady::now());
    }
    if (thread_.joinable()) {
        if (ended)
            thread_.join();
        else
            thread_.detach();
    }
    stopWatcher();
    if (ended)
        watch_.cutOff = 0;
    return ended;
}

void RecordQueue::stopWatcher()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        watcherStopping_ = true;
    }
    watchWake_.notify_all();
    if (watcher_.joinable())
        watcher_.join();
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

void RecordQueue::noteLoss(const Record& record, Awaited::Loss loss)
{
    const auto note = [&record, loss](Waiter& waiter) {
        if (waiter.counts(record)) {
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
                noteLoss(record, Awaited::Loss::Closed);
            } else if (outcome == HistoryRecorder::Threw) {
                ++threw;
                noteLoss(record, Awaited::Loss::Threw);
            } else {
                if (waiting_)
                    ++failed_;
                noteLoss(record, Awaited::Loss::WriteFailed);
            }
        }
        bytes_ -= record.bytes;
        records_.pop_front();
    }
    return threw;
}

void RecordQueue::dropAll(std::unique_lock<std::mutex>& lock)
{
    // A point told early by the thread that awaits it is left to that
    // thread until it is told.
    const auto telling = [this] {
        return std::any_of(points_.begin(), points_.end(), [](const PendingPoint& point) {
            return point.state == PendingPoint::State::Telling;
        });
    };
    progress_.wait(lock, [&telling] { return !telling(); });
    for (const Record& record : records_)
        if (!record.point)
            noteLoss(record, Awaited::Loss::Closed);
    // Points handed meanwhile (none are: the queue takes none once it
    // stops) would land behind: only those found now are told.
    const size_t count = points_.size();
    for (size_t i = 0; i < count; ++i)
        if (points_[i].state == PendingPoint::State::Pending)
            tellPoint(lock, points_[i], true);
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
    point.state = PendingPoint::State::Telling;
    PointReached reached = std::move(point.reached);
    lock.unlock();
    try {
        if (reached)
            reached(before);
    } catch (...) {
    }
    lock.lock();
    point.state = PendingPoint::State::Told;
    progress_.notify_all();
}

bool RecordQueue::prepare(std::unique_lock<std::mutex>& lock)
{
    batchUnderWay_ = true;
    watch_.spent = 0;
    lock.unlock();
    watchWake_.notify_all();
    bool ok = false;
    try {
        ok = preparer_();
    } catch (...) {
        ok = false;
    }
    lock.lock();
    batchUnderWay_ = false;
    preparing_ = false;
    prepared_ = ok;
    progress_.notify_all();
    return ok;
}

void RecordQueue::run()
{
    pthread_setname_np(pthread_self(), kThreadName);
    // Past the close's quarter second, a write that the disk holds up fails
    // at its next call; the time the writes take tells the reads whether to
    // wait for them.
    const WatchedWrites watched(watch_);
    std::unique_lock<std::mutex> lock(mutex_);
    if (preparing_ && !prepare(lock)) {
        // Nothing is written into what could not be made: what was handed
        // is dropped, and the queue takes nothing more. The store tells
        // why; a close that cut the making off tells what it dropped.
        if (stopping_)
            tellClosed(lock, Steady::now());
        waiting_ = false;
        keptUpSince_.reset();
        dropAll(lock);
        running_ = false;
        ended_ = true;
        progress_.notify_all();
        return;
    }
    for (;;) {
        const auto work = [this] { return !records_.empty() || stopping_; };
        // After a wait that was told, its end is told once the writer has
        // kept up for a while.
        if (keptUpSince_)
            wake_.wait_until(lock, *keptUpSince_ + spellQuiet(), work);
        else
            wake_.wait(lock, work);
        const Steady::time_point start = Steady::now();
        if (keptUpSince_ && start - *keptUpSince_ >= spellQuiet())
            tellCaughtUp(lock);
        if (stopping_ && (records_.empty() || start >= closeDeadline_)) {
            if (keptUpSince_)
                tellCaughtUp(lock);
            tellClosed(lock, start);
            dropAll(lock);
            break;
        }
        if (records_.empty())
            continue;
        // A point at the front: everything handed before it is settled, and
        // nothing after it is written until it has been told, here or by
        // the thread that awaits it.
        if (records_.front().point) {
            PendingPoint& point = points_.front();
            if (point.state == PendingPoint::State::Pending)
                tellPoint(lock, point, false);
            else
                progress_.wait(lock, [&point] { return point.state == PendingPoint::State::Told; });
            // Its record stays at the front until it has been told, so that
            // whoever awaits it sees what it did there.
            points_.pop_front();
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
        diskHeldUp_ = false;
        watch_.spent = 0;
        lock.unlock();
        watchWake_.notify_all();
        bool threw = false;
        try {
            writer_(batch_);
        } catch (...) {
            threw = true;
        }
        lock.lock();
        const Steady::time_point now = Steady::now();
        // A batch that the disk held up, whether or not the watcher saw it
        // while it lasted.
        if (!batch_.locked && diskHoldsUp(now) && !diskHeldUp_) {
            diskHeldUp_ = true;
            noteHoldUp(now);
        }
        batchUnderWay_ = false;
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
            if (!lockedSince_) {
                lockedSince_ = now;
                noteHoldUp(now);
            }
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

void RecordQueue::watch()
{
    pthread_setname_np(pthread_self(), kWatchThreadName);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!watcherStopping_) {
        if (!batchUnderWay_) {
            watchWake_.wait(lock);
            continue;
        }
        // A batch is under way: a disk that holds it up (a slow one, or one
        // that stalls) is told while it lasts, as the writer cannot.
        watchWake_.wait_for(lock, ms(kWatchPollMs));
        if (watcherStopping_ || !batchUnderWay_ || closedTold_)
            continue;
        const Steady::time_point now = Steady::now();
        if (!diskHoldsUp(now))
            continue;
        if (!diskHeldUp_) {
            diskHeldUp_ = true;
            noteHoldUp(now);
        }
        keptUpSince_.reset();
        if (!waiting_)
            beginSpell(lock, records_.front().queuedAt, Cause::Slow);
    }
}

void RecordQueue::noteHoldUp(Steady::time_point now)
{
    if (waiting_)
        longestHoldUpGap_ = std::max(longestHoldUpGap_, now - lastHoldUp_);
    lastHoldUp_ = now;
}

Steady::duration RecordQueue::spellQuiet() const
{
    const Steady::duration longer = longestHoldUpGap_ + longestHoldUpGap_ / 2;
    return std::clamp<Steady::duration>(longer, ms(kSpellQuietMs), ms(kSpellQuietLongestMs));
}

void RecordQueue::beginSpell(std::unique_lock<std::mutex>& lock, Steady::time_point since, Cause cause)
{
    waiting_ = true;
    waitingSince_ = since;
    waitingCause_ = cause;
    longestHoldUpGap_ = {};
    Report waiting;
    waiting.kind = Report::Waiting;
    waiting.cause = cause;
    waiting.queued = records_.size() - points_.size();
    tell(lock, waiting);
}

void RecordQueue::noteDelay(std::unique_lock<std::mutex>& lock, Steady::time_point now)
{
    const bool held = lockedSince_ && now - *lockedSince_ >= ms(kReportAfterMs);
    // Readings dropped past the bound since the last look: the writer is
    // behind.
    const bool waits = held || diskHeldUp_ || dropped_ > droppedSeen_;
    droppedSeen_ = dropped_;
    if (!waiting_) {
        if (!waits)
            return;
        beginSpell(lock, lockedSince_ ? *lockedSince_ : now, held ? Cause::Locked : cause(now));
    }
    // A wait again soon after the writer caught up is the same spell, and
    // so is a lock met again, however briefly.
    if (waits || batch_.locked)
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
    longestHoldUpGap_ = {};
    dropped_ = 0;
    droppedSeen_ = 0;
    failed_ = 0;
    tell(lock, caughtUp);
}

void RecordQueue::tellClosed(std::unique_lock<std::mutex>& lock, Steady::time_point now)
{
    // Records of a batch that a stalled disk still holds are still in the
    // queue, and counted with those waiting.
    const size_t queued = records_.size() - points_.size();
    if (closedTold_ || (queued == 0 && cutOffLost_ == 0))
        return;
    closedTold_ = true;
    Report closed;
    closed.kind = Report::Closed;
    closed.cause = cause(now);
    closed.queued = queued + cutOffLost_;
    closed.dropped = dropped_;
    tell(lock, closed);
}

void RecordQueue::tell(std::unique_lock<std::mutex>& lock, const Report& report)
{
    if (!reporter_)
        return;
    // In the order the reports were made, whichever thread tells them.
    std::unique_lock<std::mutex> telling(reportMutex_);
    lock.unlock();
    // What tells (standard error, a post to the main thread) may fail for
    // want of memory: the recording goes on untold.
    try {
        reporter_(report);
    } catch (...) {
    }
    telling.unlock();
    lock.lock();
}
