#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;
class ReadInterrupt;
class SaveTemporary;

// Saving a time range of a capture database as a capture file of its own.
//
// The rows are read through the connection that holds the database being
// shown, never from a file looked up by its name again (another file may
// have taken that name since): the new file is attached to that connection
// and filled there, a piece at a time. Each piece is short (about a
// thousand events), so whoever guards the connection holds it only that
// long, and the others that use it go on between pieces. The pieces run in
// one transaction: on a database that keeps being written (the live one,
// read through a connection of its own) they all see it as it was when the
// copy began.
class CaptureExport {
public:
    struct Failure {
        enum Kind {
            None,
            Exists,      // something is at the destination, or it is the source
            NotWritable, // the folder cannot be written: read-only, or no permission
            DiskFull,    // no space left on the disk, or over a quota
            Other,       // the source could not be read, or any other error
            Stopped,     // the copy was stopped (Control::interrupt)
            Changed,     // the source was written by another program while it was shown (Control::sourceChanged)
            // The range holds rows that a capture file cannot hold (a
            // damaged file, or one of another writer); `detail` keeps
            // SQLite's words where it gave any.
            EventIds,       // an event's id is not a whole number (text, a blob, a fraction, none)
            SharedEventIds, // two of its events have the same id
            EventValues,    // an event has no time or no type, or names its settings by no whole number
            SettingsRows,   // a settings or hardware row its events name breaks the file's columns
            // The copy did not write the events of the range as they are
            // (a damaged file led it astray): how many the range holds and
            // how many were written say so.
            Incomplete,
            // Readings recorded before the save (`eventsMissing` of them)
            // could not be written into the live database (`detail` says
            // why): a file without them is not made.
            Unrecorded,
        };
        Kind kind = None;
        std::string detail; // the system's or SQLite's own words, when there are any
        int64_t eventsInRange = 0; // with Incomplete
        int64_t eventsWritten = 0;
        int64_t eventsMissing = 0; // with Unrecorded
    };

    // The failure a system call's errno names (a full disk, a folder that
    // cannot be written, ...).
    static Failure failureOfError(int error);

    // One piece of the copy, run on the source connection (the database
    // being saved is its "main"); false when it failed.
    using Piece = std::function<bool(sqlite3* source)>;
    // Runs a piece on the source connection, under whatever guards that
    // connection; false, running nothing, when there is no connection.
    using Source = std::function<bool(const Piece& piece)>;

    // What the caller may do to a copy under way.
    struct Control {
        // Raised from any thread: the copy stops within milliseconds and
        // leaves no file behind.
        ReadInterrupt* interrupt = nullptr;
        // Runs on the copying thread after each piece, with nothing held
        // (tests slow or hold the copy with it).
        std::function<void()> afterPiece;
        // Asked once every piece is copied: true when the source's file has
        // been written by another program since it was opened, in which
        // case what was copied may mix its old rows and its new ones, and
        // no file is left.
        std::function<bool()> sourceChanged;
    };

    // Writes a new capture file at `destination` holding the events of
    // [from, to] (all events when either bound is negative) of the database
    // that `source` reads, with the settings and hardware rows they name,
    // each table renumbered from 1. The file is built under a temporary
    // name beside the destination and moved into place only when every step
    // succeeded and it holds every event of the range; an existing
    // destination is never replaced. True only once the file and its name
    // in the folder are on the disk. On failure, `failure` (when given)
    // says why, and no file is left.
    static bool exportRange(const Source& source, const std::string& destination, int64_t from, int64_t to,
                            const Control& control, Failure* failure = nullptr);
    // The copy alone, into `into` (made already, in the folder the file is
    // to be named in), synced whole: what exportRange makes before the file
    // takes its name. On failure, `failure` says why and `into` is removed.
    static bool copyRange(const Source& source, SaveTemporary& into, int64_t from, int64_t to,
                          const Control& control, Failure* failure = nullptr);
    // Gives a copy made by copyRange its `name` in its folder (the name it
    // was made for when empty), never replacing what has that name: true
    // only once the name is on the disk. On failure, `failure` says why
    // and the copy is removed.
    static bool place(SaveTemporary& copy, const std::string& name, Failure* failure = nullptr);
};
