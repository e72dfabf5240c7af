/*
 * Wraps one prepared statement with a sticky status: first the preparation's result, then the
 * first bind that fails. error_ keeps the connection's account of a failure as it stood when the
 * failure happened. run, runOnce, runAndReset and forEachRow check ok() first, so a failed
 * preparation or bind runs nothing and returns its code. reset goes back to the preparation's
 * status for reuse, and the column readers are meaningful only after step returns SQLITE_ROW.
 */
#include "SqlStatement.h"

#include <sqlite3.h>

SqlStatement::SqlStatement(sqlite3* connection, const std::string& sql)
{
    // The length passed counts the terminating NUL. A null connection gives SQLITE_MISUSE without
    // calling SQLite.
    status_ = connection ? sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size() + 1), &statement_,
                                              nullptr)
                         : SQLITE_MISUSE;
    // SQLite reports success with no statement for text that holds only whitespace or comments.
    if (status_ == SQLITE_OK && !statement_)
        status_ = SQLITE_MISUSE; // empty text: nothing to run
    else if (status_ != SQLITE_OK && connection)
        noteError(connection, status_);
    // Kept so that reset returns to it: a statement that failed to prepare stays failed after any
    // reset.
    prepareStatus_ = status_;
}

SqlStatement::~SqlStatement()
{
    finalize();
}

bool SqlStatement::ok() const
{
    return status_ == SQLITE_OK;
}

int SqlStatement::takeFullScanSteps()
{
    return statement_ ? sqlite3_stmt_status(statement_, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1) : 0;
}

void SqlStatement::noteBind(int result)
{
    // Only the first failing bind counts; later failures overwrite neither the status nor the
    // error.
    if (status_ == SQLITE_OK && result != SQLITE_OK) {
        status_ = result;
        noteError(sqlite3_db_handle(statement_), result);
    }
}

void SqlStatement::noteError(sqlite3* connection, int result)
{
    // The connection's extended code of this failure tells which of its
    // kinds it is (a NOT NULL from a UNIQUE constraint).
    const int extended = sqlite3_extended_errcode(connection);
    // The extended code is used only if its low byte matches this result. For example,
    // SQLITE_CONSTRAINT (19) against SQLITE_CONSTRAINT_UNIQUE (2067, low byte 19) keeps 2067; an
    // extended code left over from something else falls back to the plain result.
    error_.code = (extended & 0xff) == (result & 0xff) ? extended : result;
    error_.systemErrno = sqlite3_system_errno(connection);
    error_.message = sqlite3_errmsg(connection);
}

void SqlStatement::bindInt64(int index, int64_t value)
{
    if (statement_)
        noteBind(sqlite3_bind_int64(statement_, index, value));
}

void SqlStatement::bindDouble(int index, double value)
{
    if (statement_)
        noteBind(sqlite3_bind_double(statement_, index, value));
}

void SqlStatement::bindNull(int index)
{
    if (statement_)
        noteBind(sqlite3_bind_null(statement_, index));
}

void SqlStatement::bindText(int index, const std::string& text)
{
    if (statement_)
        noteBind(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SqlStatement::bindBlob(int index, const uint8_t* data, size_t length)
{
    if (!statement_)
        return;
    // An empty or null range is bound as NULL, so it reads back as NULL, and blob() returns an
    // empty vector for it.
    if (!data || length == 0)
        noteBind(sqlite3_bind_null(statement_, index));
    else
        noteBind(sqlite3_bind_blob64(statement_, index, data, length, SQLITE_TRANSIENT));
}

void SqlStatement::bindValue(int index, const sqlite3_value* value)
{
    if (statement_)
        noteBind(sqlite3_bind_value(statement_, index, value));
}

int SqlStatement::step()
{
    if (!statement_)
        return SQLITE_MISUSE;
    const int result = sqlite3_step(statement_);
    // SQLITE_ROW and SQLITE_DONE are normal ends. Other codes are recorded in error_, but status_
    // is not changed.
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        noteError(sqlite3_db_handle(statement_), result);
    return result;
}

int SqlStatement::finalize()
{
    if (!statement_)
        return SQLITE_OK;
    const int result = sqlite3_finalize(statement_);
    // Cleared so that the destructor or a second finalize does nothing; a later step then returns
    // SQLITE_MISUSE.
    statement_ = nullptr;
    return result;
}

int SqlStatement::run()
{
    if (!ok())
        return status_;
    int result;
    while ((result = step()) == SQLITE_ROW) {
    }
    return result;
}

int SqlStatement::runOnce()
{
    const int result = ok() ? step() : status_;
    const int finalized = finalize();
    // The statement is finalized whatever happened. SQLITE_DONE gives finalize's own code; any
    // other result, SQLITE_ROW included, is returned as it is.
    return result == SQLITE_DONE ? finalized : result;
}

int SqlStatement::runAndReset()
{
    const int result = ok() ? step() : status_;
    reset();
    // The statement is reset even after a failure, so a kept statement is ready for the next use;
    // a SQLITE_ROW result comes back unchanged.
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

void SqlStatement::reset()
{
    if (!statement_)
        return;
    // sqlite3_reset repeats the last step's error, which step has already recorded, so its result
    // is not used.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    status_ = prepareStatus_;
    error_ = Error();
}

// Ties the header's private SQLITE_ROW_CODE and SQLITE_DONE_CODE to sqlite3.h.
static_assert(SQLITE_ROW == 100 && SQLITE_DONE == 101, "result codes");

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int64_t SqlStatement::int64(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

double SqlStatement::real(int column) const
{
    return sqlite3_column_double(statement_, column);
}

std::string SqlStatement::text(int column) const
{
    const unsigned char* chars = sqlite3_column_text(statement_, column);
    const int length = sqlite3_column_bytes(statement_, column);
    // The length is taken after the text, so it counts the UTF-8 bytes. A NULL column and empty
    // text both give an empty string.
    if (!chars || length <= 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(chars), static_cast<size_t>(length));
}

std::vector<uint8_t> SqlStatement::blob(int column) const
{
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
    const int length = sqlite3_column_bytes(statement_, column);
    if (!bytes || length <= 0)
        return {};
    return std::vector<uint8_t>(bytes, bytes + length);
}

sqlite3_value* SqlStatement::value(int column) const
{
    // The value is SQLite's own and lasts only until the next step, reset or finalize.
    return sqlite3_column_value(statement_, column);
}
