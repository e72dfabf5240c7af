#pragma once

#include <string>

// One program per writable folder (the folder that holds the settings file
// and the data folder) and one per data folder. Two programs on one would
// each recreate the live capture database under the other, remove each
// other's temporaries and write one settings file, so start-up takes an
// exclusive lock on both folders before anything in them is made, read,
// removed or written, and keeps them for the life of the process.
//
// Each lock covers what the other cannot. The writable folder's covers
// renames inside it: the data folder moves with its lock when it is
// renamed or moved away, and a second start on the same writable folder
// would otherwise find, at the data folder's name, one made again and
// locked by no one. The data folder's lock, taken on the folder its name
// leads to, covers links: two writable folders whose data folders are one
// folder through a symbolic link hold different writable-folder locks but
// the same data-folder lock. And the running program locks every data
// folder it uses after the start as well (holdDataFolder), the one it makes
// again under its own name after a rename included, so a link to that one
// lets no second program in either; the renamed one, which holds its live
// database, stays locked wherever it goes.
//
// The locks are the kernel's (flock): they go with the process however
// that ends, a crash or SIGKILL included, so nothing left behind ever
// blocks a later start. They are taken on the folders, opened for reading,
// and not on files in them: whatever stands under any name in them (a
// FIFO, a folder, a link, a file that cannot be written or belongs to
// someone else) cannot refuse them. The descriptors are not inherited by
// programs that this one starts.
class FolderLocks {
public:
    enum class Outcome {
        Held,        // this process holds the lock
        InUse,       // another running program holds it
        Unavailable, // no lock could be taken here (see reason)
    };
    struct Lock {
        Outcome outcome = Outcome::Unavailable;
        std::string folder; // ending with '/'
        // Unavailable: the system's words. The folder could not be opened
        // (it cannot be made, or read), or its file system keeps no locks.
        std::string reason;
    };
    struct Result {
        Lock writable;
        // Not looked at when the writable folder is in use.
        Lock data;
    };

    // Takes the writable folder's lock, creating that folder where it is
    // missing (and nothing in it); then, unless another program holds it,
    // creates the data folder where it is missing and takes its lock. A
    // start refused on the data folder lets the writable folder go again:
    // a refused start holds nothing. Once a call was not refused, the
    // process keeps what it took and later calls give the same result.
    // When this call takes both, the temporaries that an ended program left
    // in the data folder are removed (removeDataFolderLeftovers).
    //
    // The data folder is made and opened in the writable folder that was
    // locked (a link at its name followed, as the user may have chosen),
    // and what this call removes from it goes through that descriptor:
    // another process may lead the data folder's path anywhere at any
    // moment, a link swapped between a folder of its own and a running
    // program's data folder, and only the folder that was opened is the
    // one that was locked.
    static Result take();

    // The data folder that a start which was not refused opened (see
    // take), open for the life of the process wherever the folder is
    // moved, and locked unless its lock was Unavailable; -1 when it could
    // not be opened or take() has not run. Whatever the start makes or
    // removes in the data folder after take() goes through it (openat,
    // unlinkat, a path through the descriptor), never by the folder's
    // path again.
    static int dataFolderDescriptor();

    // Once a start was not refused: locks the data folder that `path` now
    // leads to, unless the process holds it already. Called whenever the
    // program makes or uses the data folder. InUse when another program
    // holds it (it got there first, through a link, while no one held it):
    // this program then writes and removes nothing there, and the caller
    // fails as for a folder that cannot be written. Held when this process
    // holds it; Unavailable when it cannot be locked (it is missing, or
    // its file system keeps no locks), or before a start.
    static Outcome holdDataFolder(const std::string& path);
};
