#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>

// While one lives, the files that SQLite and CaptureFile::copyFile write on
// this thread hold at most `bytes` of data in all: a write or an
// allocation that would take them further fails with EFBIG, as on a file
// of that size limit, whatever SQLite was asked to do or was told by a
// file it read. Each file counts once (by its device and inode) at the
// data it holds when first written (DataSpans::bytes), and grows by what
// is put in its holes or past its end, not by what is put over its data; a
// truncation takes no room (a file made longer ends in a hole) and one
// that cuts a file short frees what lay past its end; a file removed
// meanwhile counts at what it held: the room those files take on the disk
// never grows past `bytes`. At most a few files are written (the copy and
// the files beside it): a write to more fails the same way. exceeded()
// tells whether a write was refused.
class WritesWithin {
public:
    explicit WritesWithin(uint64_t bytes);
    ~WritesWithin();
    WritesWithin(const WritesWithin&) = delete;
    WritesWithin& operator=(const WritesWithin&) = delete;
    bool exceeded() const;

    // Whether `bytes` may be put into the regular file open as `fd` over
    // [at, at + bytes) under the WritesWithin alive on this thread (always,
    // where none lives); noted when they may, errno EFBIG when not.
    // Allocates nothing: SQLite's replaced calls use it.
    static bool mayPut(int fd, uint64_t at, uint64_t bytes) noexcept;
    // Puts in place, in SQLite's table of system calls, the calls that
    // keep a WritesWithin: every call of the unix VFS that makes a file
    // larger. Called once, by CaptureFile::refuseFilesThatBlock.
    static void replaceCalls(sqlite3_vfs* vfs);

    // What the writes are counted against, on this thread.
    struct Budget;

private:
    std::unique_ptr<Budget> budget_;
    Budget* outer_ = nullptr;
};
