#include "StoreFailure.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

StoreFailure StoreFailure::of(sqlite3* connection)
{
    if (!connection)
        return ofError(ENOMEM);
    const int code = sqlite3_errcode(connection) & 0xff;
    // A write that found no space left is "full" to SQLite, which keeps
    // no system error for it.
    if (code == SQLITE_FULL)
        return ofError(ENOSPC);
    // The system's error is kept for a file it could not open, read or
    // write (over a quota, for one).
    const int system = code == SQLITE_IOERR || code == SQLITE_CANTOPEN ? sqlite3_system_errno(connection) : 0;
    if (system != 0)
        return ofError(system);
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
