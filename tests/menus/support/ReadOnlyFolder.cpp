#include "ReadOnlyFolder.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace menutest {

ReadOnlyFolder::ReadOnlyFolder(const std::string& folder)
    : folder_(folder)
{
    ::chmod(folder_.c_str(), 0555);
    if (::syscall(SYS_capget, &header_, saved_) == 0) {
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (dropped_)
        ::syscall(SYS_capset, &header_, saved_);
    ::chmod(folder_.c_str(), 0755);
}

} // namespace menutest
