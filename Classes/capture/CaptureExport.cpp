#include "CaptureExport.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "CaptureFile.h"
#include "CaptureSchema.h"
#include "CaptureValidation.h"
#include "ReadInterrupt.h"
#include "SqlStatement.h"

namespace {

// The new file's name on the source connection while it is attached there.
const char* const kDestination = "save_destination";

// Events per piece: a piece holds the source connection, and whoever
// guards it, for a few milliseconds.
constexpr int64_t kEventsPerPiece = 1024;

// Each table shifted so that its ids start at 1 (ids keep their gaps), the
// settings rows' hardware ids with them, and the sequences at the largest
// id. The events are copied shifted already (SourceCopy), with the same
// shift of their settings ids as the settings rows get here.
const char* const kRenumberSql =
    "UPDATE APP_STATE SET id = id - (SELECT MIN(id) FROM APP_STATE)+1, hardware_id = hardware_id "
    "- (SELECT MIN(hardware_id) FROM APP_STATE)+1; UPDATE HARDWARE_INFO SET id = id - (SELECT MIN(id) FROM "
    "HARDWARE_INFO)+1; UPDATE sqlite_sequence set seq = (select MAX(id) from HARDWARE_INFO) where name = "
    "'HARDWARE_INFO'; UPDATE sqlite_sequence set seq = (select MAX(id) from APP_STATE) where name = 'APP_STATE'; "
    "UPDATE sqlite_sequence set seq = (select MAX(id) from EVENTS) where name = 'EVENTS';";

// The failure an errno names.
CaptureExport::Failure failureOf(int error)
{
    using Failure = CaptureExport::Failure;
    Failure failure;
    switch (error) {
    case EEXIST:
        failure.kind = Failure::Exists;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        failure.kind = Failure::NotWritable;
        break;
    case ENOSPC:
    case EDQUOT:
        failure.kind = Failure::DiskFull;
        break;
    default:
        failure.kind = Failure::Other;
        break;
    }
    if (error != 0)
        failure.detail = std::strerror(error);
    return failure;
}

// The failure SQLite told: its "full" and "read-only" results; for a file
// it could not open, write or read, what the system said; else SQLite's
// own message.
CaptureExport::Failure failureOf(const SqlStatement::Error& error)
{
    using Failure = CaptureExport::Failure;
    Failure failure;
    failure.kind = Failure::Other;
    failure.detail = error.message;
    switch (error.code & 0xff) {
    case SQLITE_FULL:
        failure.kind = Failure::DiskFull;
        break;
    case SQLITE_READONLY:
        failure.kind = Failure::NotWritable;
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: {
        const Failure system = failureOf(error.systemErrno);
        if (system.kind == Failure::NotWritable || system.kind == Failure::DiskFull)
            failure = system;
        break;
    }
    default:
        break;
    }
    return failure;
}

// The failure of the last call on `connection`.
CaptureExport::Failure failureOf(sqlite3* connection)
{
    if (!connection)
        return failureOf(ENOMEM);
    SqlStatement::Error error;
    error.code = sqlite3_errcode(connection);
    error.systemErrno = sqlite3_system_errno(connection);
    error.message = sqlite3_errmsg(connection);
    return failureOf(error);
}

bool execute(sqlite3* connection, const std::string& sql)
{
    return sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The copy through the source connection: the new file attached there,
// then one piece after another, each its own call of the source. A first
// pass over the pieces finds where each ends and the smallest event and
// settings ids of the range; the second copies the events with their ids
// shifted by those, so that no pass over the copied events is needed
// afterwards, and the settings rows they name. Both run in one read of the
// source, which sees it as it was when the copy began.
//
// Pieces follow the rowids, or, where the event times are indexed (the
// live database) and a range is asked for, the index: (time, rowid) keys
// within the range, so that a short range of a long recording costs what
// its own events cost.
class SourceCopy {
public:
    SourceCopy(const CaptureExport::Source& source, const CaptureExport::Control& control, int64_t from, int64_t to,
               CaptureExport::Failure& why)
        : source_(source)
        , control_(control)
        , from_(from)
        , to_(to)
        , ranged_(from >= 0 && to >= 0)
        , why_(why)
    {
    }

    // Fills the file at `temporary`, whose tables exist; `written` runs
    // after each piece that wrote into it, outside the piece. On failure
    // the source connection is left as it was found.
    bool run(const std::string& temporary, const std::function<void()>& written)
    {
        bool ok = piece([&](sqlite3* c) { return attach(c, temporary); });
        while (ok && !surveyed_)
            ok = piece([&](sqlite3* c) { return survey(c); });
        for (const Span& span : spans_) {
            ok = ok && piece([&](sqlite3* c) { return copyEvents(c, span); });
            if (ok)
                written();
        }
        ok = ok && piece([&](sqlite3* c) { return finish(c); });
        if (!ok)
            cleanUp();
        return ok;
    }

private:
    enum class Order { ByRowid, ByTime, Whole };
    // A place in the order: the rowid, and the time where the pieces go by
    // time.
    struct Key {
        int64_t rowid;
        int64_t time;
    };
    // The events of a piece: after `from` (from the start of the order for
    // the first piece) up to `to`, both in the order's keys.
    struct Span {
        bool first;
        Key from;
        Key to;
        bool last;
    };

    bool stopped() const { return control_.interrupt && control_.interrupt->raised(); }

    // Runs `work` on the source with the interrupt reaching it; a failure
    // says why before anything else runs on the connection, unless the
    // work has said it already (runToEnd()).
    bool piece(const CaptureExport::Piece& work)
    {
        bool ran = false;
        const bool ok = !stopped() && source_([&](sqlite3* connection) {
            ran = true;
            if (control_.interrupt)
                control_.interrupt->attach(connection);
            why_ = CaptureExport::Failure();
            const bool done = work(connection);
            if (!done && why_.kind == CaptureExport::Failure::None)
                why_ = failureOf(connection);
            if (control_.interrupt)
                control_.interrupt->detach();
            return done;
        });
        if (stopped()) {
            why_ = CaptureExport::Failure();
            why_.kind = CaptureExport::Failure::Stopped;
            return false;
        }
        if (!ok && !ran) {
            why_ = CaptureExport::Failure();
            why_.kind = CaptureExport::Failure::Other;
        }
        if (ok && control_.afterPiece)
            control_.afterPiece();
        return ok;
    }

    bool attach(sqlite3* c, const std::string& temporary)
    {
        SqlStatement statement(c, std::string("ATTACH DATABASE ? AS ") + kDestination);
        statement.bindText(1, CaptureFile::uri(temporary, false));
        if (statement.run() != SQLITE_DONE || statement.finalize() != SQLITE_OK)
            return false;
        attached_ = true;
        // The new file is thrown away unless it is complete, and it is
        // synced as a whole before it takes its name: no journal file, and
        // no wait for the disk while it fills.
        if (!execute(c, std::string("PRAGMA ") + kDestination + ".journal_mode=MEMORY; PRAGMA " + kDestination +
                            ".synchronous=OFF; BEGIN;"))
            return false;
        // The newest rowid now: by rowid, the pieces go up to it (rows
        // added meanwhile came after the save began).
        SqlStatement newest(c, "SELECT MAX(rowid) FROM main.EVENTS;");
        if (newest.status() != SQLITE_OK) {
            // A table without rowids (a crafted file): one piece.
            order_ = Order::Whole;
            return true;
        }
        if (newest.step() != SQLITE_ROW)
            return false;
        order_ = ranged_ && timesIndexed(c) ? Order::ByTime : Order::ByRowid;
        surveyed_ = newest.isNull(0);
        last_ = newest.int64(0);
        return true;
    }

    // The time range's rows are found through an index.
    static bool timesIndexed(sqlite3* c)
    {
        SqlStatement plan(c, "EXPLAIN QUERY PLAN SELECT rowid FROM main.EVENTS WHERE timestamp between 0 and 1 ORDER "
                             "BY timestamp, rowid;");
        bool indexed = false;
        const bool complete = plan.forEachRow([&] {
            const std::string detail = plan.text(3);
            indexed = indexed || detail.find("INDEX") != std::string::npos;
        });
        return complete && indexed;
    }

    // " WHERE ..." of the events of a span in the range: ?1 and ?5 the key
    // the span follows (rowid, time), ?2 and ?6 its last key, ?3 and ?4
    // the range. By time, the span's keys lie within the range and bound
    // the index's search on their own.
    std::string eventCondition(const Span& span) const
    {
        std::vector<std::string> parts;
        switch (order_) {
        case Order::ByRowid:
            if (!span.first)
                parts.push_back("rowid > ?1");
            parts.push_back("rowid <= ?2");
            if (ranged_)
                parts.push_back("timestamp between ?3 and ?4");
            break;
        case Order::ByTime:
            parts.push_back(span.first ? "timestamp >= ?3" : "timestamp >= ?5 AND (timestamp > ?5 OR rowid > ?1)");
            parts.push_back(span.last ? "timestamp <= ?4" : "timestamp <= ?6 AND (timestamp < ?6 OR rowid <= ?2)");
            break;
        case Order::Whole:
            if (ranged_)
                parts.push_back("timestamp between ?3 and ?4");
            break;
        }
        std::string condition;
        for (const std::string& part : parts)
            condition += (condition.empty() ? " WHERE " : " AND ") + part;
        return condition;
    }

    // Binds what eventCondition(span) names.
    void bindCondition(SqlStatement& statement, const Span& span) const
    {
        if (order_ == Order::ByTime) {
            if (span.first) {
                statement.bindInt64(3, from_);
            } else {
                statement.bindInt64(1, span.from.rowid);
                statement.bindInt64(5, span.from.time);
            }
            if (span.last) {
                statement.bindInt64(4, to_);
            } else {
                statement.bindInt64(2, span.to.rowid);
                statement.bindInt64(6, span.to.time);
            }
            return;
        }
        if (order_ == Order::ByRowid) {
            if (!span.first)
                statement.bindInt64(1, span.from.rowid);
            statement.bindInt64(2, span.to.rowid);
        }
        if (ranged_) {
            statement.bindInt64(3, from_);
            statement.bindInt64(4, to_);
        }
    }

    // Where `span` ends: the key of the piece's last event, or, taking the
    // rest, none. The survey is done with the piece that ends the order.
    bool pieceEnd(sqlite3* c, Span& span)
    {
        if (order_ == Order::Whole) {
            span.last = true;
            surveyed_ = true;
            return true;
        }
        Span rest = span;
        rest.last = true;
        SqlStatement end(c, order_ == Order::ByTime
                                ? "SELECT rowid, timestamp FROM main.EVENTS" + eventCondition(rest) +
                                      " ORDER BY timestamp, rowid LIMIT 1 OFFSET ?9;"
                                : std::string("SELECT rowid, 0 FROM main.EVENTS") + (span.first ? "" : " WHERE rowid > ?1") +
                                      " ORDER BY rowid LIMIT 1 OFFSET ?9;");
        if (order_ == Order::ByTime)
            bindCondition(end, rest);
        else if (!span.first)
            end.bindInt64(1, span.from.rowid);
        end.bindInt64(9, kEventsPerPiece - 1);
        const int result = end.step();
        if (result != SQLITE_ROW && result != SQLITE_DONE)
            return false;
        if (order_ == Order::ByRowid) {
            // Up to the newest row when the copy began.
            span.to.rowid = result == SQLITE_ROW ? std::min(last_, end.int64(0)) : last_;
            surveyed_ = span.to.rowid >= last_;
        } else {
            span.last = result != SQLITE_ROW;
            if (!span.last)
                span.to = {end.int64(0), end.int64(1)};
            surveyed_ = span.last;
        }
        return true;
    }

    // The next piece: where it ends, whether it holds events of the range
    // (only those pieces are copied), and the smallest event and settings
    // ids in it.
    bool survey(sqlite3* c)
    {
        Span span{!started_, next_, next_, false};
        started_ = true;
        if (!pieceEnd(c, span))
            return false;
        SqlStatement smallest(c, "SELECT COUNT(*), MIN(id), MIN(CASE WHEN appstate_index IN (SELECT id FROM "
                                 "main.APP_STATE) THEN appstate_index END) FROM main.EVENTS" +
                                     eventCondition(span) + ";");
        bindCondition(smallest, span);
        if (smallest.step() != SQLITE_ROW)
            return false;
        if (smallest.int64(0) > 0)
            spans_.push_back(span);
        keepSmaller(smallestEvent_, smallest, 1);
        keepSmaller(smallestSettings_, smallest, 2);
        next_ = span.to;
        return true;
    }

    static void keepSmaller(std::vector<int64_t>& kept, SqlStatement& row, int column)
    {
        if (row.isNull(column))
            return;
        const int64_t value = row.int64(column);
        if (kept.empty())
            kept.push_back(value);
        else
            kept[0] = std::min(kept[0], value);
    }

    // The events of `span`, their ids and settings ids shifted, and the
    // settings rows they name that are not copied yet (as they are).
    bool copyEvents(sqlite3* c, const Span& span)
    {
        // The transaction ended (an error on the connection between two
        // pieces rolled it back): what was copied is gone.
        if (sqlite3_get_autocommit(c))
            return false;
        // Columns are named: the source is outside input and may order or
        // extend its columns differently.
        const std::string destination = kDestination;
        const std::string condition = eventCondition(span);
        const std::string appColumns = CaptureSchema::columnList(CaptureSchema::Table::AppState);
        SqlStatement settings(c, "INSERT INTO " + destination + ".APP_STATE(" + appColumns + ") SELECT " + appColumns +
                                     " FROM main.APP_STATE WHERE id IN (SELECT appstate_index FROM main.EVENTS" +
                                     condition + ") AND id NOT IN (SELECT id FROM " + destination + ".APP_STATE);");
        bindCondition(settings, span);
        SqlStatement events(c, "INSERT INTO " + destination +
                                   ".EVENTS(id, timestamp, event_type, appstate_index, data) SELECT id - ?7 + 1, "
                                   "timestamp, event_type, appstate_index - ?8 + 1, data FROM main.EVENTS" +
                                   condition + ";");
        bindCondition(events, span);
        bindShift(events, 7, smallestEvent_);
        bindShift(events, 8, smallestSettings_);
        return runToEnd(settings) && runToEnd(events);
    }

    // Runs `statement` to its end; a failure says why from the statement
    // itself: the other statements of the piece, finalized after it, clear
    // the connection's error.
    bool runToEnd(SqlStatement& statement)
    {
        if (statement.run() == SQLITE_DONE)
            return true;
        why_ = failureOf(statement.error());
        return false;
    }

    // None: no such id, and the shifted id is none as well.
    static void bindShift(SqlStatement& statement, int index, const std::vector<int64_t>& smallest)
    {
        if (smallest.empty())
            statement.bindNull(index);
        else
            statement.bindInt64(index, smallest[0]);
    }

    // The hardware rows the copied settings rows name; the new file is
    // complete and let go.
    bool finish(sqlite3* c)
    {
        if (sqlite3_get_autocommit(c))
            return false;
        const std::string destination = kDestination;
        const std::string hardwareColumns = CaptureSchema::columnList(CaptureSchema::Table::HardwareInfo);
        if (!execute(c, "INSERT INTO " + destination + ".HARDWARE_INFO(" + hardwareColumns + ") SELECT " +
                            hardwareColumns + " FROM main.HARDWARE_INFO WHERE id IN (SELECT DISTINCT hardware_id FROM " +
                            destination + ".APP_STATE);") ||
            !execute(c, "COMMIT;"))
            return false;
        attached_ = false;
        return execute(c, "DETACH DATABASE " + destination + ";");
    }

    // The source connection as it was: no transaction, the file detached.
    // Runs whether or not the copy was stopped.
    void cleanUp()
    {
        if (!attached_)
            return;
        source_([](sqlite3* c) {
            if (!sqlite3_get_autocommit(c))
                execute(c, "ROLLBACK;");
            return execute(c, std::string("DETACH DATABASE ") + kDestination + ";");
        });
        attached_ = false;
    }

    const CaptureExport::Source& source_;
    const CaptureExport::Control& control_;
    const int64_t from_;
    const int64_t to_;
    const bool ranged_;
    CaptureExport::Failure& why_;
    bool attached_ = false;
    Order order_ = Order::ByRowid;
    // The survey: the newest rowid when the copy began, where the next
    // piece starts, and the pieces to copy.
    int64_t last_ = 0;
    Key next_{0, 0};
    bool started_ = false;
    bool surveyed_ = false;
    std::vector<Span> spans_;
    // The smallest event id of the range, and the smallest id of a settings
    // row its events name; empty when there is none.
    std::vector<int64_t> smallestEvent_;
    std::vector<int64_t> smallestSettings_;
};

// The rest of the renumbering, on the filled file's own connection, the
// interrupt reaching it.
bool renumber(sqlite3* connection, ReadInterrupt* interrupt)
{
    if (interrupt)
        interrupt->attach(connection);
    const bool ok = execute(connection, kRenumberSql) && execute(connection, "REINDEX;");
    if (interrupt)
        interrupt->detach();
    return ok;
}

// Writes what the copy has put into the new file out to the disk as it
// goes, without waiting: the file never piles up as unwritten data that a
// sync (the copy's own, or one of the live database's) would then wait for
// at once. The file is synced when complete.
class WriteBack {
public:
    explicit WriteBack(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~WriteBack()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    WriteBack(const WriteBack&) = delete;
    WriteBack& operator=(const WriteBack&) = delete;

    void start()
    {
        if (fd_ >= 0)
            sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    bool sync() { return fd_ >= 0 && fdatasync(fd_) == 0; }

private:
    int fd_;
};

} // namespace

bool CaptureExport::exportRange(const Source& source, const std::string& destination, int64_t from, int64_t to,
                                const Control& control, Failure* failure)
{
    Failure ignored;
    Failure& why = failure ? *failure : ignored;
    why = Failure();
    if (CaptureFile::exists(destination)) {
        why = failureOf(EEXIST);
        return false;
    }
    CaptureFile::refuseFilesThatBlock();
    std::string temporary;
    if (!CaptureFile::createTemporaryBeside(destination, &temporary)) {
        why = failureOf(errno);
        return false;
    }
    WriteBack writeBack(temporary);
    sqlite3* connection = nullptr;
    bool ok = sqlite3_open_v2(CaptureFile::uri(temporary, false).c_str(), &connection,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
    // This connection to the new file keeps no journal and waits for no
    // disk either, as the copy's does: the file is synced once, whole.
    ok = ok && CaptureValidation::configureUntrusted(connection) &&
         execute(connection, "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF;" + CaptureSchema::createTablesSql() +
                                 CaptureSchema::infoInsertSql());
    if (!ok)
        why = failureOf(connection);
    ok = ok && SourceCopy(source, control, from, to, why).run(temporary, [&writeBack] { writeBack.start(); });
    if (ok && !renumber(connection, control.interrupt)) {
        why = failureOf(connection);
        ok = false;
    }
    if (control.interrupt && control.interrupt->raised()) {
        why = Failure();
        why.kind = Failure::Stopped;
        ok = false;
    }
    if (sqlite3_close(connection) != SQLITE_OK && ok) {
        why = failureOf(connection);
        ok = false;
    }
    if (ok && !writeBack.sync()) {
        why = failureOf(errno);
        ok = false;
    }
    if (ok && !CaptureFile::moveIntoPlace(temporary, destination)) {
        why = failureOf(errno);
        ok = false;
    }
    if (!ok)
        CaptureFile::removeWithJournals(temporary);
    return ok;
}
