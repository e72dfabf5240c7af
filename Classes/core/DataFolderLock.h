#pragma once

#include <string>

// One program per data folder. Two programs on one folder would each
// recreate the live capture database under the other and remove each
// other's temporaries, so start-up takes an exclusive lock on the data
// folder itself before anything there (or beside it, the settings file) is
// read or written, and keeps it for the life of the process. The lock is
// the kernel's (flock): it goes with the process however that ends, a crash
// or SIGKILL included, so nothing left behind ever blocks a later start.
// It is taken on the folder, opened for reading, and not on a file in it:
// whatever stands under any name in the folder (a FIFO, a folder, a link, a
// file that cannot be written or belongs to someone else) cannot refuse
// it. The descriptor is not inherited by programs that this one starts.
class DataFolderLock {
public:
    enum class Outcome {
        Held,        // this process holds the lock
        InUse,       // another running program holds it
        Unavailable, // no lock could be taken here (see reason)
    };
    struct Result {
        Outcome outcome = Outcome::Unavailable;
        std::string folder; // the data folder, ending with '/'
        // Unavailable: the system's words. The folder could not be opened
        // (it cannot be made, or read), or its file system keeps no locks.
        std::string reason;
    };

    // Takes the lock, creating the data folder where it is missing. Once
    // held, the process keeps it and later calls say so. When this call
    // takes it, the temporaries that an ended program left in the folder
    // are removed (removeDataFolderLeftovers).
    static Result take();
};
