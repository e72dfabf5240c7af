#include "DatabaseWrites.h"

#include <sqlite3.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t, off_t);

struct Watched {
    WriteCall library;
    dev_t device;
    ino_t inode;
    DatabaseWrites::Seen seen;
};

// Copied under the mutex by each write: a write still under way when the
// watch ends keeps what it began with.
std::mutex watchMutex;
std::shared_ptr<const Watched> current;

// Called from inside SQLite, which no exception may cross: a write whose
// watch throws fails as one without memory.
ssize_t watchedWrite(int fd, const void* bytes, size_t count, off_t offset) noexcept
{
    const int error = errno;
    std::shared_ptr<const Watched> watched;
    try {
        {
            std::lock_guard<std::mutex> lock(watchMutex);
            watched = current;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && opened.st_dev == watched->device && opened.st_ino == watched->inode) {
            if (const int refused = watched->seen()) {
                errno = refused;
                return -1;
            }
        }
    } catch (...) {
        errno = ENOMEM;
        return -1;
    }
    errno = error;
    return watched->library(fd, bytes, count, offset);
}

} // namespace

DatabaseWrites::DatabaseWrites(const std::string& path, Seen seen)
{
    struct stat file {};
    ::stat(path.c_str(), &file);
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    {
        std::lock_guard<std::mutex> lock(watchMutex);
        current = std::make_shared<const Watched>(
            Watched{reinterpret_cast<WriteCall>(vfs->xGetSystemCall(vfs, "pwrite64")), file.st_dev, file.st_ino,
                    std::move(seen)});
    }
    vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&watchedWrite));
}

DatabaseWrites::~DatabaseWrites()
{
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    std::lock_guard<std::mutex> lock(watchMutex);
    vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(current->library));
}
