#include "HistoryStore.h"

#include "CaptureExport.h"

#include "AppState.h"
#include "CaptureFile.h"
#include "DataFolders.h"
#include "LockWithRetry.h"
#include "ReadInterrupt.h"
#include "RecordQueue.h"
#include "RecordedSettings.h"
#include "RetryLock.h"
#include "SavePoint.h"
#include "SaveTemporary.h"
#include "StoreReadLock.h"
#include "SsidListEncoding.h"
#include "WatchedWrites.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

// The store's lock as every call but a save's pieces takes it: counted
// while it is awaited.
class StoreLock {
public:
    StoreLock(std::mutex& mutex, std::atomic<int>& waiting)
        : mutex_(mutex)
    {
        ++waiting;
        lockWithRetry(mutex_);
        --waiting;
    }
    ~StoreLock() { mutex_.unlock(); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    std::mutex& mutex_;
};

// Asks `interrupt` (when there is one) whether a save was stopped.
std::function<bool()> stoppedBy(const ReadInterrupt* interrupt)
{
    if (!interrupt)
        return nullptr;
    return [interrupt] { return interrupt->raised(); };
}

// Files of every open store, so that no save can land on a database that a
// store is using. Taken after a store's own mutex, never before it.
std::mutex openFilesMutex;
std::vector<std::pair<const HistoryStore*, std::string>> openFiles;

void registerOpenFile(const HistoryStore* store, const std::string& path)
{
    std::lock_guard<std::mutex> lock(openFilesMutex);
    openFiles.emplace_back(store, path);
}

void unregisterOpenFile(const HistoryStore* store)
{
    std::lock_guard<std::mutex> lock(openFilesMutex);
    openFiles.erase(std::remove_if(openFiles.begin(), openFiles.end(),
                                   [store](const auto& entry) { return entry.first == store; }),
                    openFiles.end());
}

bool isOpenFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(openFilesMutex);
    return std::any_of(openFiles.begin(), openFiles.end(),
                       [&path](const auto& entry) { return CaptureFile::samePath(entry.second, path); });
}

} // namespace

struct HistoryStore::Data {
    // Raised while the store holds a recorder; read without the lock.
    std::atomic<bool> open{false};
    std::atomic<uint64_t> openings{0};
    // Shared with a save under way, or a save's point, only (exportRange,
    // markSave). Whoever changes it holds `handleMutex` too, under which
    // it is only copied: the click that marks a save's point waits for no
    // write nor read.
    std::shared_ptr<HistoryRecorder> recorder;
    std::mutex handleMutex;
    std::string path;
    HistoryRecorder::Clock clock;
    WriteReport writeReport;
    DelayReport delayReport;
    // Told once the database being made is made or could not be.
    CreationReport creationReport;
    // The last write of the open database failed, and the last failure
    // (under `failureMutex`, which nothing else is taken under).
    bool writeFailing = false;
    StoreFailure lastFailure;
    std::mutex failureMutex;
    // The close at the program's end waits for the writer until then
    // (under `handleMutex`).
    std::optional<std::chrono::steady_clock::time_point> closeUntil;
    // The delay report and the path it names, under `reportMutex`, which
    // nothing else is taken under: the queue tells it from any of its
    // threads, also while its writer holds the store's lock in a write
    // that a stalled disk holds up.
    std::mutex reportMutex;
    std::string reportedPath;
    ChangeReport changeReport;
    // The open file has been found changed and the report told.
    bool changeReported = false;
    std::mutex mutex;
    // Callers awaiting `mutex` (StoreLock), whom a save lets go first.
    std::atomic<int> waiting{0};
    // Taken by the reads instead of `mutex` while the recorder reads apart
    // from its writes (StoreReadLock); after `mutex` by whoever changes the
    // recorder.
    std::mutex readMutex;
    std::atomic<bool> readsApart{false};
    // Held for a whole save, before `mutex`.
    std::mutex saveMutex;
    // The records of a database created here, written on the queue's
    // thread, each under `mutex`.
    RecordQueue queue;
};

namespace {

// The memory of a record besides its data.
constexpr size_t kRecordOverhead = 128;
// How many turns of 100 µs the writer gives those who await the store's
// lock before it takes it for a batch.
constexpr int kWriterYields = 500;
// How long the close at the program's end waits, past the close's quarter
// second, for a write under way then (which fails from then on) to end.
constexpr int kCloseGraceMs = 250;

} // namespace

HistoryStore::HistoryStore()
    : d_(std::make_unique<Data>())
{
}

HistoryStore::~HistoryStore()
{
    close();
}

void HistoryStore::createAppStores()
{
    static std::once_flag once;
    std::call_once(once, [] {
        AppState* app = AppState::getInstance();
        if (!app->liveHistory)
            app->liveHistory = new HistoryStore();
        if (!app->replayHistory)
            app->replayHistory = new HistoryStore();
    });
}

bool HistoryStore::createLiveDatabase(CreationReport report)
{
    createAppStores();
    HistoryStore* live = AppState::getInstance()->liveHistory;
    // Where it is made: in the data folder the start locked, through its
    // descriptor, as its writer's thread finds it. Its path may lead by
    // now to another program's data folder, whose live database this would
    // remove and make afresh; by that path only where the descriptor's
    // path leads nowhere, and only while it is found to lead to the folder
    // locked (lockedTempFolder). Nothing in that TEMP folder is opened
    // through a link either.
    auto locked = std::make_shared<bool>(false);
    const Placement place = [locked](StoreFailure& failure) {
        std::string problem;
        bool unreachable = false;
        std::string folder = lockedTempFolder(&problem, &unreachable);
        *locked = !folder.empty();
        if (folder.empty() && problem.empty()) {
            // No start locked a data folder: it is found by its path.
            problem = tempFolderFailure();
            if (problem.empty())
                folder = tempFolderPath();
        }
        if (!problem.empty()) {
            failure.reason = problem;
            failure.folderUnreachable = unreachable;
            return std::string();
        }
        return folder + "history.db";
    };
    // A path by the folder's name (where /proc/self/fd cannot be reached)
    // leads wherever the names lead when it is used: it must still lead to
    // the folder locked once SQLite has made the database by it. (A path
    // through the descriptor always does.)
    const Confirmation confirm = [locked](const std::string& path, StoreFailure& failure) {
        std::string problem;
        if (!*locked || isInLockedTempFolder(path, &problem))
            return true;
        failure = StoreFailure();
        failure.reason = problem;
        failure.folderUnreachable = true;
        return false;
    };
    return live->beginCreating(place, confirm, std::move(report));
}

bool HistoryStore::create(const std::string& path, StoreFailure* failure)
{
    auto found = std::make_shared<StoreFailure>();
    const Placement place = [path](StoreFailure&) { return path; };
    const CreationReport report = [found](const StoreFailure* why) {
        if (why)
            *found = *why;
    };
    if (!beginCreating(place, nullptr, report))
        return false;
    const bool made = awaitCreation();
    if (!made && failure)
        *failure = *found;
    return made;
}

bool HistoryStore::beginCreating(Placement place, Confirmation confirm, CreationReport report)
{
    if (d_->open)
        return false;
    // A queue whose making failed before has ended: its threads go first,
    // before the lock that its writer may still take.
    d_->queue.stop();
    StoreLock lock(d_->mutex, d_->waiting);
    if (d_->open || d_->recorder)
        return false;
    d_->path.clear();
    d_->creationReport = std::move(report);
    d_->open = true;
    // What was handed before the store was made (the fresh history) is
    // written as soon as it is: the making runs on the writer's thread,
    // which a slow or stalled disk may hold up, while the records wait.
    const auto prepare = [this, place = std::move(place), confirm = std::move(confirm)] {
        return make(place, confirm);
    };
    const bool started = d_->queue.start([this](RecordQueue::Batch& batch) { writeBatch(batch); },
                                         [this](const RecordQueue::Report& report) { tellDelay(report); }, prepare);
    if (!started) {
        d_->open = false;
        StoreFailure failure;
        failure.reason = "no thread can be started for its writer";
        if (d_->creationReport)
            d_->creationReport(&failure);
        return false;
    }
    // The fresh history, stamped now: INFO's 'created' is its moment,
    // however long the disk holds it up.
    const HardwareInfo& info = AppState::getInstance()->hardwareInfo;
    const RecordedSettings settings = RecordedSettings::ofAppState();
    RecordQueue::Record history;
    history.write = [info, settings](HistoryRecorder& recorder, int64_t at) {
        recorder.startNewHistory(info, settings, at);
    };
    history.events = 1;
    history.changes = RecordQueue::Record::Changes::Everything;
    history.bytes = sizeof(HardwareInfo) + kRecordOverhead;
    d_->queue.hand(std::move(history));
    return true;
}

bool HistoryStore::make(const Placement& place, const Confirmation& confirm)
{
    StoreFailure failure;
    std::string path = place(failure);
    bool made = false;
    if (!path.empty()) {
        {
            std::lock_guard<std::mutex> report(d_->reportMutex);
            d_->reportedPath = path;
        }
        CaptureFile::FollowNoLinks noLinks;
        CaptureFile::removeWithJournals(path);
        auto recorder = std::make_unique<HistoryRecorder>();
        HistoryRecorder::Clock clock;
        {
            StoreLock lock(d_->mutex, d_->waiting);
            clock = d_->clock;
        }
        if (clock)
            recorder->setClock(clock);
        if (recorder->createDatabase(path, false, &failure)) {
            {
                StoreLock lock(d_->mutex, d_->waiting);
                install(std::move(recorder), path);
            }
            made = !confirm || confirm(path, failure);
            if (!made) {
                // The folder's path led elsewhere between the check and the
                // open.
                StoreLock lock(d_->mutex, d_->waiting);
                uninstall().reset();
                d_->path.clear();
            }
        }
    }
    if (!made)
        d_->open = false;
    // A making that the close cut off is the close's, which the queue
    // tells: nothing went wrong with the folder or the disk.
    if (WatchedWrites::cutOff())
        return made;
    CreationReport report;
    {
        StoreLock lock(d_->mutex, d_->waiting);
        report = d_->creationReport;
    }
    if (report)
        report(made ? nullptr : &failure);
    return made;
}

bool HistoryStore::awaitCreation()
{
    if (!d_->queue.awaitPrepared())
        return false;
    d_->queue.awaitHanded();
    return d_->open.load();
}

bool HistoryStore::open(const std::string& path)
{
    if (d_->open)
        return false;
    // The pass that indexes the file runs before the lock is taken: no
    // caller of the store waits for it.
    auto recorder = std::make_unique<HistoryRecorder>();
    if (!recorder->open(path))
        recorder.reset();
    return adopt(std::move(recorder), path);
}

bool HistoryStore::adopt(std::unique_ptr<HistoryRecorder> recorder, const std::string& path)
{
    StoreLock lock(d_->mutex, d_->waiting);
    if (d_->recorder)
        return false;
    d_->path.clear();
    const bool ok = recorder && recorder->isOpen();
    if (ok) {
        if (d_->clock)
            recorder->setClock(d_->clock);
        install(std::move(recorder), path);
    }
    d_->open = ok;
    return ok;
}

std::shared_ptr<HistoryRecorder> HistoryStore::uninstall()
{
    if (d_->recorder)
        unregisterOpenFile(this);
    std::lock_guard<std::mutex> reads(d_->readMutex);
    std::lock_guard<std::mutex> handle(d_->handleMutex);
    d_->readsApart = false;
    return std::move(d_->recorder);
}

void HistoryStore::install(std::unique_ptr<HistoryRecorder> recorder, const std::string& path)
{
    std::lock_guard<std::mutex> reads(d_->readMutex);
    std::lock_guard<std::mutex> handle(d_->handleMutex);
    d_->readsApart = recorder->readsApart();
    // A close begun while the database was made cuts its checkpoints off
    // with the writer's.
    if (d_->closeUntil) {
        const int64_t at = d_->queue.writes().cutOff.load();
        recorder->cutOffWritesAt(at != 0 ? at : WatchedWrites::now());
    }
    d_->recorder = std::move(recorder);
    d_->path = path;
    d_->writeFailing = false;
    d_->changeReported = false;
    ++d_->openings;
    registerOpenFile(this, path);
}

void HistoryStore::close()
{
    closeAndTake();
}

std::shared_ptr<HistoryRecorder> HistoryStore::closeAndTake()
{
    // The writer first, off the lock that each of its writes takes: what
    // it cannot write within a moment is dropped, so that a lock another
    // program holds does not hold up the close.
    d_->queue.stop();
    StoreLock lock(d_->mutex, d_->waiting);
    // The data step's read of the file, which nothing now awaits, ends
    // within a piece; a save's goes on with the file it copies.
    if (d_->recorder)
        d_->recorder->watch().stopYieldingRead();
    std::shared_ptr<HistoryRecorder> recorder = uninstall();
    {
        std::lock_guard<std::mutex> handle(d_->handleMutex);
        d_->closeUntil.reset();
    }
    d_->open = false;
    d_->path.clear();
    return recorder;
}

bool HistoryStore::closeAtExit()
{
    beginClose();
    std::chrono::steady_clock::time_point until;
    {
        std::lock_guard<std::mutex> handle(d_->handleMutex);
        until = *d_->closeUntil;
    }
    if (!d_->queue.stopBy(until)) {
        // The writer is held up in a write (a stalled disk), maybe under
        // the store's lock: the database stays as it is, with the store,
        // to the program's end.
        d_->open = false;
        return false;
    }
    const std::shared_ptr<HistoryRecorder> recorder = closeAndTake();
    // A save or a save's point that still holds the recorder closes it
    // as it ends.
    if (!recorder || recorder.use_count() > 1)
        return true;
    return recorder->closeBy(until);
}

bool HistoryStore::isOpen() const
{
    return d_->open;
}

uint64_t HistoryStore::openings() const
{
    return d_->openings.load();
}

// The record operations copy what they write now, under their callers'
// locks: the writer writes the copies later, in the order handed.
void HistoryStore::startNewHistory()
{
    if (!d_->open)
        return;
    const HardwareInfo& info = AppState::getInstance()->hardwareInfo;
    const RecordedSettings settings = RecordedSettings::ofAppState();
    hand([info, settings](HistoryRecorder& recorder, int64_t at) { recorder.startNewHistory(info, settings, at); },
         false, sizeof(HardwareInfo), 1, RecordQueue::Record::Changes::Everything);
}

void HistoryStore::recordHardwareInfo()
{
    if (!d_->open)
        return;
    const HardwareInfo& info = AppState::getInstance()->hardwareInfo;
    hand([info](HistoryRecorder& recorder, int64_t) { recorder.recordHardwareRow(info); }, false, sizeof(HardwareInfo),
         0, RecordQueue::Record::Changes::Nothing);
}

void HistoryStore::recordAppState(bool withEvent)
{
    if (!d_->open)
        return;
    const RecordedSettings settings = RecordedSettings::ofAppState();
    auto write = [settings, withEvent](HistoryRecorder& recorder, int64_t at) {
        recorder.recordSettings(settings, withEvent, at);
    };
    hand(std::move(write), false, sizeof(RecordedSettings), withEvent ? 1 : 0,
         withEvent ? RecordQueue::Record::Changes::OwnTime : RecordQueue::Record::Changes::Nothing);
}

void HistoryStore::recordClearEvent()
{
    handEvent(EventRecord::TracesCleared, {}, false);
}

void HistoryStore::recordSpectrum(const float* levels, int count, uint8_t bandCode)
{
    if (d_->open)
        handEvent(EventRecord::Spectrum, HistoryRecorder::spectrumBlob(levels, count, bandCode), true);
}

void HistoryStore::recordPowerSamples(const float* samples, int count, uint8_t leadByte)
{
    if (d_->open)
        handEvent(EventRecord::Power, HistoryRecorder::powerBlob(samples, count, leadByte), true);
}

void HistoryStore::recordSsidList(const std::vector<std::unique_ptr<AccessPoint>>& records)
{
    if (d_->open)
        handEvent(EventRecord::SsidList, SsidListEncoding::encode(records), true);
}

void HistoryStore::handEvent(uint8_t eventType, std::vector<uint8_t> blob, bool reading)
{
    if (!d_->open)
        return;
    const size_t bytes = blob.size();
    auto write = [eventType, blob = std::move(blob)](HistoryRecorder& recorder, int64_t at) {
        recorder.recordEventAt(eventType, at, blob);
    };
    hand(std::move(write), reading, bytes, 1, RecordQueue::Record::Changes::OwnTime);
}

void HistoryStore::hand(std::function<void(HistoryRecorder&, int64_t)> write, bool reading, size_t bytes,
                        uint8_t events, RecordQueue::Record::Changes changes, int64_t spanFrom, int64_t spanTo)
{
    RecordQueue::Record record;
    record.write = std::move(write);
    record.reading = reading;
    record.events = events;
    record.changes = changes;
    record.spanFrom = spanFrom;
    record.spanTo = spanTo;
    record.bytes = bytes + kRecordOverhead;
    d_->queue.hand(std::move(record));
}

RecordQueue::Awaited HistoryStore::awaitWrites(const std::function<bool()>& stopped,
                                               const RecordQueue::WaitNotice& notice)
{
    return d_->queue.awaitHanded(stopped, notice);
}

void HistoryStore::awaitForRead()
{
    d_->queue.awaitForRead();
}

void HistoryStore::beginClose()
{
    const auto begun = std::chrono::steady_clock::now();
    d_->queue.beginStop();
    std::lock_guard<std::mutex> handle(d_->handleMutex);
    if (!d_->closeUntil)
        d_->closeUntil =
            begun + std::chrono::milliseconds(RecordQueue::kCloseWaitMs) + std::chrono::milliseconds(kCloseGraceMs);
    // The checkpoints' writes are cut off with the writer's.
    if (d_->recorder) {
        const int64_t at = d_->queue.writes().cutOff.load();
        d_->recorder->cutOffWritesAt(at != 0 ? at : WatchedWrites::now());
    }
}

std::shared_ptr<SavePoint> HistoryStore::markSave(int64_t from, int64_t to)
{
    // The live database records from its start, while its writer may still
    // be making it: the point takes the recorder it reads once it is
    // reached, when the database is made.
    if (!d_->open)
        return nullptr;
    {
        std::lock_guard<std::mutex> handle(d_->handleMutex);
        if (d_->recorder && !d_->recorder->readSide())
            return nullptr;
    }
    return SavePoint::mark(d_->queue, RecordQueue::Range(from, to), [this] {
        std::lock_guard<std::mutex> handle(d_->handleMutex);
        return d_->recorder;
    });
}

std::vector<EventRecord> HistoryStore::readEvents(int64_t from, int64_t to, bool withData)
{
    awaitForRead();
    StoreReadLock lock(d_->mutex, d_->readMutex, d_->readsApart, d_->waiting);
    if (!d_->recorder)
        return {};
    return d_->recorder->readEvents(from, to, withData);
}

std::vector<EventRecord> HistoryStore::readEventsAfter(int64_t afterTimestamp, int64_t afterId, int64_t to,
                                                      bool withData, size_t limit)
{
    awaitForRead();
    StoreReadLock lock(d_->mutex, d_->readMutex, d_->readsApart, d_->waiting);
    if (!d_->recorder)
        return {};
    return d_->recorder->readEventsAfter(afterTimestamp, afterId, to, withData, limit);
}

uint64_t HistoryStore::eventRowsRead()
{
    StoreReadLock lock(d_->mutex, d_->readMutex, d_->readsApart, d_->waiting);
    return d_->recorder ? d_->recorder->eventRowsRead() : 0;
}

StoredAppState HistoryStore::readAppState(int64_t id)
{
    awaitForRead();
    StoreReadLock lock(d_->mutex, d_->readMutex, d_->readsApart, d_->waiting);
    if (!d_->recorder)
        return StoredAppState();
    return d_->recorder->readAppState(id);
}

StoredHardwareInfo HistoryStore::readHardwareInfo(int64_t id)
{
    if (!d_->open)
        return StoredHardwareInfo();
    awaitForRead();
    StoreReadLock lock(d_->mutex, d_->readMutex, d_->readsApart, d_->waiting);
    if (!d_->recorder)
        return StoredHardwareInfo();
    return d_->recorder->readHardwareInfo(id);
}

int64_t HistoryStore::latestEventTimestamp()
{
    if (!d_->open)
        return -1;
    awaitForRead();
    StoreReadLock lock(d_->mutex, d_->readMutex, d_->readsApart, d_->waiting);
    return d_->recorder ? d_->recorder->latestEventTimestamp() : -1;
}

int64_t HistoryStore::earliestEventTimestamp()
{
    if (!d_->open)
        return -1;
    awaitForRead();
    StoreReadLock lock(d_->mutex, d_->readMutex, d_->readsApart, d_->waiting);
    return d_->recorder ? d_->recorder->earliestEventTimestamp() : -1;
}

bool HistoryStore::holdsSweepsOf(uint8_t bandCode)
{
    if (!d_->open)
        return false;
    StoreLock lock(d_->mutex, d_->waiting);
    return d_->recorder && d_->recorder->holdsSweepsOf(bandCode);
}

void HistoryStore::decodeSsidListEvent(std::vector<std::unique_ptr<AccessPoint>>& list, const EventRecord& event)
{
    // A read: the live database's writer, a commit of which a slow disk
    // may hold up, never holds it up.
    StoreReadLock lock(d_->mutex, d_->readMutex, d_->readsApart, d_->waiting);
    if (d_->recorder)
        HistoryRecorder::decodeSsidListEvent(list, event);
}

void HistoryStore::deleteEvents(int64_t from, int64_t to)
{
    if (d_->open)
        hand([from, to](HistoryRecorder& recorder, int64_t) { recorder.deleteEvents(from, to); }, false, 0, 0,
             RecordQueue::Record::Changes::Span, from, to);
}

bool HistoryStore::exportRange(const std::string& destination, int64_t from, int64_t to,
                               CaptureExport::Failure* failure, const CaptureExport::Control& control,
                               const RecordQueue::WaitNotice& waiting, std::shared_ptr<SavePoint> point)
{
    CaptureExport::Failure ignored;
    CaptureExport::Failure& why = failure ? *failure : ignored;
    why = CaptureExport::Failure();
    why.kind = CaptureExport::Failure::Other;
    if (destination.empty() || !d_->open)
        return false;
    if (isOpenFile(destination) || CaptureFile::exists(destination)) {
        why.kind = CaptureExport::Failure::Exists;
        return false;
    }
    SaveTemporary temporary;
    if (!temporary.create(destination)) {
        why = CaptureExport::failureOfError(errno);
        return false;
    }
    return copyRange(temporary, from, to, &why, control, waiting, std::move(point)) &&
           placeCopy(temporary, destination, &why);
}

bool HistoryStore::copyRange(SaveTemporary& into, int64_t from, int64_t to, CaptureExport::Failure* failure,
                             const CaptureExport::Control& control, const RecordQueue::WaitNotice& waiting,
                             std::shared_ptr<SavePoint> point, const std::function<bool()>& wanted)
{
    CaptureExport::Failure ignored;
    CaptureExport::Failure& why = failure ? *failure : ignored;
    why = CaptureExport::Failure();
    why.kind = CaptureExport::Failure::Other;
    bool copied = false;
    if (d_->open) {
        // One save of a store at a time: a save's point marked here follows
        // the save before it.
        std::lock_guard<std::mutex> oneSave(d_->saveMutex);
        std::shared_ptr<HistoryRecorder> recorder;
        {
            std::lock_guard<std::mutex> handle(d_->handleMutex);
            recorder = d_->recorder;
        }
        // The live database reads its saves from a point in its recording,
        // also while its writer is still making it (no recorder yet).
        if (point || !recorder || recorder->readSide())
            copied = copyFromPoint(std::move(point), into, from, to, why, control, waiting, wanted);
        else
            copied = copyFromFile(recorder, into, from, to, why, control);
    }
    if (!copied)
        into.remove();
    return copied;
}

bool HistoryStore::placeCopy(SaveTemporary& copy, const std::string& destination, CaptureExport::Failure* failure)
{
    if (isOpenFile(destination)) {
        if (failure) {
            *failure = CaptureExport::Failure();
            failure->kind = CaptureExport::Failure::Exists;
        }
        copy.remove();
        return false;
    }
    const std::string::size_type slash = destination.rfind('/');
    return CaptureExport::place(copy, slash == std::string::npos ? destination : destination.substr(slash + 1),
                                failure);
}

bool HistoryStore::copyFromFile(const std::shared_ptr<HistoryRecorder>& recorder, SaveTemporary& into, int64_t from,
                                int64_t to, CaptureExport::Failure& why, const CaptureExport::Control& control)
{
    // A file found written since it was opened is not read again.
    if (look(recorder, stoppedBy(control.interrupt))) {
        why.kind = CaptureExport::Failure::Changed;
        return false;
    }
    // The lock serialises the pieces with every other use of the recorder,
    // whether or not the store still holds it.
    const CaptureExport::Source source = [this, &recorder](const CaptureExport::Piece& piece) {
        // Whoever awaits the lock goes first: the data step waits for one
        // piece at most, however long the save.
        while (d_->waiting.load() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        RetryLock lock(d_->mutex);
        sqlite3* connection = recorder->copySource();
        return connection && piece(connection);
    };
    CaptureExport::Control checked = control;
    checked.sourceChanged = [this, &recorder, interrupt = control.interrupt] {
        return look(recorder, stoppedBy(interrupt));
    };
    return CaptureExport::copyRange(source, into, from, to, checked, &why);
}

bool HistoryStore::copyFromPoint(std::shared_ptr<SavePoint> point, SaveTemporary& into, int64_t from, int64_t to,
                                 CaptureExport::Failure& why, const CaptureExport::Control& control,
                                 const RecordQueue::WaitNotice& waiting, const std::function<bool()>& wanted)
{
    if (!point)
        point = markSave(from, to);
    if (!point)
        return false;
    // What was recorded of the range before the point is in the save,
    // however long another program's lock or a slow disk holds it up, and
    // nothing recorded after it: the save waits (on a thread of its own)
    // until those records are written, telling `waiting` why, and reads the
    // snapshot the point took then.
    if (point->await(d_->queue, stoppedBy(control.interrupt), waiting, wanted)) {
        why.kind = CaptureExport::Failure::Stopped;
        return false;
    }
    switch (point->outcome()) {
    case SavePoint::Outcome::Held:
        break;
    case SavePoint::Outcome::Lost:
        why.kind = CaptureExport::Failure::Unrecorded;
        why.eventsMissing = static_cast<int64_t>(point->lost());
        why.detail = lossReason(point->loss());
        return false;
    case SavePoint::Outcome::Failed:
        why.detail = point->failure();
        return false;
    default:
        // The recording closed first, or the point was let go.
        return false;
    }
    // The snapshot is the save's alone: no piece waits for the writer, nor
    // the writer for a piece, whatever the live database's disk does. It is
    // let go as soon as the copy is made, so that no checkpoint waits for
    // it while the save waits for its name.
    const CaptureExport::Source source = [&point](const CaptureExport::Piece& piece) { return point->read(piece); };
    const bool copied = CaptureExport::copyRange(source, into, from, to, control, &why);
    point->letGo();
    return copied;
}

void HistoryStore::writeBatch(RecordQueue::Batch& batch)
{
    // Whoever awaits the store's lock goes first (the data step's reads, a
    // save's piece, the close): the writer takes it between them, never
    // back to back before them however much waits, though not for longer
    // than a batch's worth of their turns.
    for (int turn = 0; turn < kWriterYields && d_->waiting.load() > 0; ++turn)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    // A checkpoint under way ends before the batch's commit, unless the
    // disk holds it up: commits landing in every checkpoint would keep the
    // log from starting over. The recorder is the store's for as long as
    // the queue runs (it stops before the recorder goes).
    if (d_->recorder)
        d_->recorder->awaitCheckpoint();
    StoreLock lock(d_->mutex, d_->waiting);
    if (!d_->recorder) {
        batch.settled = batch.records.size();
        return;
    }
    HistoryRecorder& recorder = *d_->recorder;
    // Past the close's quarter second, a commit that the disk holds up
    // fails at its next write (the queue's thread watches its writes).
    const HistoryRecorder::BatchWrites done = recorder.writeBatch(
        batch.records.size(),
        [&](size_t i) {
            const RecordQueue::Record& record = *batch.records[i];
            record.write(recorder, record.at);
        },
        batch.outcomes.data());
    batch.locked = done.locked;
    batch.settled = done.settled;
    // What the close cut off is the close's, which the queue tells: the
    // disk has not failed.
    if (done.locked || WatchedWrites::cutOff())
        return;
    const StoreFailure* failure = recorder.lastWriteFailure();
    if ((failure != nullptr) == d_->writeFailing)
        return;
    d_->writeFailing = failure != nullptr;
    if (failure) {
        std::lock_guard<std::mutex> lastFailure(d_->failureMutex);
        d_->lastFailure = *failure;
    }
    if (d_->writeReport)
        d_->writeReport(d_->path, failure);
}

std::string HistoryStore::lossReason(RecordQueue::Awaited::Loss loss)
{
    switch (loss) {
    case RecordQueue::Awaited::Loss::WriteFailed: {
        std::lock_guard<std::mutex> lock(d_->failureMutex);
        return d_->lastFailure.diskFull ? std::strerror(ENOSPC) : d_->lastFailure.reason;
    }
    case RecordQueue::Awaited::Loss::Threw:
        return std::strerror(ENOMEM);
    case RecordQueue::Awaited::Loss::Closed:
    case RecordQueue::Awaited::Loss::None:
        break;
    }
    return "";
}

void HistoryStore::tellDelay(const RecordQueue::Report& report)
{
    RecordQueue::Report told = report;
    if (told.failed > 0)
        told.failure = lossReason(RecordQueue::Awaited::Loss::WriteFailed);
    std::lock_guard<std::mutex> lock(d_->reportMutex);
    if (d_->delayReport)
        d_->delayReport(d_->reportedPath, told);
}

bool HistoryStore::lookAtFile(const std::function<bool()>& stopped)
{
    return look(nullptr, stopped);
}

bool HistoryStore::look(const std::shared_ptr<HistoryRecorder>& saving, const std::function<bool()>& stopped)
{
    // The data step looks at the file the store holds, and gives way to a
    // save's look; a save looks at the file it copies, whether or not the
    // store still holds it.
    const bool forStore = !saving;
    // Under the lock: the data step's look tells the change report once.
    const auto written = [this, forStore] {
        if (forStore && !d_->changeReported) {
            d_->changeReported = true;
            if (d_->changeReport)
                d_->changeReport(d_->path);
        }
        return true;
    };
    std::shared_ptr<CaptureWatch::ContentRead> read;
    uint64_t opening = 0;
    {
        StoreLock lock(d_->mutex, d_->waiting);
        HistoryRecorder* recorder = forStore ? d_->recorder.get() : saving.get();
        if (!recorder)
            return false;
        if (recorder->watch().beginLook(read, forStore))
            return written();
        if (!read)
            return false;
        opening = d_->openings;
    }
    // The whole file read again, the lock let go: Live, another file, a
    // save and the frames never wait for it, and the store letting the
    // file go, or a save's look, ends it within a piece.
    const CaptureWatch::Content content = read->read(stopped);
    StoreLock lock(d_->mutex, d_->waiting);
    HistoryRecorder* recorder = forStore ? d_->recorder.get() : saving.get();
    // The store has let the file go, or holds another, since the read
    // began: what the read found is no longer the store's to tell.
    if (!recorder || (forStore && d_->openings != opening))
        return false;
    return recorder->watch().endLook(*read, content) && written();
}

void HistoryStore::setChangeReport(ChangeReport report)
{
    StoreLock lock(d_->mutex, d_->waiting);
    d_->changeReport = std::move(report);
}

void HistoryStore::setWriteReport(WriteReport report)
{
    StoreLock lock(d_->mutex, d_->waiting);
    d_->writeReport = std::move(report);
}

void HistoryStore::setDelayReport(DelayReport report)
{
    std::lock_guard<std::mutex> lock(d_->reportMutex);
    d_->delayReport = std::move(report);
}

void HistoryStore::setQueueBound(size_t records, size_t bytes)
{
    d_->queue.setBound(records, bytes);
}

void HistoryStore::setClock(HistoryRecorder::Clock clock)
{
    d_->queue.setClock(clock);
    StoreLock lock(d_->mutex, d_->waiting);
    d_->clock = clock;
    if (d_->recorder)
        d_->recorder->setClock(std::move(clock));
}
