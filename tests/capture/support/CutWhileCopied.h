#pragma once
// A capture that another program cuts short while this process copies it,
// on a file system that may tell no holes: for the time one lives, each
// copy this process begins of the file at `path` (copy_file_range, the
// system's copy between two files, from the file's start) finds it
// `slice` bytes shorter first, as another program that keeps cutting it
// would leave it; and where `holesTold` is false, lseek's SEEK_DATA and
// SEEK_HOLE fail on the file with EINVAL, as on a file system that has
// neither, which then counts all of a file as data. The seam is the C library's copy_file_range and lseek, which this
// replaces in the test programs that link it (every call goes on to the C
// library's). One at a time.
#include <cstdint>
#include <string>

class CutWhileCopied {
public:
    CutWhileCopied(const std::string& path, uint64_t slice, bool holesTold);
    ~CutWhileCopied();
    CutWhileCopied(const CutWhileCopied&) = delete;
    CutWhileCopied& operator=(const CutWhileCopied&) = delete;

    // How many times the file has been cut.
    int cuts() const;
    // How many copies from the file met its end, giving nothing.
    int emptyCopies() const;
};
