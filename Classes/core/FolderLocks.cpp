#include "FolderLocks.h"

#include "DataFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FolderId = std::pair<dev_t, ino_t>;

// Everything below is guarded by it.
std::mutex& locksMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The result of the start that was not refused, once there was one.
bool started = false;
FolderLocks::Result startResult;
// The folders this process holds, the writable folder and the data
// folders. Their descriptors are never closed: closing one would let its
// lock go. A folder held open keeps its identity even when it is deleted,
// so no other folder ever takes it.
std::vector<FolderId> heldFolders;

// Opens the folder at `path`, a link in its place followed: the
// descriptor, or -1 with the lock Unavailable and the reason.
int openFolder(const std::string& path, FolderLocks::Lock& lock)
{
    lock.folder = path;
    // Read-only is enough for flock, and a folder can be opened no other
    // way.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        lock.outcome = FolderLocks::Outcome::Unavailable;
        lock.reason = std::strerror(errno);
    }
    return fd;
}

// Takes the lock of the folder open as `fd`: true when held, else the
// descriptor is closed and the outcome and the reason are in `lock`.
bool lockOpenFolder(int fd, FolderLocks::Lock& lock)
{
    int locked;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        lock.outcome = FolderLocks::Outcome::Held;
        return true;
    }
    const int error = errno;
    ::close(fd);
    // Anything else (ENOLCK, EOPNOTSUPP): the file system keeps no locks.
    if (error == EWOULDBLOCK) {
        lock.outcome = FolderLocks::Outcome::InUse;
    } else {
        lock.outcome = FolderLocks::Outcome::Unavailable;
        lock.reason = std::strerror(error);
    }
    return false;
}

// The folder at `path` opened and locked: the descriptor that holds the
// lock, or -1 with the outcome and the reason in `lock`.
int lockFolder(const std::string& path, FolderLocks::Lock& lock)
{
    const int fd = openFolder(path, lock);
    return fd >= 0 && lockOpenFolder(fd, lock) ? fd : -1;
}

FolderId identity(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return {0, 0};
    return {info.st_dev, info.st_ino};
}

// Holds the folder at `path`, a link in its place followed, unless it is
// one of `held` already: true when held then, its identity added to
// `held`; else the outcome and the reason in `lock`.
bool holdFolder(const std::string& path, std::vector<FolderId>& held, FolderLocks::Lock& lock)
{
    const int fd = openFolder(path, lock);
    if (fd < 0)
        return false;
    // A second lock of this process on a folder it holds (a data folder
    // that leads back to the writable folder, or one held since the start)
    // would be refused by its own first one.
    const FolderId id = identity(fd);
    if (std::find(held.begin(), held.end(), id) != held.end()) {
        ::close(fd);
        lock.outcome = FolderLocks::Outcome::Held;
        return true;
    }
    if (!lockOpenFolder(fd, lock))
        return false;
    held.push_back(id);
    return true;
}

} // namespace

FolderLocks::Result FolderLocks::take()
{
    std::lock_guard<std::mutex> guard(locksMutex());
    if (started)
        return startResult;

    Result result;
    // A link in place of the writable folder is the user's choice of where
    // the settings and the data live: it is followed.
    const int writable = lockFolder(writableFolderPath(), result.writable);
    if (result.writable.outcome == Outcome::InUse)
        return result;
    // No other program holds the writable folder: the data folder may be
    // made now, and must be before it can be locked.
    dataFolderFailure();
    std::vector<FolderId> held;
    if (writable >= 0)
        held.push_back(identity(writable));
    const bool dataHeld = holdFolder(dataFolderLocation(), held, result.data);
    if (result.data.outcome == Outcome::InUse) {
        if (writable >= 0)
            ::close(writable);
        return result;
    }
    // Of another program, only one that has ended can have left
    // temporaries in a folder that both locks keep from any other.
    if (writable >= 0 && dataHeld)
        removeDataFolderLeftovers(dataFolderLocation());
    heldFolders = held;
    started = true;
    startResult = result;
    return result;
}

void FolderLocks::holdDataFolder(const std::string& path)
{
    std::lock_guard<std::mutex> guard(locksMutex());
    if (!started)
        return;
    Lock lock;
    holdFolder(path, heldFolders, lock);
}
