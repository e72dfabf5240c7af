#pragma once

#include "CaptureFile.h"

#include <array>
#include <cstdint>
#include <string>

#include <sys/types.h>

// Tells whether another program has committed into a capture's log since
// the watch began, and whether one holds the log's write lock now: what
// lies beside a capture in WAL mode, looked at by the capture's name. A
// commit in WAL mode leaves the file itself as it was until a checkpoint
// folds the log into it (which the file's own watch sees): it adds frames
// to the log ("-wal"), or writes them over an old log's from its start
// under a new header, and it rewrites the header at the start of the log's
// index ("-shm") through shared memory, which moves none of the index's
// times.
//
// The log is looked at by its name, never through a link or opened for
// more than its header: it has been committed into when it holds frames
// and is another file, of another size or with another header than when
// the watch began. The index is read through a read-only descriptor of the
// regular file at its name (the one there when the watch began, or the
// first one found there later, or the one that took its place), never
// written, and no lock is taken on it: a header other than the one it had
// is a commit. SQLite's WAL locks are POSIX locks on the index's bytes
// from byte 120: the write lock, the checkpoint lock, the recovery lock and
// the read locks. Another process's lock on the first two is asked for
// without taking it (F_GETLK, as for a read lock, which a writer's lock
// meets and a reader's locks do not); this process's own are never told.
//
// Not thread-safe.
class LogWatch {
public:
    LogWatch() = default;
    ~LogWatch();
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    // Watches the log and the index beside the capture at `capture`, as
    // they are now.
    void watch(const std::string& capture);
    // Ends the watch, letting the index go.
    void stop();
    // Another process holds the log's write lock or its checkpoint lock:
    // it is writing the capture, its log or the file itself.
    bool lockedByWriter();
    // The log has been committed into since watch(). False when nothing is
    // watched.
    bool committed();

private:
    // The log at its name, not followed.
    using Log = CaptureFile::Written;
    // The first bytes of a file as read: the log's header, or the index's
    // two copies of its header.
    template <size_t Size>
    struct Start {
        std::array<unsigned char, Size> bytes{};
        ssize_t read = -1;
        bool operator==(const Start& other) const { return read == other.read && bytes == other.bytes; }
        bool operator!=(const Start& other) const { return !(*this == other); }
    };
    using LogHeader = Start<32>;
    using IndexHeader = Start<96>;

    Log logNow() const;
    LogHeader logHeader() const;
    // Takes the regular file at the index's name for the index, when it is
    // another than the one held: its header from now on is the one a
    // commit changes.
    void followIndex();
    void dropIndex();

    std::string capture_;
    Log log_;
    LogHeader logHeader_;
    // The log as the last look saw it: its header is read again only once
    // it has moved.
    Log lastSeen_;
    int index_ = -1;
    dev_t indexDevice_ = 0;
    ino_t indexInode_ = 0;
    IndexHeader indexHeader_;
};
