#pragma once
// Holds a folder read-only for the test's thread while it lives: its mode
// takes the write permission away, and a test running as root gives up,
// for this thread, the capability that passes over permissions (so writes
// there fail with EACCES either way). The mode and the capability come
// back when it ends.
#include <string>

#include <linux/capability.h>

namespace menutest {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::string folder_;
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool dropped_ = false;
};

} // namespace menutest
