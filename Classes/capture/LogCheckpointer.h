#pragma once

#include "WatchedWrites.h"

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

// The checkpoints of the live capture database, on a thread and a
// connection of their own. SQLite's automatic checkpoint runs inside the
// commit that fills the log, so the recorder, and every reader waiting for
// the store's lock behind it, waited for the checkpoint's writes. Here the
// writer's commits only nudge this thread once the log holds a
// checkpoint's worth of pages, and it folds the log into the database with
// a PASSIVE checkpoint, which SQLite runs beside readers and a writer: it
// never takes the writer's lock, never waits for a reader, and backfills
// what no reader's snapshot still needs. Once the whole log is in the
// database, the writer's next commit starts the log over. The checkpoints
// make no sync (the database is made afresh at every start), so they copy
// at the page cache's pace: the pages of the commits made during one take
// a fraction of a millisecond to fold in, less than an accessory leaves
// between two commits, and the next checkpoint catches up. (Commits made
// back to back with no pause, as a burst of queued packets makes them,
// would land in every checkpoint: the log then grows until the burst ends.
// So the writer, which writes what waits in batches, lets a checkpoint
// under way finish before its next batch, for a moment at most:
// awaitCheckpoint.)
//
// The log then holds at most about a checkpoint's pages and those of the
// commits made while one runs. A save reads the live database in one read
// transaction, whose snapshot no checkpoint may overwrite: what is
// recorded while it runs stays in the log (each commit writes a few
// pages), which the first checkpoint after it folds in; the writer then
// starts the log over and cuts its file back to twice a checkpoint's worth
// (journal_size_limit). Closing folds in nothing: the database is made
// afresh at the next start, and a close waits for no disk. The close's
// cut-off (cutOffWritesAt) makes a checkpoint under way fail at its next
// write, as the writer's commits do.
//
// The writer's hook runs under the store's lock and takes only this
// object's own small mutex, under which nothing else is taken; the
// connection is the thread's alone while it runs.
class LogCheckpointer {
public:
    // The number of pages in the log that calls for a checkpoint
    // (SQLite's own default for its automatic one).
    static constexpr int kCheckpointPages = 1000;

    LogCheckpointer() = default;
    ~LogCheckpointer();
    LogCheckpointer(const LogCheckpointer&) = delete;
    LogCheckpointer& operator=(const LogCheckpointer&) = delete;

    // Takes `connection` (opened on the database that `writer` writes in
    // WAL mode, its log and index already open: see HistoryRecorder) and
    // starts the thread; the writer's commits then nudge it instead of
    // checkpointing themselves. False, closing `connection` and leaving the
    // writer's automatic checkpoint in place, when no thread can be made.
    bool start(sqlite3* writer, sqlite3* connection);
    // Stops and joins the thread (a checkpoint under way is interrupted),
    // closes the connection, which folds nothing in, and gives the writer
    // back its automatic checkpoint. Before the writer closes. Does
    // nothing when not started.
    void stop();
    // stop() at the program's end: a thread that a stalled disk holds up
    // in a write past `until` is left to end on its own, with its
    // connection, and false is returned: this object must then outlive the
    // program. One in no write is awaited (WatchedWrites::awaitEndBy),
    // joined, and its connection closed.
    bool stopBy(std::chrono::steady_clock::time_point until);
    // The checkpoints' writes fail from the steady clock's `at`
    // (nanoseconds; WatchedWrites). Any thread.
    void cutOffWritesAt(int64_t at) { watch_.cutOff = at; }
    // Waits, up to `most`, for a checkpoint under way to end; at once when
    // none is. The writer, between two commits: the checkpoint then folds
    // in the whole log, which the next commit starts over.
    void awaitCheckpoint(std::chrono::milliseconds most);

private:
    // The writer's hook, after each commit, with the pages the log holds.
    static int logWritten(void* self, sqlite3* writer, const char* database, int pages) noexcept;
    void run();

    sqlite3* writer_ = nullptr;
    sqlite3* connection_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool nudged_ = false;
    bool stopping_ = false;
    // A checkpoint runs; its end is told on `ended_`.
    bool running_ = false;
    std::condition_variable ended_;
    // The thread has left its loop.
    bool done_ = false;
    // The checkpoints' writes: cut off at the close.
    WatchedWrites::Watch watch_;
};
