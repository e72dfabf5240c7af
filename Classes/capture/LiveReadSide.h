#pragma once

#include <functional>
#include <mutex>
#include <string>

struct sqlite3;

// The live capture database's connections beside its writer: the one its
// reads go through (the data step's, every 100 ms), so that a read never
// waits for a commit that a slow disk holds up, and the one saves read
// through, on which a save holds a snapshot of the database as it was at
// its click (SavePoint) while the recording goes on.
//
// Both are opened by the database's path right after the writer made it,
// and read once at once: SQLite opens a database's log and its index on
// the first read, by their names, which are gone once the folder has been
// renamed, moved or deleted while the recording goes on; from then on it
// never looks a name up again. Neither checkpoints the log as it closes
// (no connection of the live database does: the next start makes it
// afresh), so that no close waits for the disk.
//
// The reads' connection is used as HistoryRecorder's reads are (serialised
// by HistoryStore); the saves' connection by one caller at a time, under
// this object's own lock, which is held for a piece of a save at most.
class LiveReadSide {
public:
    LiveReadSide() = default;
    ~LiveReadSide();
    LiveReadSide(const LiveReadSide&) = delete;
    LiveReadSide& operator=(const LiveReadSide&) = delete;

    // Opens both beside the writer's on the database at `path`. Either may
    // fail alone: the reads then go through the writer's connection, and
    // the saves fail.
    void open(const std::string& path);
    // Ends a snapshot still held and closes both.
    void close();

    // The reads' connection; null when it could not be opened.
    sqlite3* reads() const { return reads_; }
    // The saves' connection; null when it could not be opened. Used by
    // one caller at a time (a save without a snapshot: see runOnSaves).
    sqlite3* saves() const { return saves_; }

    // Begins a read transaction on the saves' connection and reads the
    // database once, which fixes what it sees: the database as its last
    // commit left it, whatever is committed afterwards, until
    // letGoSnapshot. False, holding nothing, when there is no connection
    // for saves, a snapshot is held already (another save's), or SQLite
    // refuses; `failure` then says why. Any thread: the writer's, as a
    // save's point is reached.
    bool holdSnapshot(std::string& failure);
    // Ends the snapshot, if one is still held (a save's copy ends it as it
    // commits). Any thread.
    void letGoSnapshot();
    // Runs `piece` on the saves' connection under this object's lock:
    // false, running nothing, when there is none.
    bool runOnSaves(const std::function<bool(sqlite3*)>& piece);

    // A connection beside the writer's on the database at `path` (the
    // checkpoints' own, or the two above), read once at once, checking no
    // log in at its close; read-only when asked (for the database: a
    // read-only connection can still write a file attached to it). Null
    // when it cannot be opened.
    static sqlite3* openBeside(const std::string& path, bool readOnly);

private:
    sqlite3* reads_ = nullptr;
    sqlite3* saves_ = nullptr;
    std::mutex savesMutex_;
    // A snapshot is held on the saves' connection (holdSnapshot).
    bool holding_ = false;
};
