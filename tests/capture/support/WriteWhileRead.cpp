/*
 * Runs a callback once, on the reading thread, just before a chosen read of one file through
 * SQLite's unix VFS. The constructor stats the path for its device and inode and stores the
 * callback and the count. It then swaps the pread and pread64 table entries for `countedRead`,
 * which counts reads of that file in `countRead` and then hands the read to the saved entry. The
 * destructor puts the entries back and clears the callback.
 */
#include "WriteWhileRead.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

constexpr const char* kReadCalls[] = {"pread", "pread64"};

using Pread = ssize_t (*)(int, void*, size_t, off_t);
Pread saved[2] = {};

dev_t device = 0;
ino_t inode = 0;
std::atomic<int> left{0};
std::atomic<bool> ran{false};
std::function<void()> pending;
// The write runs on this thread now: its own reads pass through.
thread_local bool writing = false;

void countRead(int fd)
{
    struct stat info {};
    if (writing || ran.load() || fstat(fd, &info) != 0 || info.st_dev != device || info.st_ino != inode)
        return;
    // With `reads` 2, `left` starts at 3: the first two reads bring it to 2 and 1, and the third
    // finds 1, so the callback runs before that third read.
    if (left.fetch_sub(1) != 1 || ran.exchange(true))
        return;
    writing = true;
    pending();
    writing = false;
}

// Called from inside SQLite, which no exception may cross: a write that
// throws fails the read it was to land beside.
template <int I>
ssize_t countedRead(int fd, void* buffer, size_t size, off_t offset) noexcept
{
    try {
        countRead(fd);
    } catch (...) {
        writing = false;
        errno = ENOMEM;
        return -1;
    }
    return saved[I](fd, buffer, size, offset);
}

sqlite3_syscall_ptr replacement(int i)
{
    return i == 0 ? reinterpret_cast<sqlite3_syscall_ptr>(&countedRead<0>)
                  : reinterpret_cast<sqlite3_syscall_ptr>(&countedRead<1>);
}

} // namespace

WriteWhileRead::WriteWhileRead(const std::string& path, int reads, std::function<void()> write)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    device = info.st_dev;
    inode = info.st_ino;
    pending = std::move(write);
    ran = false;
    left = reads + 1;
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    for (int i = 0; i < 2; ++i) {
        saved[i] = reinterpret_cast<Pread>(vfs->xGetSystemCall(vfs, kReadCalls[i]));
        if (saved[i])
            vfs->xSetSystemCall(vfs, kReadCalls[i], replacement(i));
    }
}

WriteWhileRead::~WriteWhileRead()
{
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    for (int i = 0; i < 2; ++i)
        if (saved[i])
            vfs->xSetSystemCall(vfs, kReadCalls[i], reinterpret_cast<sqlite3_syscall_ptr>(saved[i]));
    ran = true;
    pending = nullptr;
}

bool WriteWhileRead::written() const
{
    return ran.load() && left.load() <= 0;
}
