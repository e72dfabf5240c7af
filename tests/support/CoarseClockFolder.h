#pragma once
// A folder on a file system whose file times tick once a second (ext2 with
// 128-byte inodes, which keep no fractions), for the test's thread while it
// lives: a small image is made in the scratch folder, formatted and
// loop-mounted over the folder, in a mount namespace the thread takes for
// itself so that nothing outside the test sees it. Processes the thread
// starts (a program under test) share that namespace and see the mount.
// The folder's own entries are hidden meanwhile and come back when it ends
// (unmounted). Mounting takes the right to (root with CAP_SYS_ADMIN) and
// e2fsprogs' mkfs.ext2: without them nothing is mounted and mounted() says
// so.
#include <string>

namespace testsupport {

class CoarseClockFolder {
public:
    explicit CoarseClockFolder(const std::string& folder);
    ~CoarseClockFolder();
    CoarseClockFolder(const CoarseClockFolder&) = delete;
    CoarseClockFolder& operator=(const CoarseClockFolder&) = delete;

    // Whether the folder is on the one-second file system now.
    bool mounted() const { return why_.empty(); }
    // Why it could not be made, for a skipped test.
    const std::string& why() const { return why_; }

private:
    std::string folder_;
    std::string image_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace testsupport
