#pragma once

#include <functional>
#include <string>

// Another program's write landing in a file while this process reads it,
// at a point the test chooses: for the time one lives, once SQLite has read
// the file at `path` `reads` times (through any connection), `write` runs
// on the reading thread before the next read, once. SQLite's reads go
// through its table of system calls, which this replaces as FailingWrites
// does; the reads of `write` itself are not counted. One at a time.
class WriteWhileRead {
public:
    WriteWhileRead(const std::string& path, int reads, std::function<void()> write);
    ~WriteWhileRead();
    WriteWhileRead(const WriteWhileRead&) = delete;
    WriteWhileRead& operator=(const WriteWhileRead&) = delete;

    // The write has run.
    bool written() const;
};
