#pragma once

#include <cstdint>
#include <string>

// The walk over the spans of a file that hold data. The rest of a file is
// holes (never written, or punched out), which read as zeros and take no
// room on the disk; where the file system tells no holes, all of the file
// is data. What a capture's open reads, digests and copies, and what the
// room of a copy counts, go by the data alone.
class DataSpans {
public:
    // The first span of the file open as `fd` that holds data, at or past
    // `at` and before `end`: [start, stop). False when no data lies there.
    // The descriptor's offset stays as it was (errno too). Allocates
    // nothing: SQLite's replaced calls use it.
    static bool next(int fd, uint64_t at, uint64_t end, uint64_t& start, uint64_t& stop) noexcept;
    // The bytes of data of the file open as `fd` in [from, to).
    static uint64_t bytes(int fd, uint64_t from, uint64_t to) noexcept;
    // The same of the whole regular file at `path` (never through a link);
    // 0 when none is there or it cannot be opened.
    static uint64_t bytes(const std::string& path);
    // Of the units of `unit` bytes laid one after the other from offset
    // `base` (a database's pages, a log's frames), how many hold data
    // before `end`: a unit with a byte of data is held, one wholly in a
    // hole only reads as zeros.
    static uint64_t unitsHeld(int fd, uint64_t base, uint64_t unit, uint64_t end);
};
