/*
 * Swaps write, pwrite and pwrite64 in SQLite's unix system-call table for stubs that set errno to
 * the chosen error and return -1. The destructor puts the saved originals back. The error and the
 * saved calls are file-level globals, so only one instance can be active at a time.
 */
#include "FailingWrites.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>

#include <sys/types.h>

namespace {

constexpr const char* kWriteCalls[] = {"write", "pwrite", "pwrite64"};

std::atomic<int> failure{0};
sqlite3_syscall_ptr saved[3] = {};

ssize_t failingWrite(int, const void*, size_t) noexcept
{
    errno = failure;
    return -1;
}

ssize_t failingPwrite(int, const void*, size_t, off_t) noexcept
{
    errno = failure;
    return -1;
}

// Index 0 is plain write, which has three arguments; the other two are positioned writes with an
// offset.
sqlite3_syscall_ptr replacement(int i)
{
    return i == 0 ? reinterpret_cast<sqlite3_syscall_ptr>(&failingWrite)
                  : reinterpret_cast<sqlite3_syscall_ptr>(&failingPwrite);
}

} // namespace

FailingWrites::FailingWrites(int error)
{
    failure = error;
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    for (int i = 0; i < 3; ++i) {
        saved[i] = vfs->xGetSystemCall(vfs, kWriteCalls[i]);
        // A call the VFS does not know gives null and is left unreplaced, and the destructor skips
        // it as well.
        if (saved[i])
            vfs->xSetSystemCall(vfs, kWriteCalls[i], replacement(i));
    }
}

FailingWrites::~FailingWrites()
{
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    for (int i = 0; i < 3; ++i)
        if (saved[i])
            vfs->xSetSystemCall(vfs, kWriteCalls[i], saved[i]);
}
