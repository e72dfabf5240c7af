#include "StoreFailure.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

StoreFailure StoreFailure::of(sqlite3* connection, int error)
{
    if (!connection)
        return ofError(ENOMEM);
    const int code = sqlite3_errcode(connection) & 0xff;
    // A write that found no space left is "full" to SQLite.
    if (code == SQLITE_FULL)
        return ofError(ENOSPC);
    // A file that could not be opened, read or written (over a quota, a
    // failing disk): the system's words.
    if (code == SQLITE_IOERR || code == SQLITE_CANTOPEN) {
        const int system = sqlite3_system_errno(connection);
        if (system != 0 || error != 0)
            return ofError(system != 0 ? system : error);
    }
    StoreFailure failure;
    failure.reason = sqlite3_errmsg(connection);
    return failure;
}

StoreFailure StoreFailure::ofError(int error)
{
    StoreFailure failure;
    failure.diskFull = error == ENOSPC || error == EDQUOT;
    failure.reason = std::strerror(error);
    return failure;
}
