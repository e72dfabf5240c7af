#pragma once

#include "CaptureFile.h"
#include "CaptureWatch.h"
#include "EventRecord.h"
#include "StoredAppState.h"
#include "StoreFailure.h"
#include "StoredHardwareInfo.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AccessPoint;
struct HardwareInfo;
struct RecordedSettings;
struct sqlite3;
class LiveReadSide;
class ReadInterrupt;
class SqlStatement;

// The owner of one capture database's SQLite connection and of every SQL
// text of the capture database. Not thread-safe: HistoryStore serialises
// all calls, the reads apart from the rest where they have a connection of
// their own (readsApart). SQL failures are absorbed: writers report
// nothing (the inserts return the SQLite code; the record operations keep
// the last outcome for lastWriteFailure), readers return empty results.
//
// A database written here (createDatabase) is the live capture database:
// it runs in WAL mode with an index on EVENTS(timestamp), is never synced,
// and has its log folded in by a LogCheckpointer of its own, whose
// checkpoints its commits never wait for; its reads and its saves go
// through connections of their own (LiveReadSide). Its close folds
// nothing in: the next start makes it afresh. A file opened with
// open() is treated as outside input: it is opened read-only, defensively,
// and read only when its four tables hold the columns the readers use. Its
// event times are indexed in memory when it opens (EventTimeIndex), so that
// its reads cost what the live database's do.
class HistoryRecorder {
public:
    // Wall-clock milliseconds since 1970 for event timestamps.
    using Clock = std::function<int64_t()>;

    HistoryRecorder();
    ~HistoryRecorder();
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    // Opens or creates the file and gives it a fresh history: the four
    // tables emptied, new INFO rows, the application state's hardware row,
    // a settings row and its type-0 event. False when the file cannot be
    // opened or its tables cannot be written (no connection is kept; the
    // reason goes into `failure` when given), or a connection is already
    // open.
    bool createDatabase(const std::string& path, StoreFailure* failure = nullptr);
    // The same, its tables left empty unless `withHistory` (the live store
    // writes its fresh history as the first of its records).
    bool createDatabase(const std::string& path, bool withHistory, StoreFailure* failure);
    // Why open() refused a file.
    struct OpenRefusal {
        enum Kind {
            // Not a capture, or a damaged one.
            NotCapture,
            // More events than a replay can index
            // (EventTimeIndex::maximumEvents()); `events` says how many.
            TooManyEvents,
            // The interrupt was raised.
            Stopped,
            // The memory ran out.
            OutOfMemory,
            // The file, or what lies beside it, changed while it was read.
            Changed,
            // Another process holds SQLite's write locks on the file (a
            // change under way, or a writer in exclusive locking mode,
            // which keeps them from its first commit to its end), or the
            // write lock of WAL mode in its log's index: it is being
            // written, whatever it holds now.
            BeingWritten,
            // At the capture's name lies a symbolic link (never followed:
            // it may lead to any file of the user's) or what is not a
            // regular file (a FIFO, a device, a folder), which the file
            // picker lists none of: put there since it listed the file.
            // `beside` names it (the capture's own path) and says which.
            NotRegularFile,
            // Rows that lie beside the file (CaptureFile::companionOf) could
            // not be copied into the TEMP folder: `failure` says why, and
            // `companion` what lies beside it.
            NoCopy,
            // That copy would leave the TEMP folder's disk less room than
            // CaptureSnapshot::kRoomKeptForRecording: `copyBytes` and
            // `freeBytes` say how much it takes at most and how much is
            // free; `companion` what lies beside the file.
            TooLittleRoom,
            // A file beside the capture that is read with it cannot be
            // (CaptureFile::faultBeside): `beside` names it and says why.
            UnreadableBeside,
            // The log or the journal beside the file (`companion`), or the
            // log's index (`byIndex`), claims more than the files hold: a
            // damaged capture, whose copy would otherwise fill the disk.
            // `beside` names the file that claims it.
            DamagedBeside,
        };
        Kind kind = NotCapture;
        uint64_t events = 0;
        StoreFailure failure;
        CaptureFile::Companion companion = CaptureFile::Companion::None;
        uint64_t copyBytes = 0;
        uint64_t freeBytes = 0;
        CaptureFile::BesideFault beside;
        bool byIndex = false;
    };

    // Opens an existing capture file read-only and indexes its event times
    // (the rows counted, then one pass over EVENTS). Every committed row is
    // read: a file whose rows lie partly beside it (a "-wal" that its
    // writer did not fold in, an unfinished "-journal") is read from a
    // private copy (CaptureSnapshot), any other as it is. Either is read as
    // one that does not change while it is open (CaptureFile::immutableUri):
    // it is never locked, and nothing is created or changed beside it; a
    // program writing it meanwhile is not held up, and what it writes into
    // the file itself or commits into its log from then on is noticed
    // (lookAtFile), from a copy too. Only the regular file at `path` is
    // read, never a link's target. False when a connection is already open
    // (that one stays), the file cannot be opened, or it is not a capture:
    // SQLite refuses it, its four tables are not plain tables with every
    // column the readers use, the pass over its events fails, or an event
    // is stamped later than CaptureValidation::kLatestEventTime; also when
    // it holds more events than the index may hold, when the memory runs
    // out, when a link or no regular file lies at its name
    // (OpenRefusal::NotRegularFile), when a file beside it is a symbolic
    // link (never followed), no regular file, or cannot be read, when its
    // log, the log's index or its journal claims more than the files hold,
    // when the copy cannot be made, would leave too little room for the
    // recording, when the file or its log changes while it is copied or
    // read (OpenRefusal::Changed), or another process holds SQLite's locks
    // on it for writing (OpenRefusal::BeingWritten), and when `interrupt`
    // (any thread may raise it) stops the open, which it does within a few
    // milliseconds. `refusal` (when given) says why. A file that passes is
    // still read with checks: damage further in gives empty or partial
    // reads.
    bool open(const std::string& path, ReadInterrupt* interrupt = nullptr, OpenRefusal* refusal = nullptr);
    // Looks at the file opened for reading, once (one fstat and a look at
    // its log, unless its size or times moved): true when it has been
    // written, or its log committed into, since it was opened
    // (CaptureWatch: its content, not only its times, changed). A file
    // read from a private copy is looked at all the same. What it holds is
    // then no longer what was indexed, so every read of it gives nothing
    // from then on. The reads themselves never look: the data step looks
    // once a step. False for a database created here, and for a file whose
    // name now names another (the one opened is read on). A look that
    // reads the whole file again (its times moved) asks `stopped` between
    // pieces: stopped, it is false, and the next look reads it again.
    bool lookAtFile(const std::function<bool()>& stopped = nullptr);
    // The watch behind lookAtFile, through which a caller that serialises
    // this recorder with a lock of its own looks in two halves, letting
    // its lock go while the whole file is read again
    // (CaptureWatch::beginLook). It watches nothing for a database created
    // here.
    CaptureWatch& watch();
    // Closes every connection. The live database's log is left as it is
    // (the next start makes the database afresh): no checkpoint waits for
    // the disk.
    void close();
    // close() at the program's end: the checkpoints' thread is awaited no
    // later than `until`; one that a stalled disk holds up in a write past
    // then keeps its connection to the program's end, and false is
    // returned.
    bool closeBy(std::chrono::steady_clock::time_point until);
    // The live database: the writes of its checkpoints fail from the
    // steady clock's `at` (nanoseconds, WatchedWrites), as the writer's do
    // past the close's quarter second. Any thread.
    void cutOffWritesAt(int64_t at);
    bool isOpen() const;
    // Whether the file opened for reading holds sweeps that a replay shows
    // on the band of this code (BandCode): noted by the pass over it as it
    // opened. False for a database created here.
    bool holdsSweepsOf(uint8_t bandCode) const;

    // Whether the reads (readEvents, readEventsAfter, readAppState,
    // readHardwareInfo, the earliest and latest event times, eventRowsRead)
    // go through a connection of their own, apart from the writes: the
    // live database's. They may then run beside the writes, on another
    // thread, each kind serialised on its own.
    bool readsApart() const;

    // The connection a save reads this database through
    // (CaptureExport::Source): for a file opened for reading, its one
    // connection; for the live database, the read-only connection for
    // saves beside the writer's (LiveReadSide::saves), on which the store's
    // saves read the snapshot of their click (SavePoint). Null when closed,
    // and for a live database whose read-only connection could not be
    // opened (its saves fail).
    // Used by one caller at a time, serialised as every other call.
    sqlite3* copySource() const;
    // The live database's connections beside the writer's, for its reads
    // and its saves (the snapshot a save reads: SavePoint); null for a
    // file opened for reading, and once closed.
    LiveReadSide* readSide() const;

    void clearAll();
    // Empties every table and writes a fresh history on the open connection:
    // the application state's hardware description and settings, stamped
    // with the clock; or the ones given, stamped `timestamp`.
    void startNewHistory();
    void startNewHistory(const HardwareInfo& info, const RecordedSettings& settings, int64_t timestamp);

    // SQLite result code, 0 on success. Stamped with the clock, or at
    // `timestamp`.
    int insertEvent(uint8_t eventType, const uint8_t* data, int length);
    int insertEventAt(int64_t timestamp, uint8_t eventType, const uint8_t* data, int length);
    // The application state's hardware description; reads
    // hardwareInfo.silicon_id, so callers hold AppState::sweepMutex.
    int insertHardwareInfo();
    // The application state's settings snapshot, naming the newest hardware row.
    int insertAppState();
    // A settings row of the values given, naming the newest hardware row.
    int insertSettingsRow(const RecordedSettings& row);

    // The record operations, each on the application state as it stands
    // (callers hold the locks its fields need) and the clock...
    void recordHardwareInfo();
    void recordAppState(bool withEvent);
    void recordClearEvent();
    // Levels in dBm, encoded with the calibration the band code selects.
    void recordSpectrum(const float* levels, int count, uint8_t bandCode);
    void recordPowerSamples(const float* samples, int count, uint8_t leadByte);
    void recordSsidList(const std::vector<std::unique_ptr<AccessPoint>>& records);
    // ... and on values taken at another moment, stamped `timestamp` (the
    // live store takes them when it is handed a record and writes them
    // later: HistoryStore).
    void recordHardwareRow(const HardwareInfo& info);
    void recordSettings(const RecordedSettings& settings, bool withEvent, int64_t timestamp);
    void recordEventAt(uint8_t eventType, int64_t timestamp, const std::vector<uint8_t>& blob);
    // The data of a sweep or of power samples as recordSpectrum and
    // recordPowerSamples store it: encoded through the calibration of the
    // application state's hardware description.
    static std::vector<uint8_t> spectrumBlob(const float* levels, int count, uint8_t bandCode);
    static std::vector<uint8_t> powerBlob(const float* samples, int count, uint8_t leadByte);

    // What became of one of the writes of writeBatch.
    enum WriteOutcome : uint8_t {
        Written,
        // It failed (a full disk, a failing one; noted as the record
        // operations note their failures: lastWriteFailure), or a failure
        // after it undid it: nothing of it is in the database.
        Failed,
        // It threw (no memory for it): its writes were rolled back.
        Threw,
    };
    // What writeBatch did.
    struct BatchWrites {
        // Another connection held the database's write lock: nothing was
        // written, nor noted as a failure.
        bool locked = false;
        // The writes done with, from the first: the rest were not run.
        size_t settled = 0;
    };
    // Runs `write` for 0 .. count - 1 (record operations) in one
    // transaction that takes the write lock first without waiting for it,
    // so that a caller never waits inside SQLite for a lock that another
    // program may hold for seconds, and that commits once for them all, a
    // slow disk's cost paid once. Each write runs in a savepoint of its
    // own: one that fails or throws is rolled back alone, and the others
    // go on. `outcomes` (count of them) says what became of each; nothing
    // is thrown, and no transaction is left open.
    BatchWrites writeBatch(size_t count, const std::function<void(size_t)>& write, uint8_t* outcomes);
    // The live database: waits, a few milliseconds at most, for a
    // checkpoint under way to end (LogCheckpointer::awaitCheckpoint), so
    // that batches written back to back still let the log start over. Any
    // thread, without the lock that serialises the other calls: the
    // checkpointer lives as long as the connection.
    void awaitCheckpoint() const;

    // Why the last row written by startNewHistory or a record operation
    // could not be written (a full disk, a failing one); null when it was.
    const StoreFailure* lastWriteFailure() const;

    // Events with from <= timestamp <= to, in insertion order. The data
    // bytes are copied only when withData is set.
    std::vector<EventRecord> readEvents(int64_t from, int64_t to, bool withData);
    // The events after the position (afterTimestamp, afterId) up to `to`,
    // in (timestamp, id) order: those of afterTimestamp with a larger id,
    // then those with afterTimestamp < timestamp <= to. A reader that goes
    // on from the last event it got reads each event once, however many
    // share a millisecond. At most `limit` events, the first ones: a read
    // that returns fewer has reached `to`, and the next one goes on from
    // the last event it returned.
    std::vector<EventRecord> readEventsAfter(int64_t afterTimestamp, int64_t afterId, int64_t to, bool withData,
                                             size_t limit = kNoLimit);
    static constexpr size_t kNoLimit = static_cast<size_t>(-1);
    // EVENTS rows that the event reads have gone through on this recorder:
    // the rows they returned, and those a read without a usable index
    // stepped over.
    uint64_t eventRowsRead() const;
    StoredAppState readAppState(int64_t id);
    StoredHardwareInfo readHardwareInfo(int64_t id);
    int64_t latestEventTimestamp();
    int64_t earliestEventTimestamp();
    int64_t maxAppStateId();
    int64_t maxHardwareInfoId();
    void deleteEvents(int64_t from, int64_t to);

    // Appends one new record per entry of an access-point-list blob.
    static void decodeSsidList(std::vector<std::unique_ptr<AccessPoint>>& list, const uint8_t* blob, size_t length);
    // Decodes a type-4 event and stamps every record of `list` with the
    // event's time (callers pass an empty list); other types add nothing.
    static void decodeSsidListEvent(std::vector<std::unique_ptr<AccessPoint>>& list, const EventRecord& event);

    int64_t currentAppStateId() const;
    int64_t currentHardwareInfoId() const;

    // Replaces the wall clock (tests drive time through it).
    void setClock(Clock clock);

    // The CREATE text of the four tables, followed by the DELETE part when
    // asked; executed as a whole. Returns the SQLite result code.
    int createTables(bool withDelete);
    // The query of readEvents (its plan matters for the live database).
    static std::string eventsQuerySql(bool withData);

private:
    struct Data;

    // open() once the interrupt has been asked: a bad_alloc may leave it.
    bool openFile(const std::string& path, ReadInterrupt* interrupt, OpenRefusal& why);
    // open() of a connection on `path` as it stands: the capture itself,
    // which the watch then follows (lookAtFile), or a private `copy` of
    // it, whose capture the watch follows already.
    bool openReadable(const std::string& path, bool copy, ReadInterrupt* interrupt, OpenRefusal& why);
    // A settings row that sweeps of a file opened for reading name, met by
    // the pass over it: it marks its band (holdsSweepsOf).
    void noteSweep(int64_t appstateIndex);
    int execute(const std::string& sql);
    static std::string eventColumns(bool withData);
    // Steps a bound event query to its end, appending its rows; false when
    // it failed on the way.
    bool appendEvents(SqlStatement& query, bool withData, std::vector<EventRecord>& events);
    // The events of a file opened for reading, looked up one by one in the
    // order given; empty when a lookup fails.
    std::vector<EventRecord> readEventsById(const std::vector<int64_t>& ids, bool withData);
    int insertHardwareRow(const HardwareInfo& info);
    // Runs a row's insert (a callable returning its SQLite code) and keeps
    // the outcome for lastWriteFailure; whether it succeeded.
    template <typename Insert>
    bool noteWrite(Insert insert);
    // Keeps a write's SQLite code, with errno as the write left it.
    void noteOutcome(int result, int error);
    int64_t readSingleInt(sqlite3* connection, const std::string& sql);

    std::unique_ptr<Data> d_;
};
