/*
 * Opens a replay's capture file only when a regular file lies at its name, and says what else lies
 * there. faultOf sorts an lstat result into link, non-regular or none. faultAt looks at a name
 * without following it. open goes through CaptureFile::openRegular and, on failure, reports the
 * fault while keeping errno. isAt compares the open descriptor's device and inode with what lies
 * at the name now.
 */
#include "ListedCapture.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CaptureFile::BesideFault faultOf(const std::string& path, const struct stat& info)
{
    CaptureFile::BesideFault fault;
    // lstat reports a link itself, so the link test must come before the regular-file test.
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
    // A name that cannot be looked at gives no fault.
    if (::lstat(path.c_str(), &info) != 0)
        return CaptureFile::BesideFault();
    return faultOf(path, info);
}

int ListedCapture::open(const std::string& path, CaptureFile::BesideFault& fault)
{
    fault = CaptureFile::BesideFault();
    struct stat info {};
    const int fd = CaptureFile::openRegular(path, &info);
    if (fd >= 0)
        return fd;
    // faultAt's lstat may overwrite errno, so the open's error is kept and restored.
    const int error = errno;
    // What was opened is no regular file; what could not be opened is
    // looked at by its name.
    fault = info.st_mode != 0 ? faultOf(path, info) : faultAt(path);
    errno = error;
    return -1;
}

bool ListedCapture::isAt(int fd, const std::string& path)
{
    struct stat opened {};
    struct stat atName {};
    // Both sides must be regular files with the same device and inode; a name since replaced, or
    // turned into a link, gives false.
    return fd >= 0 && ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &atName) == 0 &&
           S_ISREG(opened.st_mode) && S_ISREG(atName.st_mode) && opened.st_dev == atName.st_dev &&
           opened.st_ino == atName.st_ino;
}
