#pragma once

#include "CaptureFile.h"
#include "StoreFailure.h"

#include <cstdint>
#include <string>

class ReadInterrupt;

// A private copy of a capture file whose committed rows lie partly beside
// it (CaptureFile::companionOf): replayed from the copy, the file shows
// every committed row, as SQLite reads them, and nothing another program
// does to the file changes what is shown or saved (the replay's watch of
// the capture ends it instead). The copy is made in the TEMP folder;
// nothing is created, removed or changed beside the capture, and a program
// still writing it is not held up (beyond the checkpoint that waits while
// the copy reads).
//
// With the log's index there ("-shm": a writer may be at work), the copy
// is read through SQLite beside that writer, in one read transaction, as
// a reader that may not write into the index: where no writer keeps it
// (one that was killed, an index left stale), SQLite reads the log itself
// rather than rebuild the index. Without it, or with an unfinished
// journal, the files are copied as they are and SQLite then finishes the
// copy the way it would the file: it reads in the log, or rolls the
// journal back. A journal is rolled back whatever super-journal it names:
// the name is dropped from the copy, whose rollback then reads and removes
// nothing but the copy's own files.
//
// Neither the capture nor anything beside it is read through a symbolic
// link, by the copy or by SQLite: the copy is of the file its caller
// opened at the capture's name, and of nothing put at that name since. What lies beside it is believed only as far as
// the files hold: a log, its index or a journal that claims a database
// larger than the data of the capture and the log or journal can hold
// (CompanionClaims) is a damaged capture, and no copy of it is begun.
// Only the files' data is copied: their holes stay holes in the copy.
//
// The copy takes room on the TEMP folder's disk, which the live recording
// shares: one that would leave less than kRoomKeptForRecording free there
// is not begun, and the copy's files never grow past the room counted for
// it (WritesWithin), whatever SQLite makes of the files: a copy stopped
// there was of a damaged capture, or of one written meanwhile.
//
// The files are removed when this goes: a connection opened on the copy
// before then reads on (it keeps the file open).
class CaptureSnapshot {
public:
    enum class Outcome {
        Taken,
        // The interrupt was raised.
        Stopped,
        // The file or what lies beside it changed while it was copied
        // (also when the copy grew past its room meanwhile).
        Changed,
        // The copy could not be made: `failure` says why.
        Failed,
        // The copy would leave too little room on the TEMP folder's disk:
        // room() says how much it takes and how much is free.
        TooLittleRoom,
        // What lies beside the file claims a database larger than the
        // files hold (CompanionClaims), or the copy would have grown past
        // the room counted for it while the files stayed as they were: a
        // damaged capture. claimant() names the file that claims it.
        Damaged,
    };

    // The room on the TEMP folder's disk kept free for the live recording
    // while a copy is made beside it: many times what the recording takes
    // over the seconds or minutes an open runs (a replay then holds the
    // recording until Live, which lets the copy go).
    static constexpr uint64_t kRoomKeptForRecording = uint64_t{64} << 20;
    // In bytes: the most a copy of the capture takes while it is made (the
    // data of the capture, and twice that of what lies beside it, which
    // SQLite may fold into the copy before it lets the copy of it go), and
    // the room free on the TEMP folder's disk.
    struct Room {
        uint64_t copy = 0;
        uint64_t free = 0;
    };

    CaptureSnapshot() = default;
    ~CaptureSnapshot();
    CaptureSnapshot(const CaptureSnapshot&) = delete;
    CaptureSnapshot& operator=(const CaptureSnapshot&) = delete;

    // Copies the capture at `path`, whose rows lie partly in `companion`:
    // the regular file open as `capture` (ListedCapture::open), which the
    // caller keeps open meanwhile. Another file at its name is Changed; a
    // link there, or what is not a regular file, fails the copy.
    Outcome take(const std::string& path, int capture, CaptureFile::Companion companion, ReadInterrupt* interrupt,
                 StoreFailure* failure);
    // The copy, once taken.
    const std::string& path() const { return path_; }
    // The room the last take() looked at.
    const Room& room() const { return room_; }
    // The file beside the capture whose claim made the last take() find it
    // Damaged: its log or journal, or the log's index ("-shm").
    const std::string& claimant() const { return claimant_; }

private:
    // Reads the capture open as `capture` through SQLite into the copy.
    Outcome readThroughSqlite(const std::string& path, int capture, ReadInterrupt* interrupt, StoreFailure& why);
    // Copies the capture's files as they are, then lets SQLite finish the
    // copy.
    Outcome copyFiles(const std::string& path, CaptureFile::Companion companion, ReadInterrupt* interrupt,
                      StoreFailure& why);
    void remove();

    std::string path_;
    Room room_;
    std::string claimant_;
};
