#pragma once

#include "CaptureFile.h"

#include <array>
#include <cstdint>
#include <optional>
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
// written, and no lock is taken on it. Its header is 48 bytes, stored
// twice (a writer writes the second copy, then the first). A commit
// changes what it says the log holds: the frame count (mxFrame) and, for a
// log that holds frames, the database's size in pages, the running
// checksum of the frames and the log's salts; a header that says otherwise
// than before is a commit. The rest changes without one: the first
// connection to open a log that none holds (a program that only reads it
// too) truncates the index and rebuilds it from the log, rewriting the
// change counter, the isInit flag and the header's own checksum and, for
// a log that a truncating checkpoint emptied, clearing the salts, size and
// checksum, which say nothing of a log without frames. Only a header read
// whole, both copies alike and built (isInit), is told; one read while it
// is written or rebuilt tells nothing and is read again at the next look,
// and the first one told since the watch began (or the index was taken)
// is the one later ones are compared with. SQLite's WAL locks are POSIX
// locks on the index's bytes from byte 120: the write lock, the checkpoint
// lock, the recovery lock and the read locks. Another process's lock on the
// first two is asked for without taking it (F_GETLK, as for a read lock,
// which a writer's lock meets and a reader's locks do not); this process's
// own are never told.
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
    // it is writing the capture, its log or the file itself, or rebuilding
    // the index, which it holds them for too.
    bool lockedByWriter();
    // The log has been committed into since watch(). False when nothing is
    // watched.
    bool committed();

private:
    // The log at its name, not followed.
    using Log = CaptureFile::Written;
    // The log's header as read.
    struct LogHeader {
        std::array<unsigned char, 32> bytes{};
        ssize_t read = -1;
        bool operator==(const LogHeader& other) const { return read == other.read && bytes == other.bytes; }
        bool operator!=(const LogHeader& other) const { return !(*this == other); }
    };
    // What the index's header says the log holds: mxFrame, nPage,
    // aFrameCksum and aSalt as they lie in it, all but mxFrame zeroed for
    // a log without frames.
    using Frames = std::array<unsigned char, 24>;

    Log logNow() const;
    LogHeader logHeader() const;
    // What the held index's header says the log holds, when it is read
    // whole, both copies alike and built; nothing otherwise.
    std::optional<Frames> indexFrames() const;
    // Takes the regular file at the index's name for the index, when it is
    // another than the one held: what its header says from now on is what
    // a commit changes.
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
    // What the index's header said when first told; nothing until then.
    std::optional<Frames> indexFrames_;
};
