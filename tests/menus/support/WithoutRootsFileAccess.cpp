/*
 * Clears the two capabilities that bypass file permission checks from the effective set at
 * construction, keeping the permitted and inheritable sets, and restores the saved sets at
 * destruction only if capset succeeded.
 */
#include "WithoutRootsFileAccess.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace menutest {

WithoutRootsFileAccess::WithoutRootsFileAccess()
{
    if (::syscall(SYS_capget, &header_, saved_) == 0) {
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
}

WithoutRootsFileAccess::~WithoutRootsFileAccess()
{
    if (dropped_)
        ::syscall(SYS_capset, &header_, saved_);
}

} // namespace menutest
