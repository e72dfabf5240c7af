// Linked into the program when it is built with AddressSanitizer
// (TREVALO_SANITIZE=address): the sanitizer's options before any it is
// given.
//
// Its leak check at the program's end finds the threads through /proc and
// cannot work without it (a chroot, a sandbox, the tests' starts with /proc
// covered): it would end the program with an error of its own and status
// 1, whatever the program's own status. ASAN_OPTIONS cannot turn it off
// there, since the sanitizer reads its environment from /proc too; so the
// check is left out here when /proc is not there to read.
#include <unistd.h>

// Called while the sanitizer starts, before it can check anything: nothing
// in it may be checked.
extern "C" __attribute__((no_sanitize("address", "undefined"), visibility("default"))) const char*
__asan_default_options()
{
    return ::access("/proc/self/task", R_OK) == 0 ? "" : "detect_leaks=0";
}
