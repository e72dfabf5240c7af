#pragma once

#include <string>

struct sqlite3;

// Why a capture database could not be created or written, in the words the
// user is told.
struct StoreFailure {
    // No space left on the disk (or over a quota).
    bool diskFull = false;
    // The system's words for a file it could not open, write or read;
    // otherwise SQLite's own.
    std::string reason;

    // The failure of the last call on `connection` (none: out of memory).
    static StoreFailure of(sqlite3* connection);
    // A system call's failure.
    static StoreFailure ofError(int error);
};
