#pragma once

#include <sqlite3.h>

// One of the system calls in the unix VFS's table, which every connection
// of the process and every VFS copied from it call through.
class SqliteSystemCall {
public:
    // Puts `replacement` in place of the call `name`, keeping SQLite's own
    // in `original`; a call this SQLite does not have is left alone.
    template <typename Call>
    static void replace(sqlite3_vfs* vfs, const char* name, Call& original, Call replacement)
    {
        original = reinterpret_cast<Call>(vfs->xGetSystemCall(vfs, name));
        if (original)
            vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(replacement));
    }
};
