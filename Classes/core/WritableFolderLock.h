#pragma once

#include <string>

// One program per writable folder, the folder that holds the settings file
// and the data folder. Two programs on one would each recreate the live
// capture database under the other, remove each other's temporaries and
// write one settings file, so start-up takes an exclusive lock on the
// writable folder itself before anything in it is read or written, and
// keeps it for the life of the process. The lock is the kernel's (flock):
// it goes with the process however that ends, a crash or SIGKILL included,
// so nothing left behind ever blocks a later start. It is taken on the
// folder, opened for reading, and not on a file in it: whatever stands
// under any name in it (a FIFO, a folder, a link, a file that cannot be
// written or belongs to someone else) cannot refuse it. It is not taken on
// the data folder either: that one moves with its lock when it is renamed,
// and the program makes it again under its own name, where a second start
// would then find no lock. The descriptor is not inherited by programs that
// this one starts.
class WritableFolderLock {
public:
    enum class Outcome {
        Held,        // this process holds the lock
        InUse,       // another running program holds it
        Unavailable, // no lock could be taken here (see reason)
    };
    struct Result {
        Outcome outcome = Outcome::Unavailable;
        std::string folder; // the writable folder, ending with '/'
        // Unavailable: the system's words. The folder could not be opened
        // (it cannot be made, or read), or its file system keeps no locks.
        std::string reason;
    };

    // Takes the lock, creating the writable folder where it is missing (and
    // nothing in it). Once held, the process keeps it and later calls say
    // so. When this call takes it, the temporaries that an ended program
    // left in the data folder are removed (removeDataFolderLeftovers).
    static Result take();
};
