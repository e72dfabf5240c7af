#pragma once
// For the test's thread, and the threads it starts meanwhile (an open's),
// a test running as root gives up the capabilities that pass over a file's
// mode: files are read and written as their modes say. They come back when
// it ends. Nothing changes for a test that does not run as root.
#include <linux/capability.h>

namespace menutest {

class WithoutRootsFileAccess {
public:
    WithoutRootsFileAccess();
    ~WithoutRootsFileAccess();
    WithoutRootsFileAccess(const WithoutRootsFileAccess&) = delete;
    WithoutRootsFileAccess& operator=(const WithoutRootsFileAccess&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool dropped_ = false;
};

} // namespace menutest
