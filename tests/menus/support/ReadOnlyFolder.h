#pragma once
// Holds a folder read-only for the test's thread while it lives: its mode
// takes the write permission away, and a test running as root gives up,
// for this thread, the capabilities that pass over permissions (so writes
// there fail with EACCES either way). The mode and the capabilities come
// back when it ends.
#include <string>

#include "WithoutRootsFileAccess.h"

namespace menutest {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    // Made before the capabilities are given up, restored after they come
    // back: the chmod of a folder root does not own needs them.
    struct Mode {
        explicit Mode(const std::string& folder);
        ~Mode();
        std::string folder;
    } mode_;
    WithoutRootsFileAccess asTheModeSays_;
};

} // namespace menutest
