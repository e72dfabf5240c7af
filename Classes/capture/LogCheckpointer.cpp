#include "LogCheckpointer.h"

#include <sqlite3.h>

#include <system_error>

LogCheckpointer::~LogCheckpointer()
{
    stop();
}

bool LogCheckpointer::start(sqlite3* writer, sqlite3* connection)
{
    if (!writer || !connection || thread_.joinable()) {
        sqlite3_close_v2(connection);
        return false;
    }
    // Its checkpoints sync nothing, as nothing of the database is synced
    // (HistoryRecorder): a checkpoint that waited for a slow disk would
    // have the writer's commits land in it, and every one after it, and
    // the log would never start over.
    sqlite3_exec(connection, "PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    stopping_ = false;
    nudged_ = false;
    done_ = false;
    watch_.cutOff = 0;
    writer_ = writer;
    connection_ = connection;
    try {
        thread_ = std::thread(&LogCheckpointer::run, this);
    } catch (const std::system_error&) {
        sqlite3_close_v2(connection_);
        connection_ = nullptr;
        writer_ = nullptr;
        return false;
    }
    // Takes the place of the automatic checkpoint (wal_autocheckpoint):
    // one hook per connection.
    sqlite3_wal_hook(writer_, &LogCheckpointer::logWritten, this);
    return true;
}

void LogCheckpointer::stop()
{
    stopBy(std::chrono::steady_clock::time_point::max());
}

bool LogCheckpointer::stopBy(std::chrono::steady_clock::time_point until)
{
    if (!thread_.joinable())
        return true;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stopping_ = true;
        wake_.notify_one();
        // A checkpoint under way ends at its next page.
        sqlite3_interrupt(connection_);
        const auto done = [this] { return done_; };
        if (until == std::chrono::steady_clock::time_point::max()) {
            ended_.wait(lock, done);
        } else if (!WatchedWrites::awaitEndBy(ended_, lock, until, watch_, done)) {
            thread_.detach();
            return false;
        }
    }
    thread_.join();
    sqlite3_close_v2(connection_);
    connection_ = nullptr;
    // The writer's hook no longer points here.
    sqlite3_wal_autocheckpoint(writer_, kCheckpointPages);
    writer_ = nullptr;
    return true;
}

int LogCheckpointer::logWritten(void* self, sqlite3*, const char*, int pages) noexcept
{
    if (pages < kCheckpointPages)
        return SQLITE_OK;
    auto* checkpointer = static_cast<LogCheckpointer*>(self);
    // Called from inside the writer's commit: nothing may be thrown across
    // SQLite. A nudge that cannot be given is given at the next commit.
    try {
        std::lock_guard<std::mutex> lock(checkpointer->mutex_);
        checkpointer->nudged_ = true;
    } catch (const std::system_error&) {
        return SQLITE_OK;
    }
    checkpointer->wake_.notify_one();
    return SQLITE_OK;
}

void LogCheckpointer::run()
{
    // Past the close's cut-off its writes fail, as the writer's do.
    const WatchedWrites watched(watch_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return nudged_ || stopping_; });
        if (stopping_) {
            done_ = true;
            ended_.notify_all();
            return;
        }
        nudged_ = false;
        running_ = true;
        lock.unlock();
        // A checkpoint that fails (a full disk) is made again at the next
        // nudge: the writer's next commit, once it can write again. One
        // that a stop meets is interrupted (stopBy).
        sqlite3_wal_checkpoint_v2(connection_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
        running_ = false;
        ended_.notify_all();
    }
}

void LogCheckpointer::awaitCheckpoint(std::chrono::milliseconds most)
{
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait_for(lock, most, [this] { return !running_; });
}
