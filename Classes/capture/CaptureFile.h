#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <sys/types.h>

struct stat;

// File-system side of capture databases: SQLite URIs for paths, what lies
// beside a capture file, and the checks of the files SQLite opens and of
// how far it may write them.
class CaptureFile {
public:
    // A "file:" URI naming `path` exactly, whatever characters it holds,
    // read-only when asked. A path through a folder's descriptor
    // (DescriptorVfs::holds) is opened through DescriptorVfs, as it is
    // given: the database, its log and its index are all made in that
    // folder, wherever it is now.
    static std::string uri(const std::string& path, bool readOnly);
    // The same, read-only, for a file read as if nothing changed it while
    // it is open: SQLite takes no lock on it and creates nothing beside it
    // (a database in WAL mode would otherwise get its "-wal" and "-shm"
    // files, which stay), and reads only the file itself, not a log left
    // beside it. Renaming another file to its name changes nothing read:
    // the file that was opened stays open.
    static std::string immutableUri(const std::string& path);
    // The same, read-only, for a capture read beside a program that may
    // still be writing it, through its log ("-wal") and the log's index
    // ("-shm"): SQLite reads the index that a writer at work keeps, never
    // writes into it, and where no writer keeps it (one that was killed,
    // an index left stale) reads the log itself rather than rebuild the
    // index in the file beside the capture.
    static std::string besideWriterUri(const std::string& path);

    // What a capture file's committed rows need beside the file itself,
    // which a reader of the file alone (immutableUri) would miss. Nothing
    // beside an empty file: SQLite reads it as an empty database and
    // counts what lies beside it as stale.
    enum class Companion {
        // Nothing: the file holds them all.
        None,
        // A "-wal" holding rows, and its "-shm" index: a program may still
        // be writing the file.
        Log,
        // A "-wal" holding rows without its index: a writer that ended
        // without folding the log into the file, and no writer now (a
        // writer keeps an index).
        LogWithoutIndex,
        // A "-journal" of a change that did not end: the file may hold
        // half of it until the journal rolls it back.
        UnfinishedJournal,
    };
    // Nothing beside the file is looked at through a symbolic link, nor
    // anything but a regular file taken for a companion.
    static Companion companionOf(const std::string& path);
    // The file beside `path` that `companion` names ("" for None).
    static std::string companionPath(const std::string& path, Companion companion);

    // What keeps the files beside a capture ("-wal", "-shm", "-journal")
    // from being read with it, looked at before anything is read: one that
    // is a symbolic link (never followed: its target may be any file of the
    // user's) or not a regular file (a FIFO, a folder, a device), whatever
    // it holds; or one that is read with the capture (a log that holds
    // frames and its index beside it, a journal that holds more than its
    // header, since only what it holds tells whether it is unfinished) but
    // cannot be opened for reading (`error` says why).
    struct BesideFault {
        enum Kind {
            None,
            Link,
            NotRegularFile,
            Unreadable,
        };
        Kind kind = None;
        // The file beside the capture.
        std::string path;
        int error = 0;
    };
    static BesideFault faultBeside(const std::string& path);

    // The size, last change, last status change and links of the file at
    // a path (followed), to tell whether it has been written meanwhile;
    // `present` is false when nothing is there. A program can put the time
    // of last change back after a write, never that of the status change.
    struct Written {
        bool present = false;
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modifiedNs = 0;
        int64_t changedNs = 0;
        uint64_t links = 0;
        bool operator==(const Written& other) const;
        bool operator!=(const Written& other) const { return !(*this == other); }
    };
    static Written writtenAt(const std::string& path);
    // The same of an open file.
    static Written writtenAt(int fd);

    // Reads up to `count` bytes of the file open as `fd` from offset `at`,
    // as many as the file holds there (the descriptor's offset stays as it
    // was): the bytes read, fewer than asked only at the file's end; -1 on
    // failure (errno says why).
    static ssize_t readAt(int fd, void* into, size_t count, uint64_t at);
    // Opens `path` for reading, never through a symbolic link (ELOOP) nor
    // waiting on a FIFO or a device: its descriptor, or -1 (errno says
    // why).
    static int openToRead(const std::string& path);
    // The same for a regular file only: anything else is closed again, -1
    // with errno ENXIO. `info` (when given) gets the status of what was
    // opened, whatever it is; it is left as it was when nothing was.
    static int openRegular(const std::string& path, struct stat* info = nullptr);

    // How a copy of a file ended.
    enum class Copy {
        Made,
        // It failed (errno says why) or was stopped (EINTR).
        Failed,
        // The file ended before the size it had when it was opened: another
        // program cut it short meanwhile, and the copy is not of what it
        // held then.
        CutShort,
    };
    // Copies the regular file at `from` into a new file at `to` (readable
    // by its owner only), a piece at a time, asking `stopped` between
    // pieces: the bytes it holds when it is opened, never through a link
    // (ELOOP), and under a WritesWithin only as far as that lets the copy
    // grow (EFBIG). Only its data is read and written (DataSpans): its
    // holes stay holes in the copy, which takes the room the file takes.
    // The copy is removed unless Made. A read that meets the file's end
    // before its size ends the copy, CutShort, whether or not the file
    // system tells holes: where it tells none, all of the size it had is
    // data to copy, and nothing would come of asking for it again.
    static Copy copyFile(const std::string& from, const std::string& to, const std::function<bool()>& stopped);

    // The eight bytes that open a rollback journal's header, and close the
    // record of a super-journal's name at its end.
    static constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

    // A rollback journal may end with the name of a super-journal, the
    // file that ties one change across several databases together: SQLite
    // plays such a journal back only while that file exists, then reads it
    // and deletes it once none of the journals it lists is left. In a
    // private copy of a capture's journal the name stands for nothing we
    // own (it may name any file of the user's): this clears the magic that
    // closes the record at the end of the journal at `journal`, so that
    // SQLite finds no name, plays the journal back and follows nothing.
    // False when the journal could not be read or written (errno says why).
    static bool forgetSuperJournal(const std::string& journal);

    // Anything is at the path (a dangling link counts).
    static bool exists(const std::string& path);
    // Both paths name the same file once links and "." / ".." are resolved.
    static bool samePath(const std::string& a, const std::string& b);

    // Deletes a database file with its "-journal", "-wal" and "-shm"
    // companions; missing files are no error.
    static void removeWithJournals(const std::string& path) noexcept;
    // The same of the file `name` in the folder open as `folder`, wherever
    // that folder is now.
    static void removeWithJournalsAt(int folder, const std::string& name) noexcept;

    // Makes every file SQLite opens in this process go through one check of
    // the opened descriptor: the file is opened without waiting, and one
    // that is not a regular file, a folder or a character device (a FIFO,
    // a socket, a block device) is refused as if it could not be opened.
    // A FIFO put where a capture file was listed would otherwise hold the
    // opening thread, and the store's mutex, until something writes into
    // it; and since SQLite keeps the descriptor that was checked, nothing
    // can be swapped in between. Idempotent; called before a connection
    // opens. It puts in place, in SQLite's table of system calls, the
    // other replacements of this class too (CreateOrRemoveNothing,
    // FollowNoLinks, FirstOpened) and those of WritesWithin, which change
    // nothing on a thread where none of them lives.
    static void refuseFilesThatBlock();

    // While one lives, SQLite neither creates nor removes a file on this
    // thread, nor changes a file's owner: a reader of a capture that
    // another program writes uses that program's "-wal" and "-shm", and
    // fails rather than leave new ones beside the capture when they are
    // gone, or take away a log that it counts as stale; and the log it
    // opens keeps its status as it was (SQLite run as root would give it
    // the database's owner).
    class CreateOrRemoveNothing {
    public:
        CreateOrRemoveNothing();
        ~CreateOrRemoveNothing();
        CreateOrRemoveNothing(const CreateOrRemoveNothing&) = delete;
        CreateOrRemoveNothing& operator=(const CreateOrRemoveNothing&) = delete;
    };

    // While one lives, SQLite opens no file on this thread through a
    // symbolic link (the open fails with ELOOP): what it opens beside a
    // capture it copies, by the capture's name and a suffix, is never a
    // link's target.
    class FollowNoLinks {
    public:
        FollowNoLinks();
        ~FollowNoLinks();
        FollowNoLinks(const FollowNoLinks&) = delete;
        FollowNoLinks& operator=(const FollowNoLinks&) = delete;
    };

    // While one lives, keeps a descriptor of the first regular file that
    // SQLite opens on this thread: the database of a connection being
    // opened, through which the file can be watched for changes whatever
    // its name becomes.
    class FirstOpened {
    public:
        FirstOpened();
        ~FirstOpened();
        FirstOpened(const FirstOpened&) = delete;
        FirstOpened& operator=(const FirstOpened&) = delete;
        // The descriptor (the caller closes it), -1 when none was opened.
        int take();

    private:
        int fd_ = -1;
    };
};
