/*
 * Mounts a 64 KiB tmpfs over a folder inside private mounts, then fills it with 4096-byte writes
 * until the system reports ENOSPC. A step that fails records its reason in why_ and stops there.
 * The destructor detaches the mount if one was made.
 */
#include "FullFolder.h"

#include "PrivateMounts.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace menutest {

namespace {

std::string failure(const char* what)
{
    // It reads errno, so it must be called straight after the failing call.
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

FullFolder::FullFolder(const std::string& folder)
    : folder_(folder)
{
    why_ = testsupport::takePrivateMounts();
    if (!why_.empty())
        return;
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
        why_ = failure("mount");
        return;
    }
    // Set before filling, so the destructor unmounts even when the filler fails.
    mounted_ = true;
    const std::string filler = folder_ + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why_ = failure("open");
        return;
    }
    const std::vector<char> block(4096, 'x');
    ssize_t written = 0;
    while ((written = ::write(fd, block.data(), block.size())) > 0) {
    }
    // errno is taken before close, which could change it; a write returning 0 leaves no error.
    const int error = written < 0 ? errno : 0;
    ::close(fd);
    if (error != ENOSPC)
        why_ = "the filler stopped without filling the disk";
}

FullFolder::~FullFolder()
{
    // MNT_DETACH detaches the mount at once, even while it is busy.
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}

} // namespace menutest
