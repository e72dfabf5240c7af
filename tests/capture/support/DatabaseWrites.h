#pragma once
// The writes SQLite makes into one database file itself (not its "-wal",
// "-shm" or journal), seen as the system gets them: while a DatabaseWrites
// lives, each of them first calls `seen` on the writing thread, which may
// hold that thread until the test lets it go; what it returns decides: 0
// lets the write be made, an errno (ENOSPC for a full disk) fails it. In
// WAL mode only a checkpoint writes into the database file, so this holds
// or fails a checkpoint as a slow or full disk does. The file is the one at
// `path` when this is made, whatever its name later. It replaces the
// positioned write in SQLite's own table of system calls, as FailingWrites
// does; one of the two at a time.
#include <functional>
#include <string>

class DatabaseWrites {
public:
    using Seen = std::function<int()>;
    DatabaseWrites(const std::string& path, Seen seen);
    ~DatabaseWrites();
    DatabaseWrites(const DatabaseWrites&) = delete;
    DatabaseWrites& operator=(const DatabaseWrites&) = delete;
};
