#include "WritableFolderLock.h"

#include "DataFolders.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

WritableFolderLock::Result WritableFolderLock::take()
{
    static std::mutex mutex;
    // Never closed: closing the descriptor would let the lock go.
    static int heldDescriptor = -1;
    std::lock_guard<std::mutex> lock(mutex);

    Result result;
    result.folder = writableFolderPath();
    if (heldDescriptor >= 0) {
        result.outcome = Outcome::Held;
        return result;
    }
    // Read-only is enough for flock, and a folder can be opened no other
    // way. A link in place of the writable folder is the user's choice of
    // where the settings and the data live: it is followed.
    const int fd = ::open(result.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        result.reason = std::strerror(errno);
        return result;
    }
    int locked;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        // Anything else (ENOLCK, EOPNOTSUPP): the file system keeps no
        // locks.
        if (error == EWOULDBLOCK) {
            result.outcome = Outcome::InUse;
        } else {
            result.reason = std::strerror(error);
        }
        return result;
    }
    heldDescriptor = fd;
    removeDataFolderLeftovers(dataFolderLocation());
    result.outcome = Outcome::Held;
    return result;
}
