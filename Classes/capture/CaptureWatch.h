#pragma once

#include "CaptureFile.h"
#include "FileDigest.h"
#include "LogWatch.h"

class ReadInterrupt;

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

// Tells whether a capture file opened for reading has been written by
// another program since, by what changed in it, so that a file whose times
// or mode only changed (a `touch`, a restore that sets its times back, a
// chmod, a link made or removed, a rename over its name) is read on, and
// one whose content changed is never read as a mix of its old and new
// pages.
//
// A look costs one fstat, with an lstat of the log beside the file and a
// read of its index's header (LogWatch): the file is looked into only when
// its size, time of last change or time of last status change moved (a
// program can put the first time back after a write, never the second),
// whatever its links did, or when the times the last look took as seen
// lay within a tick of the file system's clock of that look, where a write
// later in the same tick leaves them as they are. Looked into, the file is
// written:
// - while another process holds SQLite's write locks on it, or the write
//   or checkpoint lock of WAL mode in its log's index: a writer holds them
//   while it writes (its pages may be in the file before its header says
//   so), and one in exclusive locking mode keeps them from its first
//   commit to its end;
// - when SQLite's 100-byte header changed: a writer in rollback-journal
//   mode raises its change counter at every commit (in exclusive locking
//   mode, only at the first);
// - when its times moved since the last look, or that tick has passed, and
//   its content is no longer the content it had when the watch began. That
//   content is known by its digest, taken on a thread of its own while the
//   open reads the file, and taken again only then: a write that leaves the
//   header as it was (one in exclusive locking mode after its first commit,
//   a checkpoint of WAL mode, bytes written in place) is told from a touch
//   by it. Taken again, it reads the whole file: about a third of a second
//   a gigabyte in the page cache. A file whose times moved while its first
//   digest was taken has no known content and counts as written when they
//   move.
// While the times stay within that tick of now and do not move, a look
// reads the header and asks for the locks, not the content.
// A change of the links (a link made, a removal, a rename over the file)
// is looked into as any other: a write made in the same moment moves the
// same times.
// A commit in WAL mode leaves the file itself as it was: every look also
// asks whether the log beside it has been committed into (LogWatch), for
// as long as the file's name names the file watched (the log and index at
// the name of a file renamed over it are that file's). A rollback
// journal's change shows in the file and its locks.
//
// The tick is the file system's: a few milliseconds where the file's times
// keep fractions of a second, two seconds (FAT's) where they keep whole
// seconds. The watch begins once the file's times lie a tick behind it, so
// that the content the open reads and the digest taken beside it are one.
//
// A look that must read the content can be split (beginLook, endLook) so
// that its owner holds its lock for the quick parts only: the read itself
// (ContentRead) holds nothing of the watch's and may outlive it.
//
// Not thread-safe: its owner serialises the calls (ContentRead::read and
// ContentRead::stop excepted).
class CaptureWatch {
public:
    // Whether the file's content is the one whose digest was taken as the
    // watch began (read again now, whole), or not told: stopped meanwhile.
    enum class Content {
        Same,
        Other,
        Untold,
    };

    // The whole file read again for a look, apart from the watch: it keeps
    // the file open and the digest to compare with for as long as it lives,
    // so that it runs without the owner's lock and whatever becomes of the
    // watch meanwhile.
    class ContentRead {
    public:
        // Reads the file to its end, asking `stopped` (when given) and
        // stop() between pieces of 256 KB.
        Content read(const std::function<bool()>& stopped = nullptr) const;
        // Ends the read within a piece, telling nothing; any thread.
        void stop() { stop_ = true; }

    private:
        friend class CaptureWatch;
        std::shared_ptr<void> open_;
        int fd_ = -1;
        uint64_t key_ = 0;
        FileDigest digest_;
        // What the look that began it found: the times it took as seen
        // (`from_`) and the ones now (`seen_`), and whether those lay
        // within a tick of it.
        CaptureFile::Written from_;
        CaptureFile::Written seen_;
        bool withinTick_ = false;
        // The read of a look that yields (beginLook): one that does not
        // stops it.
        bool yields_ = false;
        std::atomic<bool> stop_{false};
    };

    CaptureWatch() = default;
    ~CaptureWatch();
    CaptureWatch(const CaptureWatch&) = delete;
    CaptureWatch& operator=(const CaptureWatch&) = delete;

    // Watches the file open as `fd` (taken over: closed when the watch
    // ends and no content read keeps it), as it is now, with the log and
    // index beside it at `path`, its name (none when empty), and begins
    // its digest, which stops early when `interrupt` (when given: it
    // outlives the digest) is raised. A file changed within a tick of now
    // is watched once that tick has passed (the wait ends early with the
    // interrupt), before anything reads it. A negative `fd` watches
    // nothing.
    void watch(int fd, const std::string& path, const ReadInterrupt* interrupt = nullptr);
    // Waits for the digest begun by watch(): its reader ends with it.
    void settle();
    // Ends the watch (a digest still being taken stops within a piece, and
    // so does a content read under way).
    void stop();

    // Another process holds SQLite's write locks on the watched file, or
    // the write or checkpoint lock of WAL mode in its log's index.
    bool lockedByWriter();
    // Looks at the file once: true when it has been written since watch(),
    // and from then on without looking again. False when nothing is
    // watched. A look that needs the digest begun by watch() waits until it
    // is taken (settle). A look that takes the digest again asks `stopped`
    // (when given) between its pieces: stopped, it tells nothing (false),
    // and the next look looks into the file again.
    bool look(const std::function<bool()>& stopped = nullptr);
    // The first half of a look: true when the file is found written
    // without reading its content, false otherwise. When its content must
    // be read to tell, `read` is given the read to make, after which
    // endLook() ends the look with what it found. A look that `yields`
    // reads nothing (false, no read: the next look looks again) while
    // another look's read is under way; one that does not yield stops a
    // read under way that yields, and reads itself.
    bool beginLook(std::shared_ptr<ContentRead>& read, bool yields);
    // The second half: true when the read found the file written. A read
    // that was stopped tells nothing, and takes nothing as seen.
    bool endLook(const ContentRead& read, Content content);
    // Stops the read under way of a look that yields (its owner lets the
    // file go, or has opened another): it tells nothing.
    void stopYieldingRead();
    // What the last look found, without looking.
    bool changed() const { return changed_; }

private:
    using Header = std::array<unsigned char, 100>;

    // The header as it is now; false when it cannot be read whole.
    bool readHeader(Header& header) const;
    // The watched file's name still names it (what lies beside that name
    // is then the file's); true when no name was given.
    bool namesWatchedFile() const;

    std::shared_ptr<void> open_;
    int fd_ = -1;
    // The file's name, and what lies beside it there.
    std::string path_;
    LogWatch log_;
    CaptureFile::Written at_;
    Header header_{};
    bool headerRead_ = false;
    // `at_` lay within a tick of the look that took it as seen.
    bool withinTick_ = false;
    bool changed_ = false;
    // The digest of the file as the watch began: taken on `digesting_`,
    // which alone writes `digest_` until it is joined; nothing when the
    // file could not be read whole or moved while it was read.
    uint64_t key_ = 0;
    std::thread digesting_;
    std::atomic<bool> stopDigest_{false};
    std::optional<FileDigest> digest_;
    // The content read of a look under way, from beginLook to endLook.
    std::shared_ptr<ContentRead> reading_;
};
