/*
 * Records the largest number of bytes on disk held by the regular files directly inside one
 * folder, sampled after each write, pwrite, pwrite64, ftruncate or fallocate that SQLite's unix
 * VFS makes. The constructor stores the folder and zeroes the peak. For each of those names the
 * VFS knows, it keeps the table's current entry in `saved` and installs a wrapper. Each wrapper
 * calls the kept entry, then `measure` walks the folder under `mutex` and raises `most`. The
 * destructor puts the kept entries back, and `peak` reads `most` at any time.
 */
#include "PeakRoom.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
using TruncateCall = int (*)(int, off_t);
using AllocateCall = int (*)(int, off_t, off_t);

// Order matters: each position is the index a wrapper passes to `original` and the case
// `replacement` returns for it.
constexpr const char* kCalls[] = {"write", "pwrite", "pwrite64", "ftruncate", "fallocate"};
constexpr int kCallCount = sizeof kCalls / sizeof kCalls[0];
sqlite3_syscall_ptr saved[kCallCount] = {};

std::mutex mutex;
std::string watched;
std::atomic<uint64_t> most{0};

// The blocks the files of the folder hold, in bytes.
void measureFolder()
{
    std::lock_guard<std::mutex> lock(mutex);
    DIR* folder = ::opendir(watched.c_str());
    if (!folder)
        return;
    uint64_t bytes = 0;
    for (dirent* entry = ::readdir(folder); entry; entry = ::readdir(folder)) {
        struct stat info {};
        // Using the directory's descriptor saves joining paths. With AT_SYMLINK_NOFOLLOW a link is
        // seen as itself, so S_ISREG drops it, along with '.', '..' and subfolders, which are not
        // entered. st_blocks counts 512-byte units: 8 blocks add 4096 bytes, and a sparse file
        // adds only what it holds.
        if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            bytes += static_cast<uint64_t>(info.st_blocks) * 512;
    }
    ::closedir(folder);
    most = std::max(most.load(), bytes);
}

// Called from inside SQLite's calls: it throws nothing, and leaves errno
// as the call set it.
void measure() noexcept
{
    // opendir, readdir and fstatat can overwrite errno, which SQLite reads when the wrapped call
    // failed.
    const int error = errno;
    try {
        measureFolder();
    } catch (const std::system_error&) {
        // The mutex could not be had: this call goes unmeasured.
    }
    errno = error;
}

template <typename Call>
Call original(int i)
{
    return reinterpret_cast<Call>(saved[i]);
}

ssize_t measuredWrite(int fd, const void* data, size_t bytes) noexcept
{
    const ssize_t result = original<WriteCall>(0)(fd, data, bytes);
    measure();
    return result;
}

template <int kCall>
ssize_t measuredPwrite(int fd, const void* data, size_t bytes, off_t at) noexcept
{
    const ssize_t result = original<PwriteCall>(kCall)(fd, data, bytes, at);
    measure();
    return result;
}

int measuredTruncate(int fd, off_t size) noexcept
{
    const int result = original<TruncateCall>(3)(fd, size);
    measure();
    return result;
}

int measuredAllocate(int fd, off_t at, off_t bytes) noexcept
{
    const int result = original<AllocateCall>(4)(fd, at, bytes);
    measure();
    return result;
}

sqlite3_syscall_ptr replacement(int i)
{
    switch (i) {
    case 0:
        return reinterpret_cast<sqlite3_syscall_ptr>(&measuredWrite);
    case 1:
        return reinterpret_cast<sqlite3_syscall_ptr>(&measuredPwrite<1>);
    case 2:
        return reinterpret_cast<sqlite3_syscall_ptr>(&measuredPwrite<2>);
    case 3:
        return reinterpret_cast<sqlite3_syscall_ptr>(&measuredTruncate);
    default:
        return reinterpret_cast<sqlite3_syscall_ptr>(&measuredAllocate);
    }
}

} // namespace

PeakRoom::PeakRoom(const std::string& folder)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        watched = folder;
    }
    most = 0;
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    for (int i = 0; i < kCallCount; ++i) {
        saved[i] = vfs->xGetSystemCall(vfs, kCalls[i]);
        if (saved[i])
            vfs->xSetSystemCall(vfs, kCalls[i], replacement(i));
    }
}

PeakRoom::~PeakRoom()
{
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    for (int i = 0; i < kCallCount; ++i)
        if (saved[i])
            vfs->xSetSystemCall(vfs, kCalls[i], saved[i]);
}

uint64_t PeakRoom::peak() const
{
    return most.load();
}
