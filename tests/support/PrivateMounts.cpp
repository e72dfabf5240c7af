/*
 * Each hiding call first unshares the calling thread's mount namespace and makes every mount in it
 * private. It then mounts an empty 4 KB tmpfs over this process's descriptor folder or over all of
 * /proc. On failure each returns the step and the strerror text, and "" on success.
 */
#include "PrivateMounts.h"

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

std::string takePrivateMounts()
{
    if (::unshare(CLONE_NEWNS) != 0)
        return std::string("unshare: ") + std::strerror(errno);
    // MS_PRIVATE stops mounts made from here on from propagating to the namespace that was left.
    // MS_REC applies this to every mount below / as well.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("making the mounts private: ") + std::strerror(errno);
    return "";
}

namespace {

// /proc/self/fd by this process's number: /proc/self is a link, and a
// mount goes on what it leads to.
std::string ownDescriptors()
{
    return "/proc/" + std::to_string(::getpid()) + "/fd";
}

} // namespace

std::string hideOwnDescriptors()
{
    const std::string why = takePrivateMounts();
    if (!why.empty())
        return why;
    // The mode and size options leave a tiny empty folder in place of the descriptor links; the
    // call fails unless the thread holds the right to mount.
    if (::mount("tmpfs", ownDescriptors().c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k,mode=0500") != 0)
        return "mounting over " + ownDescriptors() + ": " + std::strerror(errno);
    return "";
}

// Only removes the covering tmpfs, lazily, in this thread's namespace; the namespace stays private
// and the result is not checked.
void showOwnDescriptors()
{
    ::umount2(ownDescriptors().c_str(), MNT_DETACH);
}

std::string hideProc()
{
    const std::string why = takePrivateMounts();
    if (!why.empty())
        return why;
    // Covering /proc hides every entry below it, other processes' included, not just this
    // process's.
    if (::mount("tmpfs", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k,mode=0555") != 0)
        return std::string("mounting over /proc: ") + std::strerror(errno);
    return "";
}

} // namespace testsupport
