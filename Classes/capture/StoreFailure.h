#pragma once

#include <string>

struct sqlite3;

// Why a capture database could not be created or written, in the words the
// user is told.
struct StoreFailure {
    // No space left on the disk (or over a quota).
    bool diskFull = false;
    // No path leads to the folder the database is made in (`reason` says
    // why): no room made, nor anything removed, helps there.
    bool folderUnreachable = false;
    // The system's words for a file it could not open, write or read;
    // otherwise SQLite's own.
    std::string reason;

    // The failure of the last call on `connection` (none: out of memory).
    // `error` is errno as that call left it: SQLite keeps the system's
    // error of a file it could not open, but not always of one it could not
    // write.
    static StoreFailure of(sqlite3* connection, int error = 0);
    // A system call's failure.
    static StoreFailure ofError(int error);
};
