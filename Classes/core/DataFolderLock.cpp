/*
 * Takes an exclusive flock on a lock file in the data folder, once per process, and keeps the
 * descriptor open for good. A static mutex serialises callers. A failed attempt leaves the
 * descriptor at -1, so a later call tries again.
 */
#include "DataFolderLock.h"

#include "DataFolders.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const DataFolderLock::kFileName = ".trevalo.lock";

DataFolderLock::Result DataFolderLock::take()
{
    static std::mutex mutex;
    // Never closed: closing the descriptor would let the lock go.
    static int heldDescriptor = -1;
    std::lock_guard<std::mutex> lock(mutex);

    Result result;
    result.folder = dataFolderPath();
    // Once the lock is held, later calls report Held without touching the file again.
    if (heldDescriptor >= 0) {
        result.outcome = Outcome::Held;
        return result;
    }
    // Not through a link, and without blocking on whatever else might
    // have the name.
    const std::string path = result.folder + kFileName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        result.reason = std::strerror(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.reason = "not a regular file";
        ::close(fd);
        return result;
    }
    int locked;
    // Non-blocking, so a lock held by another process fails at once. An interrupted call is simply
    // retried.
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            result.outcome = Outcome::InUse;
        } else {
            result.reason = std::strerror(error);
        }
        return result;
    }
    heldDescriptor = fd;
    // Leftovers are removed only by the call that actually takes the lock.
    removeDataFolderLeftovers(result.folder);
    result.outcome = Outcome::Held;
    return result;
}
