#pragma once

#include "CaptureFile.h"

#include <array>

// Tells whether a capture file opened for reading has been written by
// another program since, by what changed in it, so that a file whose times
// or mode only changed (a `touch`, a restore that sets its times back, a
// chmod, a rename over its name) is read on, and one whose content changed
// is never read as a mix of its old and new pages.
//
// A look costs one fstat: the content is looked at only when the file's
// size, time of last change or time of last status change moved (a program
// can put the first time back after a write, never the second), or moved
// so lately that a write within the same tick of the file system's clock
// would not move them again. The content looked at is SQLite's 100-byte
// header: a writer in rollback-journal mode raises its change counter at
// every commit (in exclusive locking mode, at the first commit of its
// session), and with the page count it tells a changed file from a touched
// one. In WAL mode the counter is not raised per transaction, and a
// checkpoint writes pages into the file without touching the header: the
// header cannot tell, so a file in WAL mode counts as written whenever its
// size or times moved, unless only its links changed (removed, or renamed
// over), which no write does.
//
// Not thread-safe: its owner serialises the calls.
class CaptureWatch {
public:
    CaptureWatch() = default;
    ~CaptureWatch();
    CaptureWatch(const CaptureWatch&) = delete;
    CaptureWatch& operator=(const CaptureWatch&) = delete;

    // Watches the file open as `fd` (taken over: closed when the watch
    // ends), as it is now. A negative `fd` watches nothing.
    void watch(int fd);
    // Ends the watch.
    void stop();

    // Looks at the file once: true when it has been written since watch(),
    // and from then on without looking again. False when nothing is
    // watched.
    bool look();
    // What the last look found, without looking.
    bool changed() const { return changed_; }

private:
    using Header = std::array<unsigned char, 100>;

    // The header as it is now; false when it cannot be read whole.
    bool readHeader(Header& header) const;
    // The file's times are too close to now to tell every write by them.
    static bool recent(const CaptureFile::Written& written);

    int fd_ = -1;
    CaptureFile::Written at_;
    Header header_{};
    bool headerRead_ = false;
    bool recent_ = false;
    bool changed_ = false;
};
