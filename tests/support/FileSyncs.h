#pragma once
// The syncs this test program makes, seen as the system gets them. While a
// FileSyncs lives, every fsync first calls `seen`, on the syncing thread,
// with the path of the file or folder being synced; what `seen` returns
// decides: 0 lets the sync be made, an errno (EIO for a failing disk)
// fails it without one. A power cut cannot be made in a test: what can be
// seen here is the order of the calls, that a folder is synced after a
// file took its name there and before anyone is told the file is saved.
// `seen` may hold the syncing thread until the test lets it go. The seam
// is the C library's fsync, which this replaces in the test programs that
// link it (every other call goes on to the C library's). One at a time.
#include <functional>
#include <string>

namespace testsupport {

class FileSyncs {
public:
    using Seen = std::function<int(const std::string& path)>;
    explicit FileSyncs(Seen seen);
    ~FileSyncs();
    FileSyncs(const FileSyncs&) = delete;
    FileSyncs& operator=(const FileSyncs&) = delete;
};

} // namespace testsupport
