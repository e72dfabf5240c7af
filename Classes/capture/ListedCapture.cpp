#include "ListedCapture.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CaptureFile::BesideFault faultOf(const std::string& path, const struct stat& info)
{
    CaptureFile::BesideFault fault;
    if (S_ISLNK(info.st_mode))
        fault.kind = CaptureFile::BesideFault::Link;
    else if (!S_ISREG(info.st_mode))
        fault.kind = CaptureFile::BesideFault::NotRegularFile;
    else
        return fault;
    fault.path = path;
    return fault;
}

} // namespace

CaptureFile::BesideFault ListedCapture::faultAt(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return CaptureFile::BesideFault();
    return faultOf(path, info);
}

int ListedCapture::open(const std::string& path, CaptureFile::BesideFault& fault)
{
    fault = CaptureFile::BesideFault();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        fault = faultAt(path);
        errno = error;
        return -1;
    }
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = ENXIO;
    else
        return fd;
    if (error == ENXIO)
        fault = faultOf(path, info);
    ::close(fd);
    errno = error;
    return -1;
}

bool ListedCapture::isAt(int fd, const std::string& path)
{
    struct stat opened {};
    struct stat atName {};
    return fd >= 0 && ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &atName) == 0 &&
           S_ISREG(opened.st_mode) && S_ISREG(atName.st_mode) && opened.st_dev == atName.st_dev &&
           opened.st_ino == atName.st_ino;
}
