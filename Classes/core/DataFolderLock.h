#pragma once

#include <string>

// One program per data folder. Two programs on one folder would each
// recreate the live capture database under the other and remove each
// other's temporaries, so start-up takes an exclusive lock on a file in the
// data folder before anything there (or beside it, the settings file) is
// read or written, and keeps it for the life of the process. The lock is
// the kernel's (flock): it goes with the process however that ends, a crash
// or SIGKILL included, so the file it leaves behind never blocks a later
// start. The descriptor is not inherited by programs that this one starts.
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
        std::string reason; // Unavailable: the system's words
    };

    // The lock file's name in the data folder (hidden, and left out of the
    // data folder's file lists).
    static const char* const kFileName;

    // Takes the lock, creating the data folder and the lock file where they
    // are missing. Once held, the process keeps it and later calls say so.
    // When this call takes it, the temporaries that an ended program left
    // in the folder are removed (removeDataFolderLeftovers).
    static Result take();
};
