#pragma once

#include "CaptureExport.h"
#include "EventRecord.h"
#include "HistoryRecorder.h"
#include "RecordQueue.h"
#include "StoredAppState.h"
#include "StoredHardwareInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AccessPoint;
class SavePoint;
class SaveTemporary;

// The thread-safe handle of one capture database. Every operation takes the
// store's own mutex (with lockWithRetry) and forwards to the HistoryRecorder
// that the store owns while the database is open; without one it does
// nothing or returns the empty result. The reads of the live database,
// which go through a connection of their own, take a mutex of their own
// instead, so that no write holds them up.
//
// The record operations are the exception: they copy what they write and
// hand it to the store's RecordQueue, whose thread writes the records in
// order, a batch at a time under the store's mutex (letting whoever awaits
// the mutex go first), and never waits there for a lock that another
// program holds on the database. So whoever records (the accessory's
// reader under the sweep mutex, a frame, a menu) takes only the queue's
// own mutex, never this one, and waits neither for the database's locks
// nor for its disk. The reads first let the queue write what was handed
// before them while it keeps up (RecordQueue::awaitForRead, never under
// this mutex), so that they see it whenever the database writes as it
// should. A save of the live database reads a snapshot taken at its own
// point in the queue (SavePoint), marked as Save is clicked: it waits for
// everything handed before the click, and sees nothing handed after it.
//
// The store's mutex comes after every application-state mutex, and the
// store never takes one itself; under it only three mutexes are taken,
// each of which takes nothing further: the registry of the files the stores
// hold open, the ReadInterrupt of a save, attached to the connection for a
// piece of its copy, and the wake-up of the live database's checkpointer,
// which a commit nudges (LogCheckpointer: the checkpoints themselves run on
// its thread, off this lock). A save (exportRange) takes a mutex of its own
// first (one save of a store at a time); a save of a replayed file then
// takes the store's for a piece of its copy at a time, letting every other
// caller that awaits it go first, while a save of the live database takes
// none of the store's: it reads its snapshot through a connection of its
// own (LiveReadSide).
//
// The application state holds two: the live capture database, recreated at
// start-up, and a saved capture file opened for replay.
class HistoryStore {
public:
    HistoryStore();
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Gives AppState its two stores (live and replay), both closed, once.
    static void createAppStores();
    // Told, on the writer's thread, once a database being made is made
    // (`failure` null) or could not be (`failure` says why). It takes no
    // lock but the ones nothing else is held under (standard error,
    // posting to the main thread).
    using CreationReport = std::function<void(const StoreFailure* failure)>;
    // Start-up: the live store made afresh on "history.db" in the TEMP
    // folder of the data folder the start locked, reached through that
    // folder's descriptor, or by the folder's path where /proc/self/fd
    // cannot be reached and that path leads to the folder locked
    // (lockedTempFolder), or by its path when no start locked one; never
    // through a link in the TEMP folder. It is made on its writer's
    // thread, which a slow or stalled disk may hold up: the store takes
    // records at once (its fresh history first), which wait in its queue
    // until the database is made, as behind a lock. `report` is told how
    // the making ended: the TEMP folder or the database could not be
    // created, no path leads to the folder locked, or the folder's path no
    // longer leads there once the database is made by it (closed again
    // then; `failure->folderUnreachable` set). False, telling `report` at
    // once, when no thread can be started for it.
    static bool createLiveDatabase(CreationReport report = nullptr);

    // Deletes the file at `path` with its journal, WAL and shared-memory
    // files and creates a fresh capture database there, its fresh history
    // written, waiting for both (as createLiveDatabase makes it, then
    // awaitCreation). False, touching nothing, when the store is already
    // open; false, with the reason in `failure` (when given), when the
    // database cannot be created.
    bool create(const std::string& path, StoreFailure* failure = nullptr);
    // Waits until the database being made is made or could not be, and
    // the records handed before are written: whether it was made.
    bool awaitCreation();
    // Opens a saved capture file read-only. False, leaving the store
    // closed, when the store is already open or the file cannot be opened
    // or is not a capture (HistoryRecorder::open).
    bool open(const std::string& path);
    // The same with a recorder that HistoryRecorder::open has opened on
    // `path` already, on any thread (opening reads the whole file). False,
    // dropping the recorder, when the store is open or the recorder is null
    // or closed.
    bool adopt(std::unique_ptr<HistoryRecorder> recorder, const std::string& path);
    void close();
    // Closes the store as close() does, but hands its recorder (the
    // connection, and the memory of a replayed file's index) to the caller
    // rather than freeing it on this thread; a save under way still shares
    // it. A look of the data step reading the file ends (lookAtFile). Null
    // when the store was not open.
    std::shared_ptr<HistoryRecorder> closeAndTake();
    // A hint only (no lock): every other call checks again under the lock.
    bool isOpen() const;
    // How many times the store has been created or opened on a file: two
    // equal readings mean it still holds the same one. Any thread.
    uint64_t openings() const;

    // The record operations take what they write from the application
    // state now, stamp it now, and hand it to the queue, to be written
    // after what was handed before. These two (and create) copy the
    // hardware description, whose string is read under
    // AppState::sweepMutex: callers on running threads hold it.
    void startNewHistory();
    void recordHardwareInfo();
    void recordAppState(bool withEvent);
    void recordClearEvent();
    // Levels in dBm, stored through the calibration of the application
    // state's hardware description that the band code selects.
    void recordSpectrum(const float* levels, int count, uint8_t bandCode);
    void recordPowerSamples(const float* samples, int count, uint8_t leadByte);
    void recordSsidList(const std::vector<std::unique_ptr<AccessPoint>>& records);
    // Waits until what was handed before is written or dropped, however
    // long it takes, unless `stopped` ends the wait
    // (RecordQueue::awaitHanded). A save does it first.
    RecordQueue::Awaited awaitWrites(const std::function<bool()>& stopped = nullptr,
                                     const RecordQueue::WaitNotice& notice = nullptr);
    // The reads below first wait for what was handed before them while the
    // writer keeps up (RecordQueue::awaitForRead): never for another
    // program's lock or a slow disk.
    void awaitForRead();
    // The close begins: nothing more is taken to be written, and what
    // waits has RecordQueue::kCloseWaitMs from now (RecordQueue::beginStop);
    // past then the writes of the writer and of the checkpoints fail.
    // close() then ends it. Any thread.
    void beginClose();
    // The close at the program's end, after beginClose (begun now if it
    // was not): as close(), but it waits for the writer and the
    // checkpoints no later than a moment past the close's quarter second.
    // A thread that a stalled disk holds up in a write by then is left to
    // the program's end, with what it writes through: the store is never
    // destroyed then. False when something was left so.
    bool closeAtExit();

    // Marks a save's point in the live recording, as Save is clicked, for
    // the events of [from, to] (all events when either is negative): the
    // save then holds exactly what was handed before now (SavePoint). Any
    // thread; it waits for nothing. Null for a store that does not record
    // (a replayed file, a closed store).
    std::shared_ptr<SavePoint> markSave(int64_t from = -1, int64_t to = -1);

    std::vector<EventRecord> readEvents(int64_t from, int64_t to, bool withData);
    // HistoryRecorder::readEventsAfter.
    std::vector<EventRecord> readEventsAfter(int64_t afterTimestamp, int64_t afterId, int64_t to, bool withData,
                                             size_t limit = HistoryRecorder::kNoLimit);
    // HistoryRecorder::eventRowsRead of the open database; 0 when closed.
    uint64_t eventRowsRead();
    StoredAppState readAppState(int64_t id);
    StoredHardwareInfo readHardwareInfo(int64_t id);
    // -1 when closed or empty.
    int64_t latestEventTimestamp();
    int64_t earliestEventTimestamp();
    // Whether the capture file open here holds sweeps that a replay shows
    // on the band of this code (BandCode); false for the live database.
    bool holdsSweepsOf(uint8_t bandCode);
    void decodeSsidListEvent(std::vector<std::unique_ptr<AccessPoint>>& list, const EventRecord& event);
    // Handed to the queue as the records are: the frames trim the live
    // history.
    void deleteEvents(int64_t from, int64_t to);

    // Saves the events of [from, to] into a new capture file, on the
    // calling thread: copyRange into a temporary file beside the
    // destination, then placeCopy. False for an empty destination, a closed
    // store, a destination that exists or names the file of an open store
    // (the live database, the replayed file), and for any failure of the
    // copy, which then leaves no file behind. `failure` (when given) says
    // why it failed.
    bool exportRange(const std::string& destination, int64_t from, int64_t to,
                     CaptureExport::Failure* failure = nullptr, const CaptureExport::Control& control = {},
                     const RecordQueue::WaitNotice& waiting = nullptr, std::shared_ptr<SavePoint> point = nullptr);
    // Copies the events of [from, to] into `into` (a temporary file made in
    // the folder the save is to be named in), synced whole, on the calling
    // thread: CaptureExport through the recorder's copySource(), each piece
    // under the store's lock, so that the recorder and the readers wait for
    // a piece at most, never for the whole copy. The copy holds the
    // recorder it began with: a store closed meanwhile (or opened on
    // another file) does not end it. One save of a store at a time; a
    // second waits for the first. False for a closed store and for any
    // failure of the copy, which then removes `into`; `failure` (when
    // given) says why.
    // The live database's copy reads the snapshot of its `point` (markSave:
    // one is marked now when none is given): it first waits until the
    // records of the range handed before the point are written, telling
    // `waiting` as RecordQueue::awaitPoint says (once `wanted` says so,
    // where given), and fails (Failure::Unrecorded) when some of them were
    // dropped unwritten. It then reads at the pace of the disk's reads,
    // whatever the writer's commits do meanwhile, and lets the snapshot go
    // as the copy is made.
    bool copyRange(SaveTemporary& into, int64_t from, int64_t to, CaptureExport::Failure* failure = nullptr,
                   const CaptureExport::Control& control = {}, const RecordQueue::WaitNotice& waiting = nullptr,
                   std::shared_ptr<SavePoint> point = nullptr, const std::function<bool()>& wanted = nullptr);
    // Gives a copy made by copyRange its name, `destination`'s in the
    // folder the copy was made in (CaptureExport::place): false, removing
    // the copy, where something has that name or it names the file of an
    // open store.
    bool placeCopy(SaveTemporary& copy, const std::string& destination, CaptureExport::Failure* failure = nullptr);

    // Replaces the wall clock of event timestamps (tests drive time with it).
    void setClock(HistoryRecorder::Clock clock);

    // Told when writing the database's rows stops working (`failure` says
    // why: a full disk, or the system's or SQLite's reason) and when it
    // works again (`failure` null): once at each change, on the queue's
    // thread, with the database's path. It runs under the store's lock,
    // so it takes no lock but the ones nothing else is held under (standard
    // error, posting to the main thread).
    using WriteReport = std::function<void(const std::string& path, const StoreFailure* failure)>;
    void setWriteReport(WriteReport report);
    // Told, with the database's path, when the queue starts waiting for a
    // write lock that another connection holds or for a disk that holds its
    // writes up, when it has caught up, and when a close drops what still
    // waits (RecordQueue::Report), on whichever of the queue's threads
    // tells it, holding none of the store's locks (the writer may be held
    // in a write with the store's lock): it only prints or posts to the
    // main thread.
    using DelayReport = std::function<void(const std::string& path, const RecordQueue::Report& report)>;
    void setDelayReport(DelayReport report);
    // Replaces the queue's bound (tests; RecordQueue::setBound).
    void setQueueBound(size_t records, size_t bytes);
    // Looks at a file opened for reading, once (HistoryRecorder::lookAtFile):
    // true when another program has written it since it was opened, which
    // the change report is then told. The data step looks once a step,
    // after its reads: the reads never look, so that a read costs no system
    // call. False when closed, and for a database created here. A look
    // that reads the whole file again (its times moved) reads it with the
    // store's lock let go, so that no caller of the store waits for it;
    // it ends within a piece, telling nothing (the next look reads again),
    // when `stopped` says so (the closing program does not wait for it),
    // when the store lets the file go or opens another (closeAndTake), and
    // when a save's look begins a read of its own. While a save's look
    // reads the file, this one reads nothing and tells nothing.
    bool lookAtFile(const std::function<bool()>& stopped = nullptr);
    // Told once, on the thread that looked (lookAtFile), when a file opened
    // for reading is found written by another program since it was
    // opened: its reads give nothing from then on, and a save of it fails
    // (CaptureExport::Failure::Changed). It runs under the store's lock, as
    // the write report does.
    using ChangeReport = std::function<void(const std::string& path)>;
    void setChangeReport(ChangeReport report);

private:
    struct Data;

    // The queue's writer: a batch under the lock, telling the write report
    // when its outcome differs from the last one's.
    void writeBatch(RecordQueue::Batch& batch);
    // The words for why records handed before a save were dropped.
    std::string lossReason(RecordQueue::Awaited::Loss loss);
    void tellDelay(const RecordQueue::Report& report);
    void hand(std::function<void(HistoryRecorder&, int64_t)> write, bool reading, size_t bytes, uint8_t events,
              RecordQueue::Record::Changes changes, int64_t spanFrom = 0, int64_t spanTo = -1);
    // Where a database is made (empty, `failure` saying why, where it
    // cannot be), and the check, once it is made there, that it is where it
    // should be (null: no check).
    using Placement = std::function<std::string(StoreFailure& failure)>;
    using Confirmation = std::function<bool(const std::string& path, StoreFailure& failure)>;
    // Starts the writer, which makes the database as `place` and
    // `confirm` say, and hands the fresh history to it.
    bool beginCreating(Placement place, Confirmation confirm, CreationReport report);
    // The making, on the writer's thread: whether it was made.
    bool make(const Placement& place, const Confirmation& confirm);
    // copyRange of the live database, from `point`'s snapshot, and of a
    // file opened for reading.
    bool copyFromPoint(std::shared_ptr<SavePoint> point, SaveTemporary& into, int64_t from, int64_t to,
                       CaptureExport::Failure& why, const CaptureExport::Control& control,
                       const RecordQueue::WaitNotice& waiting, const std::function<bool()>& wanted);
    bool copyFromFile(const std::shared_ptr<HistoryRecorder>& recorder, SaveTemporary& into, int64_t from, int64_t to,
                      CaptureExport::Failure& why, const CaptureExport::Control& control);
    void handEvent(uint8_t eventType, std::vector<uint8_t> blob, bool reading);

    // A look at the file of `saving` (a save's), or of the store's own
    // recorder when null (the data step's): its quick parts under the
    // store's lock, the whole file read again (when the look needs it)
    // with the lock let go, asking `stopped` between pieces.
    bool look(const std::shared_ptr<HistoryRecorder>& saving, const std::function<bool()>& stopped);

    // Under the lock: keeps an open recorder as the store's, or takes it
    // out again (handed to the caller, who closes it).
    void install(std::unique_ptr<HistoryRecorder> recorder, const std::string& path);
    std::shared_ptr<HistoryRecorder> uninstall();
    std::unique_ptr<Data> d_;
};
