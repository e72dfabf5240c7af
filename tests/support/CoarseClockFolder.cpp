#include "CoarseClockFolder.h"

#include "PrivateMounts.h"
#include "TestScratch.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

std::string failure(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Runs a command of the system's by its path, quietly; true when it exits
// with status 0. Started from this thread, it shares the thread's mounts.
bool run(const char* const* argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

CoarseClockFolder::CoarseClockFolder(const std::string& folder)
    : folder_(folder)
{
    static std::atomic<int> made{0};
    image_ = scratchPath("coarse-clock-" + std::to_string(::getpid()) + "-" + std::to_string(made++) + ".img");
    const int fd = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        why_ = failure("making the image");
        return;
    }
    // Sparse: only what the file system writes takes room.
    const bool sized = ::ftruncate(fd, 16 * 1024 * 1024) == 0;
    ::close(fd);
    if (!sized) {
        why_ = failure("sizing the image");
        return;
    }
    const char* mkfs[] = {"/sbin/mkfs.ext2", "-q", "-F", "-I", "128", image_.c_str(), nullptr};
    if (!run(mkfs)) {
        why_ = "mkfs.ext2 -I 128 failed or is missing";
        return;
    }
    why_ = takePrivateMounts();
    if (!why_.empty())
        return;
    ::mkdir(folder_.c_str(), 0755);
    const char* mount[] = {"/bin/mount", "-o", "loop", "-t", "ext2", image_.c_str(), folder_.c_str(), nullptr};
    if (!run(mount)) {
        why_ = "mounting the image failed (no loop devices, or no right to mount)";
        return;
    }
    mounted_ = true;
    // The file system's root belongs to root with mode 0755; the program
    // under test may run as another user.
    ::chmod(folder_.c_str(), 0777);
}

CoarseClockFolder::~CoarseClockFolder()
{
    // The loop device mount made goes with the mount (autoclear).
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
    if (!image_.empty())
        ::unlink(image_.c_str());
}

} // namespace testsupport
