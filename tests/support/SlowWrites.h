#pragma once
// A slow disk for the files of one name: while a SlowWrites lives (or, in
// a program started with the preloaded library trevalo_slow_writes, when
// its environment says so), every write(2), pwrite(2) and pwrite64 to a
// file whose name starts with `prefix` waits `delay` before it is made, as
// on a slow USB stick or a busy network folder; every other write goes on
// at once. The seam is the C library's calls, which this replaces in the
// program or the test program that links it, SQLite's included. One at a
// time.
//
// The preloaded library reads TREVALO_SLOW_WRITES_PREFIX and
// TREVALO_SLOW_WRITES_MS when it is loaded, and TREVALO_SLOW_WRITES_STALL:
// the path of a file while which exists each of those writes waits, as on
// a disk that stalls (a USB stick pulled halfway, a network folder whose
// server went away), until the file is removed.
#include <chrono>
#include <string>

namespace testsupport {

class SlowWrites {
public:
    SlowWrites(const std::string& prefix, std::chrono::milliseconds delay);
    ~SlowWrites();
    SlowWrites(const SlowWrites&) = delete;
    SlowWrites& operator=(const SlowWrites&) = delete;
};

} // namespace testsupport
