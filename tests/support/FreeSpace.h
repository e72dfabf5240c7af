#pragma once
// The room a disk has free, as this test program's calls see it. While a
// FreeSpace lives, statvfs says that the disk of any path has `bytes`
// free (counted in blocks of one byte), whatever the system says; the
// rest of its answer is the system's. A disk with little room left cannot
// be made in a test without mounting one: this gives the program the
// figure it decides on. The seam is the C library's statvfs, which this
// replaces in the test programs that link it (every call goes on to the C
// library's). One at a time.
#include <cstdint>

namespace testsupport {

class FreeSpace {
public:
    explicit FreeSpace(uint64_t bytes);
    ~FreeSpace();
    FreeSpace(const FreeSpace&) = delete;
    FreeSpace& operator=(const FreeSpace&) = delete;
};

} // namespace testsupport
