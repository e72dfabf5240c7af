#pragma once
// A folder on a full disk, for the test's thread while it lives: a small
// file system of its own (tmpfs) is mounted over the folder, in a mount
// namespace the thread takes for itself so that nothing outside the test
// sees it, and filled with one file, so that the system refuses any write
// there with ENOSPC as a full disk does. The folder's own entries are
// hidden meanwhile and come back when it ends (unmounted). Mounting takes
// the right to (root with CAP_SYS_ADMIN): without it nothing is mounted
// and full() says so.
#include <string>

namespace menutest {

class FullFolder {
public:
    explicit FullFolder(const std::string& folder);
    ~FullFolder();
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    // Whether the folder is on the full disk now.
    bool full() const { return why_.empty(); }
    // Why it could not be mounted and filled, for a skipped test.
    const std::string& why() const { return why_; }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace menutest
