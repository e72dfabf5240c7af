#include "WritesWithin.h"

#include "CaptureFile.h"
#include "DataSpans.h"
#include "SqliteSystemCall.h"
#include "WatchedWrites.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The room the files written on a thread may take: each file, told by its
// device and inode, at the bytes of data it was last seen with or given.
// Kept without allocating: it is looked at from inside SQLite's calls,
// which no exception may cross.
struct WritesWithin::Budget {
    struct File {
        dev_t device;
        ino_t inode;
        uint64_t held;
    };
    // A copy writes the copy of the capture, the copy of what lies beside
    // it, and the journal a change of journal mode writes: a write to a
    // file past these many is refused as one past the room.
    static constexpr size_t kMostFiles = 8;
    uint64_t bytes = 0;
    bool exceeded = false;
    std::array<File, kMostFiles> files{};
    size_t fileCount = 0;
};

namespace {

// SQLite's own calls that make a file larger, replaced by the ones below.
// Each is called from inside SQLite, whose C frames no exception may cross
// (it would leave the connection's mutex held and its state half changed):
// none throws or allocates, and each fails its call with an errno that
// SQLite understands.
using WriteCall = ssize_t (*)(int, const void*, size_t);
WriteCall sqliteWrite = nullptr;
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
PwriteCall sqlitePwrite = nullptr;
PwriteCall sqlitePwrite64 = nullptr;
using TruncateCall = int (*)(int, off_t);
TruncateCall sqliteTruncate = nullptr;
using AllocateCall = int (*)(int, off_t, off_t);
AllocateCall sqliteAllocate = nullptr;

// The WritesWithin alive on this thread, null when none.
thread_local WritesWithin::Budget* writeBudget = nullptr;

// The entry of the regular file open as `fd` in the budget of this thread,
// made at the bytes of data it holds when first seen; null when there is
// no budget, the file is no regular file (it takes no room), or cannot be
// looked at (its call fails by itself). `full` is set when the budget
// holds as many files as it may and this one is not among them; `size` is
// the file's size.
WritesWithin::Budget::File* budgetEntry(int fd, bool& full, uint64_t& size) noexcept
{
    full = false;
    WritesWithin::Budget* budget = writeBudget;
    struct stat info {};
    if (!budget || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    for (size_t i = 0; i < budget->fileCount; ++i)
        if (budget->files[i].device == info.st_dev && budget->files[i].inode == info.st_ino)
            return &budget->files[i];
    if (budget->fileCount == budget->files.size()) {
        full = true;
        return nullptr;
    }
    budget->files[budget->fileCount] = {info.st_dev, info.st_ino, DataSpans::bytes(fd, 0, size)};
    return &budget->files[budget->fileCount++];
}

// Refuses a call of this thread's budget: EFBIG, as on a file of that size
// limit.
bool refuse(WritesWithin::Budget* budget) noexcept
{
    budget->exceeded = true;
    errno = EFBIG;
    return false;
}

uint64_t offsetOf(off_t at)
{
    return at > 0 ? static_cast<uint64_t>(at) : 0;
}

ssize_t writeWithin(int fd, const void* data, size_t bytes) noexcept
{
    if (writeBudget) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= 0 && !WritesWithin::mayPut(fd, offsetOf(at), bytes))
            return -1;
    }
    if (!WatchedWrites::begin())
        return -1;
    const ssize_t written = sqliteWrite(fd, data, bytes);
    WatchedWrites::end();
    return written;
}

template <PwriteCall* original>
ssize_t pwriteWithin(int fd, const void* data, size_t bytes, off_t at) noexcept
{
    if (writeBudget && !WritesWithin::mayPut(fd, offsetOf(at), bytes))
        return -1;
    if (!WatchedWrites::begin())
        return -1;
    const ssize_t written = (*original)(fd, data, bytes, at);
    WatchedWrites::end();
    return written;
}

// A truncation takes no room (a file made longer ends in a hole); one that
// cuts a file short frees what lay past its new end.
int truncateWithin(int fd, off_t size) noexcept
{
    bool full = false;
    uint64_t before = 0;
    WritesWithin::Budget::File* self = writeBudget ? budgetEntry(fd, full, before) : nullptr;
    const int result = sqliteTruncate(fd, size);
    if (result == 0 && self)
        self->held = std::min(self->held, offsetOf(size));
    return result;
}

int allocateWithin(int fd, off_t at, off_t bytes) noexcept
{
    if (writeBudget && !WritesWithin::mayPut(fd, offsetOf(at), offsetOf(bytes)))
        return EFBIG; // posix_fallocate's way: the error is returned
    return sqliteAllocate(fd, at, bytes);
}

} // namespace

bool WritesWithin::mayPut(int fd, uint64_t at, uint64_t bytes) noexcept
{
    Budget* budget = writeBudget;
    bool full = false;
    uint64_t size = 0;
    Budget::File* self = budgetEntry(fd, full, size);
    if (full)
        return refuse(budget);
    if (!self)
        return true;
    // Bytes put where the file holds data already take no more room; put
    // in a hole or past its end (where nothing is data yet), they take as
    // much as they are.
    const bool overData = bytes > 0 && at < size && DataSpans::bytes(fd, at, at + bytes) == bytes;
    const uint64_t growth = overData ? 0 : bytes;
    uint64_t others = 0;
    for (size_t i = 0; i < budget->fileCount; ++i)
        if (&budget->files[i] != self)
            others += budget->files[i].held;
    const uint64_t wanted = self->held + growth;
    if (others > budget->bytes || wanted > budget->bytes - others)
        return refuse(budget);
    self->held = wanted;
    return true;
}

void WritesWithin::replaceCalls(sqlite3_vfs* vfs)
{
    // The unix VFS's table holds these, the allocation only where the
    // system has one; each goes through unchanged but under a
    // WritesWithin, and the writes watched by a WatchedWrites.
    SqliteSystemCall::replace<WriteCall>(vfs, "write", sqliteWrite, &writeWithin);
    SqliteSystemCall::replace<PwriteCall>(vfs, "pwrite", sqlitePwrite, &pwriteWithin<&sqlitePwrite>);
    SqliteSystemCall::replace<PwriteCall>(vfs, "pwrite64", sqlitePwrite64, &pwriteWithin<&sqlitePwrite64>);
    SqliteSystemCall::replace<TruncateCall>(vfs, "ftruncate", sqliteTruncate, &truncateWithin);
    SqliteSystemCall::replace<AllocateCall>(vfs, "fallocate", sqliteAllocate, &allocateWithin);
}

WritesWithin::WritesWithin(uint64_t bytes)
    : budget_(std::make_unique<Budget>())
    , outer_(writeBudget)
{
    CaptureFile::refuseFilesThatBlock();
    budget_->bytes = bytes;
    writeBudget = budget_.get();
}

WritesWithin::~WritesWithin()
{
    writeBudget = outer_;
}

bool WritesWithin::exceeded() const
{
    return budget_->exceeded;
}
