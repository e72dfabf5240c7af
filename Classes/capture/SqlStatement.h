#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// One prepared SQLite statement, finalized when the object goes. Binding
// failures are remembered so that a caller can check once before stepping.
// A statement kept for reuse is reset after each use (reset()), so it holds
// no read transaction and no bound values between uses.
class SqlStatement {
public:
    // A failure of the statement as SQLite told it when it happened:
    // its result code, its words, and the system's errno behind them.
    struct Error {
        int code = 0; // SQLITE_OK: nothing failed; the extended code where SQLite gives one
        int systemErrno = 0;
        std::string message;
    };

    SqlStatement(sqlite3* connection, const std::string& sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // SQLITE_OK when the statement was prepared and every bind succeeded;
    // otherwise the first failing code.
    int status() const { return status_; }
    bool ok() const;
    // The failure of the preparation, of a bind or of the last step, kept
    // from the moment it happened: the connection's own error is replaced
    // by whatever runs on it next (another statement finalized clears it).
    // Cleared by reset().
    const Error& error() const { return error_; }

    // Parameters are numbered from 1.
    void bindInt64(int index, int64_t value);
    void bindDouble(int index, double value);
    void bindNull(int index);
    void bindText(int index, const std::string& text);
    // The bytes are copied by SQLite; an empty range binds NULL.
    void bindBlob(int index, const uint8_t* data, size_t length);
    // A value as SQLite holds it, of whatever type (one read from a row,
    // bound again as it was stored).
    void bindValue(int index, const sqlite3_value* value);

    // sqlite3_step's result; SQLITE_MISUSE when the statement failed to prepare.
    int step();
    // Finalizes now and returns its result (the destructor then does nothing).
    int finalize();
    // Steps until done; SQLITE_DONE on success, else the failing code.
    int run();
    // Steps once and finalizes: the finalize result when the step was
    // done (SQLITE_OK), otherwise the step's code. For inserts.
    int runOnce();
    // Steps once, then resets for the next use: SQLITE_OK when the step
    // was done, otherwise the failing code. For kept inserts.
    int runAndReset();
    // Ends the current use: rewinds the statement and clears its bindings
    // and any binding failure. The statement stays prepared.
    void reset();
    // Steps through every row, calling `row` on each; true when the
    // statement ran to its end without an error.
    template <typename Row>
    bool forEachRow(Row row)
    {
        if (!ok())
            return false;
        int result;
        while ((result = step()) == SQLITE_ROW_CODE)
            row();
        return result == SQLITE_DONE_CODE;
    }

    // Rows that the statement's full-table scans have stepped over since
    // the previous call (SQLite's count, taken and cleared): what a query
    // without a usable index cost beyond the rows it returned.
    int takeFullScanSteps();

    bool isNull(int column) const;
    int64_t int64(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::vector<uint8_t> blob(int column) const;
    // The column's value as SQLite holds it, valid until the next step
    // (sqlite3_value_dup keeps it longer).
    sqlite3_value* value(int column) const;

private:
    // sqlite3.h's SQLITE_ROW and SQLITE_DONE, kept out of this header.
    static constexpr int SQLITE_ROW_CODE = 100;
    static constexpr int SQLITE_DONE_CODE = 101;

    void noteBind(int result);
    // Keeps the connection's account of the failure `result` that just happened.
    void noteError(sqlite3* connection, int result);

    sqlite3_stmt* statement_ = nullptr;
    int status_;
    int prepareStatus_;
    Error error_;
};
