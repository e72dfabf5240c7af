#include "LiveReadSide.h"

#include "CaptureFile.h"

#include <sqlite3.h>

namespace {

// The longest a read of these connections waits for a lock that another
// connection holds: our own hold one only for a moment (the log's index
// rebuilt after a read found it half written), and a read must not hold
// up the data step, or the writer taking a save's snapshot, for long
// should one of them hang.
constexpr int kLockWaitMs = 1000;

// The first read, which opens the log and its index and, in a transaction,
// fixes its snapshot.
constexpr const char* kFirstRead = "SELECT count(*) FROM main.sqlite_master;";

} // namespace

LiveReadSide::~LiveReadSide()
{
    close();
}

sqlite3* LiveReadSide::openBeside(const std::string& path, bool readOnly)
{
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(CaptureFile::uri(path, readOnly).c_str(), &connection,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
        sqlite3_exec(connection, kFirstRead, nullptr, nullptr, nullptr) == SQLITE_OK) {
        sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        // Its close folds nothing in: the database is made afresh at the
        // next start, and a close must not wait for the disk.
        sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        return connection;
    }
    sqlite3_close(connection);
    return nullptr;
}

void LiveReadSide::open(const std::string& path)
{
    close();
    reads_ = openBeside(path, true);
    if (reads_)
        sqlite3_busy_timeout(reads_, kLockWaitMs);
    // Read-only for the database, writable for the new file a save
    // attaches to it.
    saves_ = openBeside(path, true);
    if (saves_)
        sqlite3_busy_timeout(saves_, kLockWaitMs);
}

void LiveReadSide::close()
{
    letGoSnapshot();
    std::lock_guard<std::mutex> lock(savesMutex_);
    for (sqlite3** connection : {&reads_, &saves_}) {
        if (*connection)
            sqlite3_close_v2(*connection);
        *connection = nullptr;
    }
}

bool LiveReadSide::holdSnapshot(std::string& failure)
{
    std::lock_guard<std::mutex> lock(savesMutex_);
    if (!saves_) {
        failure = "the live capture database has no connection for saves";
        return false;
    }
    if (holding_ || !sqlite3_get_autocommit(saves_)) {
        failure = "another save is reading the live capture database";
        return false;
    }
    if (sqlite3_exec(saves_, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(saves_, kFirstRead, nullptr, nullptr, nullptr) == SQLITE_OK) {
        holding_ = true;
        return true;
    }
    failure = sqlite3_errmsg(saves_);
    if (!sqlite3_get_autocommit(saves_))
        sqlite3_exec(saves_, "ROLLBACK;", nullptr, nullptr, nullptr);
    return false;
}

void LiveReadSide::letGoSnapshot()
{
    std::lock_guard<std::mutex> lock(savesMutex_);
    if (!holding_)
        return;
    holding_ = false;
    // A copy that ended committed or rolled the transaction back already.
    if (saves_ && !sqlite3_get_autocommit(saves_))
        sqlite3_exec(saves_, "ROLLBACK;", nullptr, nullptr, nullptr);
}

bool LiveReadSide::runOnSaves(const std::function<bool(sqlite3*)>& piece)
{
    std::lock_guard<std::mutex> lock(savesMutex_);
    return saves_ && piece(saves_);
}
