#include "HistoryRecorder.h"

#include "AppState.h"
#include "BandCode.h"
#include "BigEndian.h"
#include "CaptureFile.h"
#include "CaptureSchema.h"
#include "CaptureSnapshot.h"
#include "CaptureValidation.h"
#include "CaptureWatch.h"
#include "EventEncoding.h"
#include "EventTimeIndex.h"
#include "ListedCapture.h"
#include "LiveReadSide.h"
#include "LogCheckpointer.h"
#include "ReadInterrupt.h"
#include "RecordedSettings.h"
#include "SqlStatement.h"
#include "SsidListEncoding.h"
#include "WallClock.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>

#include <unistd.h>

namespace {

using Table = CaptureSchema::Table;

const char* const kClearAllSql = "DELETE FROM INFO;DELETE FROM HARDWARE_INFO;DELETE FROM APP_STATE;DELETE FROM "
                                 "EVENTS;DELETE FROM sqlite_sequence;REINDEX;";

// The live database is read every 100 ms for its newest events and trimmed
// by time; this index keeps both independent of the recording's length.
// Saved capture files do not carry it.
const char* const kLiveIndexSql = "CREATE INDEX IF NOT EXISTS EVENTS_timestamp ON EVENTS(timestamp);";

uint8_t flagByte(int64_t value)
{
    return value == 1 ? 1 : 0;
}

int64_t defaultClock()
{
    return nowMilliseconds();
}

// The bytes of the log a checkpoint is called for at: its pages, each
// with its frame header.
constexpr int64_t kCheckpointLogBytes = LogCheckpointer::kCheckpointPages * (4096 + 24);
// The longest a statement of the live database's writer waits for a lock
// that another connection holds, outside writeUnlessLocked: the tables and
// the fresh history written as the database is made, and the reads, which
// meet a lock only while another connection rebuilds the log's index. Far
// beyond the moments our own connections hold one, short of holding the
// store's lock, and the data step with it, for long should one of them hang.
constexpr int kWriteLockWaitMs = 1000;
// The longest a batch of the live recording waits for a checkpoint under
// way: a checkpoint of the pages one folds in takes a few milliseconds,
// and one the disk holds up must not hold up the recording.
constexpr int kCheckpointWaitMs = 20;

std::vector<int64_t> idsOf(std::pair<EventTimeIndex::Iterator, EventTimeIndex::Iterator> range)
{
    std::vector<int64_t> ids;
    ids.reserve(static_cast<size_t>(range.second - range.first));
    for (auto entry = range.first; entry != range.second; ++entry)
        ids.push_back(entry->id);
    return ids;
}

} // namespace

struct HistoryRecorder::Data {
    int64_t currentHardwareInfoId = 0;
    int64_t currentAppStateId = 0;
    sqlite3* connection = nullptr;
    // The live database's connections for its reads and its saves, beside
    // the writer's: a read never waits for a batch that a slow disk holds
    // up, and sees what the last commit left.
    std::unique_ptr<LiveReadSide> readSide;
    // The live database's checkpoints, on a connection of their own.
    std::unique_ptr<LogCheckpointer> checkpointer;
    // Whether the connection is the live database's writer.
    bool live = false;
    Clock clock = defaultClock;
    // EVENTS rows the event reads went through (eventRowsRead).
    uint64_t eventRowsRead = 0;
    // Whether the last write of a row failed, and why (lastWriteFailure).
    bool writeFailed = false;
    // Writes that failed since the connection opened: a batch tells by it
    // which of its writes failed.
    uint64_t writeFailures = 0;
    StoreFailure writeFailure;
    // Statements of the steady stream (one insert per event, the data
    // step's read every 100 ms), prepared on first use and kept until the
    // connection closes.
    std::unique_ptr<SqlStatement> insertEvent;
    std::unique_ptr<SqlStatement> readEvents[2]; // without, with data
    std::unique_ptr<SqlStatement> readEventsAtAfter[2];
    std::unique_ptr<SqlStatement> readEventsLater[2];
    // A file opened for reading: its events by time, and the lookup of one
    // event by id that reads through them. Null for the live database,
    // which has an index of its own.
    std::unique_ptr<EventTimeIndex> timeIndex;
    std::unique_ptr<SqlStatement> readEventById[2];
    // A file opened for reading: one bit per band code its sweeps were
    // recorded on (holdsSweepsOf).
    uint16_t sweptBands = 0;
    // The step reads the settings and hardware rows its events name.
    std::unique_ptr<SqlStatement> readAppState;
    std::unique_ptr<SqlStatement> readHardwareInfo;
    // A file opened for reading as it is, watched for writes since it was
    // opened (lookAtFile).
    CaptureWatch watch;

    // The connection the reads go through.
    sqlite3* reads() const { return readSide && readSide->reads() ? readSide->reads() : connection; }

    // The kept statement of `slot` on connection `on`, prepared now when it
    // is not yet; null when it cannot be prepared (it is tried again next
    // time), with the SQLite code in `failure`.
    SqlStatement* kept(sqlite3* on, std::unique_ptr<SqlStatement>& slot, const std::string& sql,
                       int* failure = nullptr)
    {
        if (!slot) {
            auto statement = std::make_unique<SqlStatement>(on, sql);
            if (statement->status() != SQLITE_OK) {
                if (failure)
                    *failure = statement->status();
                return nullptr;
            }
            slot = std::move(statement);
        }
        return slot.get();
    }

    // Finalizes the kept statements; a connection closes only without them.
    void dropStatements()
    {
        insertEvent.reset();
        for (auto* reads : {&readEvents, &readEventsAtAfter, &readEventsLater, &readEventById})
            for (std::unique_ptr<SqlStatement>& read : *reads)
                read.reset();
        readAppState.reset();
        readHardwareInfo.reset();
    }
};

namespace {

// Rewinds a kept statement when its use ends, whichever way it ends.
class ResetWhenDone {
public:
    explicit ResetWhenDone(SqlStatement& statement)
        : _statement(statement)
    {
    }
    ~ResetWhenDone() { _statement.reset(); }
    ResetWhenDone(const ResetWhenDone&) = delete;
    ResetWhenDone& operator=(const ResetWhenDone&) = delete;

private:
    SqlStatement& _statement;
};

// At the capture's name lies a symbolic link, or what is not a regular
// file, which the file picker lists none of: `why` says so, naming it.
bool refusedAtName(const std::string& path, HistoryRecorder::OpenRefusal& why)
{
    const CaptureFile::BesideFault fault = ListedCapture::faultAt(path);
    if (fault.kind == CaptureFile::BesideFault::None)
        return false;
    why = HistoryRecorder::OpenRefusal();
    why.kind = HistoryRecorder::OpenRefusal::NotRegularFile;
    why.beside = fault;
    return true;
}

} // namespace

HistoryRecorder::HistoryRecorder()
    : d_(std::make_unique<Data>())
{
}

HistoryRecorder::~HistoryRecorder()
{
    close();
}

int HistoryRecorder::execute(const std::string& sql)
{
    if (!d_->connection)
        return SQLITE_MISUSE;
    return sqlite3_exec(d_->connection, sql.c_str(), nullptr, nullptr, nullptr);
}

int HistoryRecorder::createTables(bool withDelete)
{
    return execute(CaptureSchema::createTablesSql() + (withDelete ? CaptureSchema::deleteAllSql() : ""));
}

bool HistoryRecorder::isOpen() const
{
    return d_->connection != nullptr;
}

bool HistoryRecorder::holdsSweepsOf(uint8_t bandCode) const
{
    return bandCode <= BandCode::k6GHz && (d_->sweptBands & (1u << bandCode)) != 0;
}

void HistoryRecorder::noteSweep(int64_t appstateIndex)
{
    // Placed as a replay reads them: a sweep shown under its settings row,
    // in spectrum mode, on that row's band.
    const StoredAppState settings = readAppState(appstateIndex);
    if (settings.id >= 0 && settings.display_mode)
        d_->sweptBands = static_cast<uint16_t>(d_->sweptBands | (1u << settings.spectrum_band));
}

bool HistoryRecorder::readsApart() const
{
    return d_->readSide && d_->readSide->reads();
}

sqlite3* HistoryRecorder::copySource() const
{
    // Never the writer: a save's transaction there would take in, and on a
    // stop roll back, what is recorded meanwhile.
    if (d_->live)
        return d_->readSide ? d_->readSide->saves() : nullptr;
    return d_->connection;
}

LiveReadSide* HistoryRecorder::readSide() const
{
    return d_->readSide.get();
}

bool HistoryRecorder::createDatabase(const std::string& path, StoreFailure* failure)
{
    return createDatabase(path, true, failure);
}

bool HistoryRecorder::createDatabase(const std::string& path, bool withHistory, StoreFailure* failure)
{
    if (d_->connection)
        return false;
    CaptureFile::refuseFilesThatBlock();
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(CaptureFile::uri(path, false).c_str(), &connection,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        if (failure)
            *failure = StoreFailure::of(connection);
        sqlite3_close(connection);
        return false;
    }
    d_->connection = connection;
    d_->live = true;
    sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // No connection of the live database folds the log in as it closes:
    // the next start makes the database afresh, and the close waits for no
    // disk.
    sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The live database is temporary, never handed on and made afresh at
    // every start: nothing of it needs to outlast a power cut, so nothing
    // of it is synced. (With NORMAL syncs, the commit that starts the log
    // over syncs it, under the store's lock, and every checkpoint syncs
    // twice.) A log that a save's snapshot made grow is cut back to twice
    // a checkpoint's worth when it starts over.
    execute("PRAGMA synchronous=OFF;PRAGMA journal_mode=WAL;PRAGMA journal_size_limit=" +
            std::to_string(2 * kCheckpointLogBytes) + ";");
    // The other connections of this database (the checkpoints', the
    // reads', the saves') take the log's write lock for a moment now and
    // then: to rebuild the log's index after reading it half written. A
    // statement that meets it waits its turn, a
    // millisecond or two, rather than fail. The records written once the
    // database is made wait for no lock here (writeUnlessLocked): another
    // program may hold one for seconds.
    sqlite3_busy_timeout(connection, kWriteLockWaitMs);
    // A file whose tables cannot be written (a full disk) would record
    // nothing: it is no live database.
    errno = 0;
    if (createTables(true) != SQLITE_OK) {
        if (failure)
            *failure = StoreFailure::of(connection, errno);
        close();
        return false;
    }
    execute(kLiveIndexSql);
    if (withHistory)
        startNewHistory();
    // The reads' own connection (without one they share the writer's),
    // and the saves'.
    d_->readSide = std::make_unique<LiveReadSide>();
    d_->readSide->open(path);
    // The checkpoints run off the writer's commits, and so off the store's
    // lock; without a thread for them the writer keeps SQLite's own.
    auto checkpointer = std::make_unique<LogCheckpointer>();
    if (checkpointer->start(connection, LiveReadSide::openBeside(path, false)))
        d_->checkpointer = std::move(checkpointer);
    return true;
}

bool HistoryRecorder::open(const std::string& path, ReadInterrupt* interrupt, OpenRefusal* refusal)
{
    OpenRefusal ignored;
    OpenRefusal& why = refusal ? *refusal : ignored;
    why = OpenRefusal();
    if (d_->connection)
        return false;
    if (interrupt && interrupt->raised()) {
        why.kind = OpenRefusal::Stopped;
        return false;
    }
    try {
        if (openFile(path, interrupt, why))
            return true;
        // A watch begun before a copy that was not made ends with the open.
        d_->watch.stop();
        return false;
    } catch (const std::bad_alloc&) {
        // The interrupt has let go of the connection on the way out.
        close();
        why = OpenRefusal();
        why.kind = interrupt && interrupt->raised() ? OpenRefusal::Stopped : OpenRefusal::OutOfMemory;
        return false;
    }
}

bool HistoryRecorder::openFile(const std::string& path, ReadInterrupt* interrupt, OpenRefusal& why)
{
    // The file was listed a moment ago and may have been replaced since:
    // a link, or what is not a regular file, at its name is named.
    CaptureFile::refuseFilesThatBlock();
    // A file beside it that cannot be read with it, found before anything
    // is read, or put there while it is copied (the copy follows no link).
    auto faultBeside = [&path, &why] {
        const CaptureFile::BesideFault fault = CaptureFile::faultBeside(path);
        if (fault.kind == CaptureFile::BesideFault::None)
            return false;
        why = OpenRefusal();
        why.kind = OpenRefusal::UnreadableBeside;
        why.beside = fault;
        return true;
    };
    // A writer at work may change what lies beside the file while it is
    // looked at: it is looked at once more then.
    for (int attempt = 0;; ++attempt) {
        if (refusedAtName(path, why) || faultBeside())
            return false;
        const CaptureFile::Companion companion = CaptureFile::companionOf(path);
        if (companion == CaptureFile::Companion::None)
            return openReadable(path, false, interrupt, why);
        // The capture is watched as any other from before its copy reads
        // it: a write into the file or a commit into its log from then on
        // shows. The copy is of that file, as it lies at its name.
        CaptureFile::BesideFault atName;
        const int capture = ListedCapture::open(path, atName);
        if (capture < 0) {
            why = OpenRefusal();
            why.kind = atName.kind == CaptureFile::BesideFault::None ? OpenRefusal::NotCapture
                                                                     : OpenRefusal::NotRegularFile;
            why.beside = atName;
            return false;
        }
        d_->watch.watch(capture, path, interrupt);
        // A writer at work, whose pages may be in the log before it
        // commits them, is not copied.
        if (d_->watch.lockedByWriter()) {
            why.kind = OpenRefusal::BeingWritten;
            return false;
        }
        // Removed when this returns: the connection keeps the copy open.
        CaptureSnapshot snapshot;
        switch (snapshot.take(path, capture, companion, interrupt, &why.failure)) {
        case CaptureSnapshot::Outcome::Taken:
            return openReadable(snapshot.path(), true, interrupt, why);
        case CaptureSnapshot::Outcome::Stopped:
            why.kind = OpenRefusal::Stopped;
            return false;
        case CaptureSnapshot::Outcome::TooLittleRoom:
            why.kind = OpenRefusal::TooLittleRoom;
            why.companion = companion;
            why.copyBytes = snapshot.room().copy;
            why.freeBytes = snapshot.room().free;
            return false;
        case CaptureSnapshot::Outcome::Damaged:
            why.kind = OpenRefusal::DamagedBeside;
            why.companion = companion;
            why.beside.path = snapshot.claimant();
            why.byIndex = why.beside.path != CaptureFile::companionPath(path, companion);
            return false;
        case CaptureSnapshot::Outcome::Failed:
            if (refusedAtName(path, why) || faultBeside())
                return false;
            // A journal or log that went while it was being copied was a
            // writer's at work, which ended its change meanwhile: the file
            // is being written, not one that cannot be copied.
            if (CaptureFile::companionOf(path) == companion) {
                why.kind = OpenRefusal::NoCopy;
                why.companion = companion;
                return false;
            }
            why.failure = StoreFailure();
            [[fallthrough]];
        case CaptureSnapshot::Outcome::Changed:
            if (attempt > 0) {
                why.kind = OpenRefusal::Changed;
                return false;
            }
            break;
        }
    }
}

bool HistoryRecorder::openReadable(const std::string& path, bool copy, ReadInterrupt* interrupt, OpenRefusal& why)
{
    sqlite3* connection = nullptr;
    // The descriptor SQLite reads the file through: followed for changes
    // whatever name the file has by then.
    CaptureFile::FirstOpened opened;
    // Read-only for the file (the URI says so); writable for the new file
    // a save attaches to this connection.
    if (sqlite3_open_v2(CaptureFile::immutableUri(path).c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(connection);
        // A FIFO or a folder put at its name since it was looked at.
        if (!copy)
            refusedAtName(path, why);
        return false;
    }
    d_->connection = connection;
    if (!copy) {
        // SQLite follows a link at the name it is given: the file it opened
        // must be the regular file at the name, which the target of a link
        // put there since it was looked at is not. Before anything is read:
        // SQLite reads the file at the first statement. The watch's digest
        // of the file is taken beside the pass below.
        const int fd = opened.take();
        if (!ListedCapture::isAt(fd, path)) {
            if (fd >= 0)
                ::close(fd);
            close();
            if (!refusedAtName(path, why))
                why.kind = OpenRefusal::Changed;
            return false;
        }
        d_->watch.watch(fd, path, interrupt);
    }
    ReadInterrupt::Attachment attached(interrupt, connection);
    // A look that reads the whole file again ends with the open.
    std::function<bool()> stopped;
    if (interrupt)
        stopped = [interrupt] { return interrupt->raised(); };
    auto refuse = [&](OpenRefusal::Kind kind) {
        // Pages of a file that another program writes meanwhile can be
        // read half old, half new, which looks like damage: such a file is
        // being written, not one that is no capture.
        if (kind == OpenRefusal::NotCapture && lookAtFile(stopped))
            kind = OpenRefusal::Changed;
        why.kind = interrupt && interrupt->raised() ? OpenRefusal::Stopped : kind;
        attached.end();
        close();
        return false;
    };
    // A writer holds SQLite's locks on the file while it writes, and in
    // exclusive locking mode from its first commit to its end, through
    // commits that leave the header as it was; in WAL mode, its locks in
    // the log's index: a file so held is being written, whatever it holds
    // now.
    if (d_->watch.lockedByWriter())
        return refuse(OpenRefusal::BeingWritten);
    // A file that is no capture (not SQLite, or without the four tables
    // and the columns the readers use) is refused here rather than replayed
    // as an empty recording.
    if (!CaptureValidation::configureUntrusted(connection) ||
        !CaptureValidation::holdsCaptureTables(connection, "main"))
        return refuse(OpenRefusal::NotCapture);
    // A saved capture has no index on its event times and is never
    // written: one pass now saves every later read a walk through the whole
    // table. A pass that fails finds a damaged file.
    // The same pass notes the bands the file holds sweeps of.
    if (EventTimeIndex::servesTable(connection)) {
        auto index = std::make_unique<EventTimeIndex>();
        switch (index->build(connection, interrupt, [this](int64_t appstateIndex) { noteSweep(appstateIndex); })) {
        case EventTimeIndex::Build::Built:
            break;
        case EventTimeIndex::Build::TooManyEvents:
            why.events = index->rowCount();
            return refuse(OpenRefusal::TooManyEvents);
        case EventTimeIndex::Build::OutOfMemory:
            why.events = index->rowCount();
            return refuse(OpenRefusal::OutOfMemory);
        case EventTimeIndex::Build::Failed:
        case EventTimeIndex::Build::Stopped:
            return refuse(OpenRefusal::NotCapture);
        }
        d_->timeIndex = std::move(index);
    } else {
        // Without an index, one query of its own: the settings rows its
        // sweeps name, typed as a replay types them (the type's low byte).
        SqlStatement sweeps(connection, "SELECT DISTINCT appstate_index FROM main.EVENTS WHERE event_type & 255 = " +
                                            std::to_string(EventRecord::Spectrum) +
                                            " AND typeof(timestamp) IN ('integer', 'real');");
        if (!sweeps.forEachRow([&] { noteSweep(sweeps.int64(0)); }))
            return refuse(OpenRefusal::NotCapture);
    }
    // Times past any date the timeline can show are no recording's: such a
    // file is refused rather than replayed with overflowing arithmetic.
    if (latestEventTimestamp() > CaptureValidation::kLatestEventTime)
        return refuse(OpenRefusal::NotCapture);
    // The digest ends with the open, which waits for it (it is rarely the
    // longer of the two): the file's content is then the content the pass
    // read as long as its times stay as they were.
    d_->watch.settle();
    // Written while it was read: what was read is neither the old file nor
    // the new one.
    if (lookAtFile(stopped))
        return refuse(OpenRefusal::Changed);
    // Every later read runs to its end.
    return true;
}

bool HistoryRecorder::lookAtFile(const std::function<bool()>& stopped)
{
    return d_->watch.look(stopped);
}

CaptureWatch& HistoryRecorder::watch()
{
    return d_->watch;
}

void HistoryRecorder::close()
{
    closeBy(std::chrono::steady_clock::time_point::max());
}

bool HistoryRecorder::closeBy(std::chrono::steady_clock::time_point until)
{
    d_->dropStatements();
    d_->timeIndex.reset();
    d_->sweptBands = 0;
    d_->watch.stop();
    // Nothing is folded in: the checkpoints' thread stops (a checkpoint
    // under way fails at its next write once cut off), and no connection
    // checkpoints as it closes. A thread that a stalled disk holds up past
    // `until` keeps its connection, to the program's end.
    bool ended = true;
    if (d_->checkpointer && !d_->checkpointer->stopBy(until)) {
        // Left to its thread, which may still write through it, to the
        // program's end: kept where it can still be found.
        static auto* leftToTheEnd = new std::vector<std::unique_ptr<LogCheckpointer>>();
        try {
            leftToTheEnd->push_back(std::move(d_->checkpointer));
        } catch (...) {
            static_cast<void>(d_->checkpointer.release());
        }
        ended = false;
    }
    d_->checkpointer.reset();
    d_->readSide.reset();
    if (d_->connection)
        sqlite3_close_v2(d_->connection);
    d_->connection = nullptr;
    d_->live = false;
    return ended;
}

void HistoryRecorder::cutOffWritesAt(int64_t at)
{
    if (d_->checkpointer)
        d_->checkpointer->cutOffWritesAt(at);
}

void HistoryRecorder::clearAll()
{
    execute(kClearAllSql);
}

template <typename Insert>
bool HistoryRecorder::noteWrite(Insert insert)
{
    // What the system said of a write that failed is errno when SQLite
    // returns.
    errno = 0;
    const int result = insert();
    noteOutcome(result, errno);
    return !d_->writeFailed;
}

void HistoryRecorder::noteOutcome(int result, int error)
{
    d_->writeFailed = result != SQLITE_OK;
    if (d_->writeFailed) {
        ++d_->writeFailures;
        d_->writeFailure = StoreFailure::of(d_->connection, error);
    }
}

void HistoryRecorder::startNewHistory()
{
    startNewHistory(AppState::getInstance()->hardwareInfo, RecordedSettings::ofAppState(), d_->clock());
}

void HistoryRecorder::startNewHistory(const HardwareInfo& info, const RecordedSettings& settings, int64_t timestamp)
{
    if (!d_->connection)
        return;
    clearAll();
    // Created as the history begins: no event of it comes before.
    execute(CaptureSchema::infoInsertSql(timestamp));
    if (noteWrite([&] { return insertHardwareRow(info); }))
        recordSettings(settings, true, timestamp);
}

namespace {

// The statements of a batch's transaction, run as they stand: nothing of
// ours is allocated for them, so that none can throw.
int run(sqlite3* connection, const char* sql)
{
    return sqlite3_exec(connection, sql, nullptr, nullptr, nullptr);
}

} // namespace

void HistoryRecorder::awaitCheckpoint() const
{
    if (d_->checkpointer)
        d_->checkpointer->awaitCheckpoint(std::chrono::milliseconds(kCheckpointWaitMs));
}

HistoryRecorder::BatchWrites HistoryRecorder::writeBatch(size_t count, const std::function<void(size_t)>& write,
                                                         uint8_t* outcomes)
{
    BatchWrites result;
    std::fill(outcomes, outcomes + count, Written);
    sqlite3* connection = d_->connection;
    if (!connection) {
        result.settled = count;
        return result;
    }
    // The write lock is taken first, without waiting for it: while another
    // connection holds it (another program's, or one of ours for a moment)
    // the writes are left undone for the caller to try again, who waits
    // holding no lock that the frames or the readers take.
    sqlite3_busy_timeout(connection, 0);
    errno = 0;
    const int begun = run(connection, "BEGIN IMMEDIATE;");
    const int beginError = errno;
    sqlite3_busy_timeout(connection, kWriteLockWaitMs);
    if ((begun & 0xff) == SQLITE_BUSY) {
        result.locked = true;
        return result;
    }
    // A failure is noted as the record operations note theirs; the note
    // itself may find no memory, which changes nothing written.
    const auto note = [this](int code, int error) {
        try {
            noteOutcome(code, error);
        } catch (...) {
        }
    };
    result.settled = count;
    if (begun != SQLITE_OK) {
        note(begun, beginError);
        std::fill(outcomes, outcomes + count, Failed);
        return result;
    }
    // The rows the next ones name, as the batch found them: a write undone
    // takes back the rows it noted.
    const int64_t hardwareAtBegin = d_->currentHardwareInfoId;
    const int64_t settingsAtBegin = d_->currentAppStateId;
    // Undoes the whole transaction: every write of the batch so far.
    const auto undoAll = [&](size_t through) {
        if (sqlite3_get_autocommit(connection) == 0)
            run(connection, "ROLLBACK;");
        for (size_t j = 0; j < through; ++j)
            if (outcomes[j] == Written)
                outcomes[j] = Failed;
        d_->currentHardwareInfoId = hardwareAtBegin;
        d_->currentAppStateId = settingsAtBegin;
    };
    for (size_t i = 0; i < count; ++i) {
        const int64_t hardwareBefore = d_->currentHardwareInfoId;
        const int64_t settingsBefore = d_->currentAppStateId;
        const uint64_t failuresBefore = d_->writeFailures;
        const bool saved = run(connection, "SAVEPOINT record;") == SQLITE_OK;
        bool threw = false;
        try {
            write(i);
        } catch (...) {
            threw = true;
        }
        const bool failed = threw || !saved || d_->writeFailures != failuresBefore;
        if (failed)
            outcomes[i] = threw ? Threw : Failed;
        // SQLite rolls the whole transaction back by itself after some
        // failures (a full disk, no memory): what the batch wrote before is
        // gone with it.
        if (sqlite3_get_autocommit(connection) != 0) {
            undoAll(i + 1);
            result.settled = i + 1;
            return result;
        }
        if (!saved)
            continue;
        if (failed) {
            if (run(connection, "ROLLBACK TO record;") != SQLITE_OK) {
                undoAll(i + 1);
                result.settled = i + 1;
                return result;
            }
            d_->currentHardwareInfoId = hardwareBefore;
            d_->currentAppStateId = settingsBefore;
        }
        run(connection, "RELEASE record;");
    }
    // The commit writes the log, and a full disk shows there: nothing of
    // the batch was written then.
    errno = 0;
    const int committed = run(connection, "COMMIT;");
    if (committed != SQLITE_OK) {
        const int error = errno;
        undoAll(count);
        note(committed, error);
    }
    return result;
}

const StoreFailure* HistoryRecorder::lastWriteFailure() const
{
    return d_->writeFailed ? &d_->writeFailure : nullptr;
}

int HistoryRecorder::insertEvent(uint8_t eventType, const uint8_t* data, int length)
{
    return insertEventAt(d_->clock(), eventType, data, length);
}

int HistoryRecorder::insertEventAt(int64_t timestamp, uint8_t eventType, const uint8_t* data, int length)
{
    if (!d_->connection)
        return SQLITE_MISUSE;
    // Outside a transaction each row commits on its own; the live
    // recording's rows commit with their batch (writeBatch), which the
    // data step's reads see at once.
    int failure = SQLITE_ERROR;
    SqlStatement* insert = d_->kept(d_->connection, d_->insertEvent,
                                    "INSERT INTO EVENTS(" + CaptureSchema::columnList(Table::Events, 1) + " ) VALUES(" +
                                        CaptureSchema::placeholders(4) + ")",
                                    &failure);
    if (!insert)
        return failure;
    insert->bindInt64(1, timestamp);
    insert->bindInt64(2, eventType);
    insert->bindInt64(3, d_->currentAppStateId);
    insert->bindBlob(4, data, length > 0 ? static_cast<size_t>(length) : 0);
    return insert->runAndReset();
}

int HistoryRecorder::insertHardwareInfo()
{
    return insertHardwareRow(AppState::getInstance()->hardwareInfo);
}

int HistoryRecorder::insertHardwareRow(const HardwareInfo& info)
{
    if (!d_->connection)
        return SQLITE_MISUSE;
    SqlStatement insert(d_->connection, "INSERT INTO HARDWARE_INFO(" + CaptureSchema::columnList(Table::HardwareInfo, 1) +
                                            " ) VALUES(" + CaptureSchema::placeholders(33) + ")");
    if (insert.status() != SQLITE_OK)
        return insert.status();

    insert.bindInt64(1, info.product);
    insert.bindInt64(2, info.version);
    insert.bindInt64(3, info.candidate);
    insert.bindInt64(4, info.fpga_protocol);
    insert.bindInt64(5, info.fpga_version);
    insert.bindText(6, info.silicon_id);

    const int steps = std::max(0, std::min(8, static_cast<int>(info.attenuationStepCount)));
    uint8_t attenuation[8 * 4];
    for (int i = 0; i < steps; ++i)
        BigEndian::putFloat(attenuation + 4 * i, info.calib_attenuation[i]);
    insert.bindBlob(7, attenuation, static_cast<size_t>(4 * steps));

    // One (multiplier, offset, signed noise floor) group, NULL when the
    // calibration holds no value or the group does not apply.
    auto bindGroup = [&insert](int first, const HardwareInfo::Calibration& cal, uint8_t noiseFloor, bool applies) {
        if (!applies || std::isnan(cal.multiplier)) {
            for (int i = 0; i < 3; ++i)
                insert.bindNull(first + i);
            return;
        }
        insert.bindDouble(first, cal.multiplier);
        insert.bindDouble(first + 1, cal.offset);
        insert.bindDouble(first + 2, static_cast<int8_t>(noiseFloor));
    };
    const HardwareInfo::Calibration& sub1 = info.calibration[HardwareInfo::CalSub1GHz];
    const uint8_t sub1Floor = info.noiseFloor[HardwareInfo::Sub1GHz];
    bindGroup(8, info.calibration[HardwareInfo::Cal2_4GHz], info.noiseFloor[HardwareInfo::Band2_4GHz], true);
    bindGroup(11, info.calibration[HardwareInfo::Cal5GHz], info.noiseFloor[HardwareInfo::Band5GHz], true);
    bindGroup(14, sub1, sub1Floor, info.support_900MHz);
    bindGroup(17, sub1, sub1Floor, info.support_315MHz);
    bindGroup(20, sub1, sub1Floor, info.support_433MHz);

    const HardwareInfo::Calibration& power = info.calibration[HardwareInfo::CalPower];
    if (std::isnan(power.multiplier)) {
        insert.bindNull(23);
        insert.bindNull(24);
    } else {
        insert.bindDouble(23, power.multiplier);
        insert.bindDouble(24, power.offset);
    }

    insert.bindInt64(25, info.support_2p4GHz);
    insert.bindInt64(26, info.support_5GHz);
    insert.bindInt64(27, info.support_900MHz);
    insert.bindInt64(28, info.support_315MHz);
    insert.bindInt64(29, info.support_433MHz);
    insert.bindInt64(30, info.supportsAnySsid());
    insert.bindInt64(31, info.support_power);
    insert.bindInt64(32, info.support_rssi_zoom);
    insert.bindInt64(33, info.support_6E);

    return insert.runOnce();
}

int HistoryRecorder::insertAppState()
{
    return insertSettingsRow(RecordedSettings::ofAppState());
}

int HistoryRecorder::insertSettingsRow(const RecordedSettings& row)
{
    if (!d_->connection)
        return SQLITE_MISUSE;
    SqlStatement insert(d_->connection, "INSERT INTO APP_STATE(" + CaptureSchema::columnList(Table::AppState, 1) +
                                            " ) VALUES( (select max(id) from HARDWARE_INFO), " + CaptureSchema::placeholders(16) +
                                            ")");
    if (insert.status() != SQLITE_OK)
        return insert.status();

    insert.bindInt64(1, row.internalAttenIndex);
    insert.bindDouble(2, row.externalAtten);
    insert.bindInt64(3, row.spectrumMode ? 1 : 0);
    insert.bindInt64(4, row.spectrumBand);
    insert.bindInt64(5, row.powerTimeIndex);
    insert.bindInt64(6, row.powerAmplitudeIndex);
    insert.bindDouble(7, row.powerTriggerPosition);
    insert.bindInt64(8, row.powerTriggerMode);
    insert.bindInt64(9, row.powerTriggerType);
    insert.bindDouble(10, row.powerAnalogLevel);
    insert.bindInt64(11, row.powerAnalogSlope);
    insert.bindInt64(12, row.powerDigitalType);
    insert.bindInt64(13, row.powerDigitalSource1);
    insert.bindInt64(14, row.powerDigitalSlope1);
    insert.bindInt64(15, row.powerDigitalSource2);
    insert.bindInt64(16, row.powerDigitalSlope2);
    return insert.runOnce();
}

void HistoryRecorder::recordHardwareInfo()
{
    recordHardwareRow(AppState::getInstance()->hardwareInfo);
}

void HistoryRecorder::recordHardwareRow(const HardwareInfo& info)
{
    if (!d_->connection || !noteWrite([&] { return insertHardwareRow(info); }))
        return;
    const int64_t id = maxHardwareInfoId();
    if (id >= 0)
        d_->currentHardwareInfoId = id;
}

void HistoryRecorder::recordAppState(bool withEvent)
{
    recordSettings(RecordedSettings::ofAppState(), withEvent, d_->clock());
}

void HistoryRecorder::recordSettings(const RecordedSettings& settings, bool withEvent, int64_t timestamp)
{
    if (!d_->connection || !noteWrite([&] { return insertSettingsRow(settings); }))
        return;
    const int64_t id = maxAppStateId();
    if (id < 0)
        return;
    d_->currentAppStateId = id;
    if (withEvent)
        recordEventAt(EventRecord::AppStateChange, timestamp, EventEncoding::encodeAppStateId(id));
}

void HistoryRecorder::recordEventAt(uint8_t eventType, int64_t timestamp, const std::vector<uint8_t>& blob)
{
    if (d_->connection)
        noteWrite([&] { return insertEventAt(timestamp, eventType, blob.data(), static_cast<int>(blob.size())); });
}

void HistoryRecorder::recordClearEvent()
{
    recordEventAt(EventRecord::TracesCleared, d_->clock(), {});
}

std::vector<uint8_t> HistoryRecorder::spectrumBlob(const float* levels, int count, uint8_t bandCode)
{
    const HardwareInfo::Calibration cal = BandCode::recordingCalibration(AppState::getInstance()->hardwareInfo, bandCode);
    return EventEncoding::encodeSpectrum(levels, count, cal.multiplier, cal.offset);
}

std::vector<uint8_t> HistoryRecorder::powerBlob(const float* samples, int count, uint8_t leadByte)
{
    const HardwareInfo::Calibration cal = AppState::getInstance()->hardwareInfo.calibration[HardwareInfo::CalPower];
    return EventEncoding::encodePower(samples, count, leadByte, cal.multiplier, cal.offset);
}

void HistoryRecorder::recordSpectrum(const float* levels, int count, uint8_t bandCode)
{
    if (d_->connection)
        recordEventAt(EventRecord::Spectrum, d_->clock(), spectrumBlob(levels, count, bandCode));
}

void HistoryRecorder::recordPowerSamples(const float* samples, int count, uint8_t leadByte)
{
    if (d_->connection)
        recordEventAt(EventRecord::Power, d_->clock(), powerBlob(samples, count, leadByte));
}

void HistoryRecorder::recordSsidList(const std::vector<std::unique_ptr<AccessPoint>>& records)
{
    if (d_->connection)
        recordEventAt(EventRecord::SsidList, d_->clock(), SsidListEncoding::encode(records));
}

std::string HistoryRecorder::eventsQuerySql(bool withData)
{
    // Insertion order, not time order: the wall clock can step back. The
    // data column is left out when not asked for, so its pages stay unread.
    return "SELECT " + eventColumns(withData) + " FROM EVENTS WHERE timestamp >= ? AND timestamp <= ? ORDER BY id;";
}

std::string HistoryRecorder::eventColumns(bool withData)
{
    return withData ? CaptureSchema::columnList(Table::Events) : "id, timestamp, event_type, appstate_index";
}

bool HistoryRecorder::appendEvents(SqlStatement& query, bool withData, std::vector<EventRecord>& events)
{
    const ResetWhenDone rewind(query);
    size_t returned = 0;
    const bool complete = query.forEachRow([&] {
        if (query.isNull(0) || query.int64(0) < 0)
            return;
        EventRecord event;
        event.id = query.int64(0);
        event.timestamp = query.int64(1);
        const uint8_t type = static_cast<uint8_t>(query.int64(2));
        event.event_type = type <= EventRecord::SsidList ? type : static_cast<uint8_t>(EventRecord::Unknown);
        event.appstate_index = query.int64(3);
        if (withData)
            event.data = query.blob(4);
        events.push_back(std::move(event));
        ++returned;
    });
    d_->eventRowsRead += returned + static_cast<uint64_t>(query.takeFullScanSteps());
    return complete;
}

std::vector<EventRecord> HistoryRecorder::readEvents(int64_t from, int64_t to, bool withData)
{
    std::vector<EventRecord> events;
    if (!d_->connection || d_->watch.changed())
        return events;
    if (d_->timeIndex) {
        std::vector<int64_t> ids = idsOf(d_->timeIndex->between(from, to));
        std::sort(ids.begin(), ids.end()); // insertion order, as below
        return readEventsById(ids, withData);
    }
    SqlStatement* query = d_->kept(d_->reads(), d_->readEvents[withData ? 1 : 0], eventsQuerySql(withData));
    if (!query)
        return events;
    query->bindInt64(1, from);
    query->bindInt64(2, to);
    if (!appendEvents(*query, withData, events))
        events.clear(); // a damaged file gives nothing rather than a part
    return events;
}

std::vector<EventRecord> HistoryRecorder::readEventsAfter(int64_t afterTimestamp, int64_t afterId, int64_t to,
                                                          bool withData, size_t limit)
{
    std::vector<EventRecord> events;
    if (!d_->connection || d_->watch.changed() || limit == 0)
        return events;
    if (d_->timeIndex) {
        auto range = d_->timeIndex->after(afterTimestamp, afterId, to);
        if (static_cast<size_t>(range.second - range.first) > limit)
            range.second = range.first + static_cast<std::ptrdiff_t>(limit);
        return readEventsById(idsOf(range), withData);
    }
    const int slot = withData ? 1 : 0;
    // Two seeks on the timestamp index (which holds the id as well): the
    // rest of the millisecond read last, then the later ones. A single
    // (timestamp, id) comparison would walk that whole millisecond again.
    SqlStatement* rest =
        d_->kept(d_->reads(), d_->readEventsAtAfter[slot],
                 "SELECT " + eventColumns(withData) +
                     " FROM EVENTS WHERE timestamp = ? AND id > ? AND timestamp <= ? ORDER BY id LIMIT ?;");
    SqlStatement* later =
        d_->kept(d_->reads(), d_->readEventsLater[slot],
                 "SELECT " + eventColumns(withData) +
                     " FROM EVENTS WHERE timestamp > ? AND timestamp <= ? ORDER BY timestamp, id LIMIT ?;");
    if (!rest || !later)
        return events;
    // SQLite takes a negative limit for none.
    auto sqlLimit = [limit](size_t taken) -> int64_t {
        if (limit == kNoLimit)
            return -1;
        return static_cast<int64_t>(std::min<size_t>(limit - taken, std::numeric_limits<int64_t>::max()));
    };
    rest->bindInt64(1, afterTimestamp);
    rest->bindInt64(2, afterId);
    rest->bindInt64(3, to);
    rest->bindInt64(4, sqlLimit(0));
    if (!appendEvents(*rest, withData, events)) {
        events.clear();
        return events;
    }
    if (events.size() == limit)
        return events;
    later->bindInt64(1, afterTimestamp);
    later->bindInt64(2, to);
    later->bindInt64(3, sqlLimit(events.size()));
    if (!appendEvents(*later, withData, events))
        events.clear();
    return events;
}

std::vector<EventRecord> HistoryRecorder::readEventsById(const std::vector<int64_t>& ids, bool withData)
{
    std::vector<EventRecord> events;
    SqlStatement* lookup = d_->kept(d_->reads(), d_->readEventById[withData ? 1 : 0],
                                    "SELECT " + eventColumns(withData) + " FROM EVENTS WHERE id = ?;");
    if (!lookup)
        return events;
    events.reserve(ids.size());
    for (int64_t id : ids) {
        lookup->bindInt64(1, id);
        if (!appendEvents(*lookup, withData, events)) {
            events.clear(); // as a damaged file gives no part of a range
            break;
        }
    }
    return events;
}

uint64_t HistoryRecorder::eventRowsRead() const
{
    return d_->eventRowsRead;
}

StoredAppState HistoryRecorder::readAppState(int64_t id)
{
    StoredAppState state;
    if (!d_->connection || d_->watch.changed())
        return state;
    SqlStatement* kept =
        d_->kept(d_->reads(), d_->readAppState,
                 "SELECT " + CaptureSchema::columnList(Table::AppState) + " FROM APP_STATE WHERE id = ?;");
    if (!kept)
        return state;
    SqlStatement& query = *kept;
    const ResetWhenDone rewind(query);
    query.bindInt64(1, id);
    const bool complete = query.forEachRow([&] {
        if (query.isNull(0))
            return;
        state.id = query.int64(0);
        state.hardware_id = query.int64(1);
        state.internal_atten_index = static_cast<uint8_t>(query.int64(2));
        state.external_atten = static_cast<float>(query.real(3));
        state.display_mode = query.int64(4) != 0;
        const int64_t band = query.int64(5);
        state.spectrum_band = band >= 1 && band <= BandCode::k6GHz ? static_cast<uint8_t>(band) : 0;
        state.power_time_index = static_cast<uint8_t>(query.int64(6));
        state.power_amplitude_index = static_cast<uint8_t>(query.int64(7));
        state.power_trigger_position = static_cast<float>(query.real(8));
        state.power_trigger_mode = flagByte(query.int64(9));
        state.power_trigger_type = flagByte(query.int64(10));
        state.power_analog_level = static_cast<float>(query.real(11));
        state.power_analog_slope = flagByte(query.int64(12));
        const int64_t digitalType = query.int64(13);
        state.power_digital_type = digitalType >= 0 && digitalType <= 3 ? static_cast<uint8_t>(digitalType) : 0;
        state.power_digital_source1 = static_cast<uint8_t>(query.int64(14));
        state.power_digital_slope1 = flagByte(query.int64(15));
        state.power_digital_source2 = static_cast<uint8_t>(query.int64(16));
        state.power_digital_slope2 = flagByte(query.int64(17));
    });
    return complete ? state : StoredAppState();
}

StoredHardwareInfo HistoryRecorder::readHardwareInfo(int64_t id)
{
    StoredHardwareInfo info;
    if (!d_->connection || d_->watch.changed())
        return info;
    SqlStatement* kept =
        d_->kept(d_->reads(), d_->readHardwareInfo,
                 "SELECT " + CaptureSchema::columnList(Table::HardwareInfo) + " FROM HARDWARE_INFO WHERE id = ?;");
    if (!kept)
        return info;
    SqlStatement& query = *kept;
    const ResetWhenDone rewind(query);
    query.bindInt64(1, id);
    const bool complete = query.forEachRow([&] {
        if (query.isNull(0))
            return;
        StoredHardwareInfo row;
        auto byte = [&query](int column) { return static_cast<uint8_t>(query.int64(column)); };
        auto real = [&query](int column) { return static_cast<float>(query.real(column)); };
        row.id = query.int64(0);
        row.product = byte(1);
        row.version = byte(2);
        row.candidate = byte(3);
        row.fpga_protocol = byte(4);
        row.fpga_version = byte(5);
        row.silicon_id = query.text(6);
        const std::vector<uint8_t> attenuation = query.blob(7);
        for (size_t i = 0; i < 8 && 4 * i + 4 <= attenuation.size(); ++i)
            row.calib_attenuation[i] = BigEndian::get32(attenuation.data() + 4 * i);
        row.calib_2p4GHz_multiplier = real(8);
        row.calib_2p4GHz_offset = real(9);
        row.calib_2p4GHz_noise_floor = real(10);
        row.calib_5GHz_multiplier = real(11);
        row.calib_5GHz_offset = real(12);
        row.calib_5GHz_noise_floor = real(13);
        row.calib_900MHz_multiplier = real(14);
        row.calib_900MHz_offset = real(15);
        row.calib_900MHz_noise_floor = real(16);
        row.calib_315MHz_multiplier = real(17);
        row.calib_315MHz_offset = real(18);
        row.calib_315MHz_noise_floor = real(19);
        row.calib_433MHz_multiplier = real(20);
        row.calib_433MHz_offset = real(21);
        row.calib_433MHz_noise_floor = real(22);
        row.calib_power_multiplier = real(23);
        row.calib_power_offset = real(24);
        row.support_2p4GHz = byte(25);
        row.support_5GHz = byte(26);
        row.support_900MHz = byte(27);
        row.support_315MHz = byte(28);
        row.support_433MHz = byte(29);
        row.support_ssid = byte(30);
        row.support_power = byte(31);
        row.support_rssi_zoom = byte(32);
        row.support_6E = byte(33);
        info = std::move(row);
    });
    return complete ? info : StoredHardwareInfo();
}

int64_t HistoryRecorder::readSingleInt(sqlite3* connection, const std::string& sql)
{
    if (!connection)
        return -1;
    SqlStatement query(connection, sql);
    int64_t value = -1;
    const bool complete = query.forEachRow([&] {
        if (!query.isNull(0))
            value = query.int64(0);
    });
    return complete ? value : -1;
}

int64_t HistoryRecorder::latestEventTimestamp()
{
    if (d_->timeIndex)
        return d_->timeIndex->latest();
    return readSingleInt(d_->reads(), "SELECT MAX(timestamp) from EVENTS;");
}

int64_t HistoryRecorder::earliestEventTimestamp()
{
    if (d_->timeIndex)
        return d_->timeIndex->earliest();
    return readSingleInt(d_->reads(), "SELECT MIN(timestamp) from EVENTS;");
}

int64_t HistoryRecorder::maxAppStateId()
{
    // On the writer's connection: the row it has just inserted, in its
    // transaction.
    return readSingleInt(d_->connection, "SELECT MAX(id) from APP_STATE;");
}

int64_t HistoryRecorder::maxHardwareInfoId()
{
    return readSingleInt(d_->connection, "SELECT MAX(id) from HARDWARE_INFO;");
}

void HistoryRecorder::deleteEvents(int64_t from, int64_t to)
{
    if (!d_->connection)
        return;
    SqlStatement remove(d_->connection, "DELETE from EVENTS where timestamp >= ? and timestamp <=?;");
    remove.bindInt64(1, from);
    remove.bindInt64(2, to);
    remove.run();
}

void HistoryRecorder::decodeSsidList(std::vector<std::unique_ptr<AccessPoint>>& list, const uint8_t* blob,
                                     size_t length)
{
    SsidListEncoding::decode(blob, length, list);
}

void HistoryRecorder::decodeSsidListEvent(std::vector<std::unique_ptr<AccessPoint>>& list, const EventRecord& event)
{
    if (event.event_type != EventRecord::SsidList)
        return;
    decodeSsidList(list, event.data.data(), event.data.size());
    for (const std::unique_ptr<AccessPoint>& record : list)
        record->lastSeen = event.timestamp;
}

int64_t HistoryRecorder::currentAppStateId() const
{
    return d_->currentAppStateId;
}

int64_t HistoryRecorder::currentHardwareInfoId() const
{
    return d_->currentHardwareInfoId;
}

void HistoryRecorder::setClock(Clock clock)
{
    d_->clock = clock ? std::move(clock) : Clock(defaultClock);
}
