/*
 * Each query opens its own read-only SQLite connection, waits up to 1 s on a busy database, and
 * closes it before returning. HeldWriteLock instead keeps one read-write connection open, holding
 * its write transaction until release() or destruction. waitForRows only repeats countRows, so it
 * shares the -1-on-failure rule.
 */
#include "ProgramDatabase.h"

#include <thread>

#include <sqlite3.h>

namespace programtest {

int countRows(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so that handle is closed too.
        sqlite3_close(db);
        return -1;
    }
    // The program may be writing at the same time.
    sqlite3_busy_timeout(db, 1000);
    sqlite3_stmt* statement = nullptr;
    // Stays -1 when the statement fails to prepare or yields no row.
    int count = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
    // A failed prepare leaves the statement null, and finalizing null does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

int waitForRows(const std::string& path, const std::string& sql, std::chrono::steady_clock::duration budget)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    int count = countRows(path, sql);
    // A count of 0 or -1 keeps polling. For example, a 2 s budget allows about 21 reads, 100 ms
    // apart. The last value is returned even if it is still 0 or -1.
    while (count <= 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        count = countRows(path, sql);
    }
    return count;
}

std::vector<int64_t> readIntegers(const std::string& path, const std::string& sql)
{
    std::vector<int64_t> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return values;
    }
    sqlite3_busy_timeout(db, 1000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            values.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

HeldWriteLock::HeldWriteLock(const std::string& path)
{
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return;
    // The program's own connections take the lock for a moment now and then.
    sqlite3_busy_timeout(db_, 1000);
    // BEGIN IMMEDIATE takes the write lock now rather than at a first write, and fails if the 1 s
    // busy wait runs out.
    held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK;
}

HeldWriteLock::~HeldWriteLock()
{
    release();
}

void HeldWriteLock::release()
{
    // The rollback ends the transaction and drops the lock before the connection closes.
    if (held_)
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    held_ = false;
    // Also runs when the lock was never taken, closing a handle left by a failed open or BEGIN. A
    // second call closes a null handle, which does nothing.
    sqlite3_close(db_);
    db_ = nullptr;
}

} // namespace programtest
