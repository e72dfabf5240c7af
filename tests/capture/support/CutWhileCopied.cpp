#include "CutWhileCopied.h"

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

std::atomic<bool> active{false};
std::string cutPath;
dev_t device = 0;
ino_t inode = 0;
uint64_t cutBy = 0;
bool holesTold = true;
std::atomic<int> cutCount{0};
std::atomic<int> emptyCount{0};

// The descriptor is of the file being cut, while a CutWhileCopied lives;
// errno stays as it was.
bool watched(int fd)
{
    if (!active.load())
        return false;
    const int error = errno;
    struct stat info {};
    const bool same = ::fstat(fd, &info) == 0 && info.st_dev == device && info.st_ino == inode;
    errno = error;
    return same;
}

// Where the file system tells no holes, the offset of the next data or
// hole is no place it knows of.
bool refusedSeek(int fd, int whence)
{
    if ((whence != SEEK_DATA && whence != SEEK_HOLE) || holesTold || !watched(fd))
        return false;
    errno = EINVAL;
    return true;
}

template <typename Call>
Call next(const char* name)
{
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

} // namespace

CutWhileCopied::CutWhileCopied(const std::string& path, uint64_t slice, bool tellHoles)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    cutPath = path;
    device = info.st_dev;
    inode = info.st_ino;
    cutBy = slice;
    holesTold = tellHoles;
    cutCount = 0;
    emptyCount = 0;
    active = true;
}

CutWhileCopied::~CutWhileCopied()
{
    active = false;
}

int CutWhileCopied::cuts() const
{
    return cutCount.load();
}

int CutWhileCopied::emptyCopies() const
{
    return emptyCount.load();
}

extern "C" off_t lseek(int fd, off_t offset, int whence)
{
    using Call = off_t (*)(int, off_t, int);
    static const Call call = next<Call>("lseek");
    return refusedSeek(fd, whence) ? -1 : call(fd, offset, whence);
}

extern "C" off64_t lseek64(int fd, off64_t offset, int whence)
{
    using Call = off64_t (*)(int, off64_t, int);
    static const Call call = next<Call>("lseek64");
    return refusedSeek(fd, whence) ? -1 : call(fd, offset, whence);
}

extern "C" ssize_t copy_file_range(int in, off64_t* inAt, int out, off64_t* outAt, size_t length, unsigned int flags)
{
    using Call = ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int);
    static const Call call = next<Call>("copy_file_range");
    const bool fromFile = watched(in);
    struct stat info {};
    if (fromFile && inAt && *inAt == 0 && ::fstat(in, &info) == 0) {
        // By its name: the copy reads it through a descriptor that may not
        // write.
        const off_t size = info.st_size > static_cast<off_t>(cutBy) ? info.st_size - static_cast<off_t>(cutBy) : 0;
        if (::truncate(cutPath.c_str(), size) == 0)
            ++cutCount;
    }
    const ssize_t copied = call(in, inAt, out, outAt, length, flags);
    if (fromFile && copied == 0)
        ++emptyCount;
    return copied;
}
