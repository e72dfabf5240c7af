#pragma once

#include "CaptureFile.h"

#include <functional>
#include <string>

// What the log or the journal beside a capture says the database holds,
// set against what the files can hold. SQLite sizes the database it reads
// by these claims: a log's last commit gives the database's pages after
// it, a journal's header the pages the database had before the change it
// undoes; a copy that SQLite finishes from them grows to that size, the
// pages neither file holds written as zeros. A capture that any program
// wrote never claims more than the capture's pages and those beside it:
// a database grows only by pages that its log or its journal holds. What
// the files hold is their data: a page or a frame wholly in a hole (a
// file made longer without being written, or punched out) reads as zeros
// that no program wrote, and counts for nothing.
//
// Beside a log, the log's index ("-shm") that a writer at work keeps
// claims too: its header gives the database's pages after the log's last
// commit, which SQLite's readers believe over the log, and its claim is
// set against the same files.
//
// The log is read as SQLite reads it: only the frames it would take (the
// header's salts and a valid chain of checksums, up to the last commit),
// so a log whose end a writer has not finished, or one left over from
// before its writer began it anew, claims only what SQLite finds in it.
class CompanionClaims {
public:
    enum class Verdict {
        // It claims no more than the files hold.
        Holds,
        // It claims a database larger than the capture and it can hold.
        ClaimsMore,
        // The log holds what it claims, but its index claims a database
        // larger than the capture and the log can hold.
        IndexClaimsMore,
        // `stopped` said so.
        Stopped,
        // It could not be read: errno says why.
        Unreadable,
    };

    // Checks what lies beside the capture at `path` (`companion`), asking
    // `stopped` between pieces of a long log.
    static Verdict check(const std::string& path, CaptureFile::Companion companion,
                         const std::function<bool()>& stopped);
};
