#include "CaptureExport.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "CaptureFile.h"
#include "CaptureSchema.h"
#include "CaptureValidation.h"
#include "EventTally.h"
#include "EventTimeIndex.h"
#include "KeyOrder.h"
#include "ReadInterrupt.h"
#include "SaveTemporary.h"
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
// The new file is kept only when it holds the events of the range: the
// copy of each piece must write as many events as the survey found in it,
// and the pieces together must hold the range. Pieces of rowids, or of
// (time, rowid) keys, tile the range by their bounds alone; pieces of a
// primary key are found by searches, which a damaged key can lead astray,
// so beside that survey a plain walk of the table, which no search leads,
// tallies the events of the range a piece at a time, to be found again in
// the pieces.
//
// Pieces follow the rowids, or, where the event times are indexed (the
// live database) and a range is asked for, the index: (time, rowid) keys
// within the range, so that a short range of a long recording costs what
// its own events cost. A table without rowids (a crafted file, or one of
// another writer) is walked by its primary key, whatever its columns. Only
// a table whose pieces cannot be found by a search (its rowid has no name
// left that is not a column's, its key has a collation this program does
// not have, holds values that a search does not find as they are, or, in a
// damaged file, one value twice) is copied in one piece.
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
    // An exception that ends the copy (no memory for a piece) leaves the
    // source connection as it was found as well. Nothing more can be done
    // when even that fails.
    ~SourceCopy()
    {
        try {
            cleanUp();
        } catch (...) {
        }
    }
    SourceCopy(const SourceCopy&) = delete;
    SourceCopy& operator=(const SourceCopy&) = delete;

    // Fills the file at `temporary`, whose tables exist; `written` runs
    // after each piece that wrote into it, outside the piece. On failure
    // the source connection is left as it was found.
    bool run(const std::string& temporary, const std::function<void()>& written)
    {
        bool ok = piece([&](sqlite3* c) { return attach(c, temporary); });
        tallied_ = order_ != Order::ByKey;
        while (ok && !surveyed_)
            ok = piece([&](sqlite3* c) { return survey(c) && tally(c); });
        while (ok && !tallied_)
            ok = piece([&](sqlite3* c) { return tally(c); });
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
    enum class Order { ByRowid, ByTime, ByKey, Whole };
    // A place in the order: the rowid, and the time where the pieces go by
    // time; the key's values where they go by key.
    struct Key {
        int64_t rowid;
        int64_t time;
        KeyOrder::Place place;
    };
    // By key, the rows of a piece come from one or more arms of the rows
    // after its place (KeyOrder::arm), the first `rows` of each; from the
    // start of the order, kFromStart.
    struct Part {
        std::size_t arm;
        int64_t rows;
    };
    static constexpr std::size_t kFromStart = static_cast<std::size_t>(-1);
    // The events of a piece: after `from` (from the start of the order for
    // the first piece) up to `to`, both in the order's keys; by key, its
    // parts instead of `to`.
    struct Span {
        bool first;
        Key from;
        Key to;
        bool last;
        std::vector<Part> parts;
        EventTally found; // the events of the range in it
    };

    // The first parameter of a place of the key, after those of the other
    // statements (eventCondition's, the shifts', the piece's length).
    static constexpr int kPlaceParameter = 10;

    bool stopped() const { return control_.interrupt && control_.interrupt->raised(); }

    // Runs `work` on the source with the interrupt reaching it; a failure
    // says why before anything else runs on the connection, unless the
    // work has said it already (runToEnd()).
    bool piece(const CaptureExport::Piece& work)
    {
        bool ran = false;
        const bool ok = !stopped() && source_([&](sqlite3* connection) {
            ran = true;
            const ReadInterrupt::Attachment attached(control_.interrupt, connection);
            why_ = CaptureExport::Failure();
            const bool done = work(connection);
            if (!done && why_.kind == CaptureExport::Failure::None)
                why_ = failureOf(connection);
            // A walk left running would keep an interrupt of this piece
            // alive on the connection for whoever uses it next.
            if (!done || stopped())
                tallyRows_.reset();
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
        // no wait for the disk while it fills. A source read in a snapshot
        // (a transaction begun before the copy: the live database's at a
        // save's click) is copied in that transaction, where the new
        // file's syncs cannot be turned off: it is synced once more as the
        // copy commits.
        const bool inSnapshot = sqlite3_get_autocommit(c) == 0;
        if (!execute(c, std::string("PRAGMA ") + kDestination + ".journal_mode=MEMORY;" +
                            (inSnapshot ? "" : std::string("PRAGMA ") + kDestination + ".synchronous=OFF; BEGIN;")))
            return false;
        idIsRowid_ = EventTimeIndex::servesTable(c);
        SqlStatement table(c, "SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = 'EVENTS' COLLATE "
                              "NOCASE;");
        if (table.step() != SQLITE_ROW)
            return false;
        if (table.int64(0) != 0) {
            order_ = keyWalks(c) ? Order::ByKey : Order::Whole;
            return true;
        }
        rowid_ = rowidName(c);
        if (rowid_.empty()) {
            order_ = Order::Whole;
            return true;
        }
        // The newest rowid now: by rowid, the pieces go up to it (rows
        // added meanwhile came after the save began).
        SqlStatement newest(c, "SELECT MAX(" + rowid_ + ") FROM main.EVENTS;");
        if (newest.step() != SQLITE_ROW)
            return false;
        order_ = ranged_ && timesIndexed(c) ? Order::ByTime : Order::ByRowid;
        surveyed_ = newest.isNull(0);
        last_ = newest.int64(0);
        return true;
    }

    // The name of the rowid of the events table: the first of its names
    // that no column of the table has taken; none when all are taken.
    static std::string rowidName(sqlite3* c)
    {
        for (const char* name : {"rowid", "_rowid_", "oid"}) {
            SqlStatement column(c, "SELECT 1 FROM pragma_table_xinfo('EVENTS', 'main') WHERE name = ? COLLATE NOCASE;");
            column.bindText(1, name);
            const int result = column.step();
            if (result == SQLITE_DONE)
                return name;
            if (result != SQLITE_ROW)
                break;
        }
        return std::string();
    }

    // The primary key of the events table, read, and the statements of the
    // walk by it prepared: its collations are this program's.
    bool keyWalks(sqlite3* c)
    {
        if (!key_.read(c, "main", "EVENTS"))
            return false;
        SqlStatement probe(c, "SELECT " + key_.columnList() + " FROM main.EVENTS WHERE " +
                                  key_.arm(0, kPlaceParameter) + " ORDER BY " + key_.orderBy() + " LIMIT 0;");
        return probe.ok();
    }

    // The time range's rows are found through an index.
    bool timesIndexed(sqlite3* c) const
    {
        SqlStatement plan(c, "EXPLAIN QUERY PLAN SELECT " + rowid_ +
                                 " FROM main.EVENTS WHERE timestamp between 0 and 1 ORDER BY timestamp, " + rowid_ +
                                 ";");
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
    // the index's search on their own. By key, only the range: the part
    // bounds the rows.
    std::string eventCondition(const Span& span) const
    {
        const std::string& rowid = rowid_;
        std::vector<std::string> parts;
        switch (order_) {
        case Order::ByRowid:
            if (!span.first)
                parts.push_back(rowid + " > ?1");
            parts.push_back(rowid + " <= ?2");
            if (ranged_)
                parts.push_back("timestamp between ?3 and ?4");
            break;
        case Order::ByTime:
            parts.push_back(span.first ? "timestamp >= ?3"
                                       : "timestamp >= ?5 AND (timestamp > ?5 OR " + rowid + " > ?1)");
            parts.push_back(span.last ? "timestamp <= ?4"
                                      : "timestamp <= ?6 AND (timestamp < ?6 OR " + rowid + " <= ?2)");
            break;
        case Order::ByKey:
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

    // The parts of `span` whose events are read one statement each: by
    // key its arms, else the whole span at once.
    std::vector<Part> partsOf(const Span& span) const
    {
        return order_ == Order::ByKey ? span.parts : std::vector<Part>{Part{0, 0}};
    }

    // " WHERE ..." of the rows of `part` after the place bound from
    // kPlaceParameter on; none from the start of the order.
    std::string armCondition(const Part& part) const
    {
        return part.arm == kFromStart ? std::string() : " WHERE " + key_.arm(part.arm, kPlaceParameter);
    }

    // What follows FROM for the events of `part` of `span` in the range:
    // by key, the first ?9 rows of its arm in the key's order.
    std::string eventRows(const Span& span, const Part& part) const
    {
        if (order_ != Order::ByKey)
            return "main.EVENTS" + eventCondition(span);
        return "(SELECT id, timestamp, event_type, appstate_index, data FROM main.EVENTS" + armCondition(part) +
               " ORDER BY " + key_.orderBy() + " LIMIT ?9)" + eventCondition(span);
    }

    // Binds what eventRows(span, part) names.
    void bindRows(SqlStatement& statement, const Span& span, const Part& part) const
    {
        bindCondition(statement, span);
        if (order_ != Order::ByKey)
            return;
        if (part.arm != kFromStart)
            key_.bind(statement, span.from.place, part.arm, kPlaceParameter);
        statement.bindInt64(9, part.rows);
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
        if (order_ == Order::ByKey)
            return keyPieceEnd(c, span);
        Span rest = span;
        rest.last = true;
        SqlStatement end(c, order_ == Order::ByTime
                                ? "SELECT " + rowid_ + ", timestamp FROM main.EVENTS" + eventCondition(rest) +
                                      " ORDER BY timestamp, " + rowid_ + " LIMIT 1 OFFSET ?9;"
                                : "SELECT " + rowid_ + ", 0 FROM main.EVENTS" +
                                      (span.first ? "" : " WHERE " + rowid_ + " > ?1") + " ORDER BY " + rowid_ +
                                      " LIMIT 1 OFFSET ?9;");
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
                span.to = {end.int64(0), end.int64(1), {}};
            surveyed_ = span.last;
        }
        return true;
    }

    // By key: the rows after the span's place, arm after arm, until the
    // piece is full or the order ends. The piece ends at its last row,
    // which must lie after the place, where a search finds it as the only
    // row of its value; where it does not, the table is copied in one piece
    // instead.
    bool keyPieceEnd(sqlite3* c, Span& span)
    {
        int64_t room = kEventsPerPiece;
        bool after = true;
        const std::size_t arms = span.first ? 1 : key_.size();
        for (std::size_t i = 0; i < arms && room > 0; ++i) {
            const Part part{span.first ? kFromStart : i, room};
            int64_t count = 0;
            if (!walk(c, span, part, false, &count, &after))
                return false;
            // The arm ended before the piece was full: its last row again.
            if (count > 0 && count < room && !walk(c, span, Part{part.arm, count}, true, &count, &after))
                return false;
            if (count > 0)
                span.parts.push_back(Part{part.arm, count});
            room -= count;
        }
        span.last = room > 0;
        surveyed_ = span.last;
        if (span.last)
            return true;
        SqlStatement found(c, "SELECT COUNT(*), COUNT(CASE WHEN " + key_.sameTypes(kPlaceParameter) +
                                  " THEN 1 END) FROM main.EVENTS WHERE " + key_.equal(kPlaceParameter) + ";");
        key_.bind(found, span.to.place, 0, kPlaceParameter);
        if (found.step() != SQLITE_ROW)
            return false;
        if (!after || found.int64(0) != 1 || found.int64(1) != 1)
            copyWhole();
        return true;
    }

    // Walks the first part.rows rows of the arm of `part` after the span's
    // place (from the start, or only the last of them with `lastOnly`),
    // counting them; the last row's key becomes where the span ends, with
    // whether it lies after the place.
    bool walk(sqlite3* c, Span& span, const Part& part, bool lastOnly, int64_t* count, bool* after)
    {
        SqlStatement rows(c, "SELECT " + key_.columnList() + ", " +
                                 (part.arm == kFromStart ? "1" : key_.arm(part.arm, kPlaceParameter)) +
                                 " FROM main.EVENTS" + armCondition(part) + " ORDER BY " + key_.orderBy() +
                                 (lastOnly ? " LIMIT 1 OFFSET ?9 - 1;" : " LIMIT ?9;"));
        if (part.arm != kFromStart)
            key_.bind(rows, span.from.place, part.arm, kPlaceParameter);
        rows.bindInt64(9, part.rows);
        int64_t walked = 0;
        int result;
        while ((result = rows.step()) == SQLITE_ROW) {
            ++walked;
            if (!lastOnly && walked < part.rows)
                continue;
            span.to.place = key_.placeOf(rows, 0);
            if (span.to.place.size() != key_.size()) {
                why_ = failureOf(ENOMEM);
                return false;
            }
            *after = rows.int64(static_cast<int>(key_.size())) == 1;
        }
        if (!lastOnly)
            *count = walked;
        return result == SQLITE_DONE;
    }

    // The order cannot be cut into pieces: the survey starts again, the
    // table as one piece.
    void copyWhole()
    {
        // One statement copies the range, which needs no tally.
        tallyRows_.reset();
        tallied_ = true;
        order_ = Order::Whole;
        spans_.clear();
        smallestEvent_.clear();
        smallestSettings_.clear();
        next_ = Key{0, 0, {}};
        started_ = false;
        surveyed_ = false;
    }

    // The next piece: where it ends, whether it holds events of the range
    // (only those pieces are copied), and the smallest event and settings
    // ids in it.
    bool survey(sqlite3* c)
    {
        Span span{!started_, next_, next_, false, {}, {}};
        started_ = true;
        const Order order = order_;
        if (!pieceEnd(c, span))
            return false;
        if (order_ != order)
            return true; // copied whole instead: surveyed again
        for (const Part& part : partsOf(span)) {
            // Only what can be wrong is looked at: an id that is the rowid
            // is a whole number, and the times are summed where a tally
            // will be compared with them.
            SqlStatement smallest(c, "SELECT COUNT(*), MIN(id), MIN(CASE WHEN appstate_index IN (SELECT id FROM "
                                     "main.APP_STATE) THEN appstate_index END), " +
                                         (idIsRowid_ ? std::string("0") :
                                                     "COUNT(CASE WHEN NOT " + whole("id") + " THEN 1 END)") +
                                         ", COUNT(CASE WHEN NOT " + whole("appstate_index") + " THEN 1 END), " +
                                         (order_ == Order::ByKey ? EventTally::sumsSql() : "0, 0") + " FROM " +
                                         eventRows(span, part) + ";");
            bindRows(smallest, span, part);
            if (smallest.step() != SQLITE_ROW)
                return false;
            // Ids are shifted by arithmetic, which would turn what is not a
            // whole number into some other number, or into none.
            if (smallest.int64(3) > 0 || smallest.int64(4) > 0) {
                why_.kind = smallest.int64(3) > 0 ? CaptureExport::Failure::EventIds
                                                  : CaptureExport::Failure::EventValues;
                return false;
            }
            span.found.add(smallest.int64(0), smallest.int64(5), smallest.int64(6));
            keepSmaller(smallestEvent_, smallest, 1);
            keepSmaller(smallestSettings_, smallest, 2);
        }
        if (span.found.events > 0)
            spans_.push_back(span);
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

    // Up to a piece's worth more rows of the tally's walk, when the pieces
    // follow a primary key: every row of the table, in one statement kept
    // from piece to piece on the source connection, in the copy's read.
    bool tally(sqlite3* c)
    {
        if (tallied_)
            return true;
        if (!tallyRows_) {
            tallyRows_ = std::make_unique<SqlStatement>(c, std::string("SELECT ") +
                                                               (ranged_ ? "timestamp BETWEEN ?3 AND ?4" : "1") +
                                                               ", " + EventTally::halvesSql() + " FROM main.EVENTS;");
            if (ranged_) {
                tallyRows_->bindInt64(3, from_);
                tallyRows_->bindInt64(4, to_);
            }
        }
        for (int64_t row = 0; row < kEventsPerPiece; ++row) {
            const int result = tallyRows_->step();
            if (result == SQLITE_DONE) {
                tallyRows_.reset();
                tallied_ = true;
                return true;
            }
            if (result != SQLITE_ROW) {
                why_ = failureOf(tallyRows_->error());
                return false;
            }
            if (tallyRows_->int64(0) != 0)
                inRange_.add(1, tallyRows_->int64(1), tallyRows_->int64(2));
        }
        return true;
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
        const std::string appColumns = CaptureSchema::columnList(CaptureSchema::Table::AppState);
        for (const Part& part : partsOf(span)) {
            const std::string rows = eventRows(span, part);
            SqlStatement settings(c, "INSERT INTO " + destination + ".APP_STATE(" + appColumns + ") SELECT " +
                                         appColumns +
                                         " FROM main.APP_STATE WHERE id IN (SELECT appstate_index FROM " + rows +
                                         ") AND id NOT IN (SELECT id FROM " + destination + ".APP_STATE);");
            bindRows(settings, span, part);
            SqlStatement events(c, "INSERT INTO " + destination +
                                       ".EVENTS(id, timestamp, event_type, appstate_index, data) SELECT id - ?7 + 1, "
                                       "timestamp, event_type, appstate_index - ?8 + 1, data FROM " +
                                       rows + ";");
            bindRows(events, span, part);
            bindShift(events, 7, smallestEvent_);
            bindShift(events, 8, smallestSettings_);
            if (!runToEnd(settings, CaptureExport::Failure::SettingsRows) ||
                !runToEnd(events, CaptureExport::Failure::EventValues))
                return false;
            written_ += sqlite3_changes64(c);
        }
        return true;
    }

    // Runs `statement`, a copy into the new file, to its end; a failure
    // says why from the statement itself: the other statements of the
    // piece, finalized after it, clear the connection's error. Rows that
    // the new file's columns refuse are the capture's fault, `refused`
    // (for events, what the refusal names).
    bool runToEnd(SqlStatement& statement, CaptureExport::Failure::Kind refused)
    {
        if (statement.run() == SQLITE_DONE)
            return true;
        why_ = failureOf(statement.error());
        const int code = statement.error().code;
        if ((code & 0xff) != SQLITE_CONSTRAINT && code != SQLITE_MISMATCH)
            return false;
        why_.kind = refused;
        if (refused != CaptureExport::Failure::EventValues)
            return false;
        if (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE ||
            code == SQLITE_CONSTRAINT_ROWID)
            why_.kind = CaptureExport::Failure::SharedEventIds;
        else if (code == SQLITE_MISMATCH)
            why_.kind = CaptureExport::Failure::EventIds;
        return false;
    }

    // The value of `column` is a whole number: an integer, or a real number
    // that is one.
    static std::string whole(const std::string& column)
    {
        return "(typeof(" + column + ") = 'integer' OR (typeof(" + column + ") = 'real' AND " + column +
               " = CAST(" + column + " AS INTEGER)))";
    }

    // With no such id, nothing is shifted: events that name no settings row
    // the capture holds keep naming what they named (the new file holds no
    // settings row either, and they replay as they did).
    static void bindShift(SqlStatement& statement, int index, const std::vector<int64_t>& smallest)
    {
        statement.bindInt64(index, smallest.empty() ? 1 : smallest[0]);
    }

    // The hardware rows the copied settings rows name; the new file is
    // complete and let go, once it holds the events of the range.
    bool finish(sqlite3* c)
    {
        if (sqlite3_get_autocommit(c))
            return false;
        EventTally found;
        for (const Span& span : spans_)
            found.add(span.found);
        if (written_ != found.events || (order_ == Order::ByKey && found != inRange_)) {
            why_.kind = CaptureExport::Failure::Incomplete;
            why_.eventsInRange = order_ == Order::ByKey ? inRange_.events : found.events;
            why_.eventsWritten = written_;
            return false;
        }
        const std::string destination = kDestination;
        const std::string hardwareColumns = CaptureSchema::columnList(CaptureSchema::Table::HardwareInfo);
        SqlStatement hardware(c, "INSERT INTO " + destination + ".HARDWARE_INFO(" + hardwareColumns + ") SELECT " +
                                     hardwareColumns +
                                     " FROM main.HARDWARE_INFO WHERE id IN (SELECT DISTINCT hardware_id FROM " +
                                     destination + ".APP_STATE);");
        if (!runToEnd(hardware, CaptureExport::Failure::SettingsRows))
            return false;
        hardware.finalize();
        if (!execute(c, "COMMIT;"))
            return false;
        // A detach that fails (a stop interrupts it) is made again as the
        // copy cleans up: the connection is left as it was found.
        if (!execute(c, "DETACH DATABASE " + destination + ";"))
            return false;
        attached_ = false;
        return true;
    }

    // The source connection as it was: no transaction, the file detached.
    // Runs whether or not the copy was stopped.
    void cleanUp()
    {
        if (!attached_)
            return;
        source_([this](sqlite3* c) {
            tallyRows_.reset();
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
    // The events' id is the table's rowid (as this program's files have it).
    bool idIsRowid_ = false;
    // The rowid's name by rowid or by time; the key's order by key.
    std::string rowid_ = "rowid";
    KeyOrder key_;
    // The survey: the newest rowid when the copy began, where the next
    // piece starts, and the pieces to copy.
    int64_t last_ = 0;
    Key next_{0, 0, {}};
    bool started_ = false;
    bool surveyed_ = false;
    std::vector<Span> spans_;
    // The smallest event id of the range, and the smallest id of a settings
    // row its events name; empty when there is none.
    std::vector<int64_t> smallestEvent_;
    std::vector<int64_t> smallestSettings_;
    // By key, the tally's walk while it goes on and the events of the
    // range it found; the events the copy wrote.
    std::unique_ptr<SqlStatement> tallyRows_;
    bool tallied_ = false;
    EventTally inRange_;
    int64_t written_ = 0;
};

// The rest of the renumbering, on the filled file's own connection, the
// interrupt reaching it; a failure says why in `why`.
bool renumber(sqlite3* connection, ReadInterrupt* interrupt, CaptureExport::Failure& why)
{
    const ReadInterrupt::Attachment attached(interrupt, connection);
    const bool ok = execute(connection, kRenumberSql) && execute(connection, "REINDEX;");
    if (!ok)
        why = failureOf(connection);
    return ok;
}

// Writes what the copy has put into the new file out to the disk as it
// goes, without waiting: the file never piles up as unwritten data that a
// sync (the copy's own, or one of the live database's) would then wait for
// at once. The file is synced when complete.
class WriteBack {
public:
    // The file, open (it stays the caller's).
    explicit WriteBack(int fd)
        : fd_(fd)
    {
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

CaptureExport::Failure CaptureExport::failureOfError(int error)
{
    return failureOf(error);
}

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
    SaveTemporary temporary;
    if (!temporary.create(destination)) {
        why = failureOf(errno);
        return false;
    }
    return copyRange(source, temporary, from, to, control, &why) && place(temporary, "", &why);
}

bool CaptureExport::copyRange(const Source& source, SaveTemporary& into, int64_t from, int64_t to,
                              const Control& control, Failure* failure)
{
    Failure ignored;
    Failure& why = failure ? *failure : ignored;
    why = Failure();
    CaptureFile::refuseFilesThatBlock();
    WriteBack writeBack(into.fd());
    sqlite3* connection = nullptr;
    bool ok = false;
    try {
        ok = sqlite3_open_v2(CaptureFile::uri(into.path(), false).c_str(), &connection,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
        // This connection to the new file keeps no journal and waits for no
        // disk either, as the copy's does: the file is synced once, whole.
        ok = ok && CaptureValidation::configureUntrusted(connection) &&
             execute(connection, "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF;" +
                                     CaptureSchema::createTablesSql() + CaptureSchema::infoInsertSql());
        if (!ok)
            why = failureOf(connection);
        ok = ok && SourceCopy(source, control, from, to, why).run(into.path(), [&writeBack] { writeBack.start(); });
        // A source that another program wrote meanwhile reads as a mix of
        // its old and new pages, on which the copy may also have failed
        // (two rows with one id) or written less than its range: either
        // way, that is why it is not saved. A stopped save stays stopped.
        if ((ok || why.kind != Failure::Stopped) && control.sourceChanged && control.sourceChanged()) {
            why = Failure();
            why.kind = Failure::Changed;
            ok = false;
        }
        if (ok && !renumber(connection, control.interrupt, why))
            ok = false;
    } catch (...) {
        // An exception that ends the copy (no memory for a piece) leaves no
        // file either; the caller hears of it.
        sqlite3_close_v2(connection);
        into.remove();
        throw;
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
    if (!ok)
        into.remove();
    return ok;
}

bool CaptureExport::place(SaveTemporary& copy, const std::string& name, Failure* failure)
{
    Failure ignored;
    Failure& why = failure ? *failure : ignored;
    if (!(name.empty() ? copy.moveIntoPlace() : copy.moveIntoPlace(name))) {
        why = failureOf(errno);
        copy.remove();
        return false;
    }
    why = Failure();
    return true;
}
