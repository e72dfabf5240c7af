#include "FolderLocks.h"

#include "AppConstants.h"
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
// The data folder the start opened, never closed either
// (dataFolderDescriptor); -1 when none.
int startDataFolder = -1;

// Opens the folder `name` in the folder open as `at` (AT_FDCWD: `name`
// is a path), a link in its place followed, after making it where
// `make` asks and it is missing: the descriptor, or -1 with the lock
// Unavailable and the reason.
int openFolderAt(int at, const std::string& name, bool make, FolderLocks::Lock& lock)
{
    int madeError = 0;
    if (make && ::mkdirat(at, name.c_str(), 0777) != 0 && errno != EEXIST)
        madeError = errno;
    // Read-only is enough for flock, and a folder can be opened no other
    // way.
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // A folder that could not be made is missing for that reason.
        const int error = errno == ENOENT && madeError != 0 ? madeError : errno;
        lock.outcome = FolderLocks::Outcome::Unavailable;
        lock.reason = std::strerror(error);
    }
    return fd;
}

// Takes the lock of the folder open as `fd`: true when held, else the
// outcome and the reason are in `lock` (the descriptor stays open).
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
    // Anything else (ENOLCK, EOPNOTSUPP): the file system keeps no locks.
    if (errno == EWOULDBLOCK) {
        lock.outcome = FolderLocks::Outcome::InUse;
    } else {
        lock.outcome = FolderLocks::Outcome::Unavailable;
        lock.reason = std::strerror(errno);
    }
    return false;
}

FolderId identity(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return {0, 0};
    return {info.st_dev, info.st_ino};
}

// Locks the folder open as `fd` unless it is one of `held` already: true
// when held then, its identity added to `held`; else the outcome and the
// reason in `lock`. The descriptor stays open either way.
bool holdOpenFolder(int fd, std::vector<FolderId>& held, FolderLocks::Lock& lock)
{
    // A second lock of this process on a folder it holds (a data folder
    // that leads back to the writable folder, or one held since the start)
    // would be refused by its own first one.
    const FolderId id = identity(fd);
    if (std::find(held.begin(), held.end(), id) != held.end()) {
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
    result.writable.folder = writableFolderPath();
    const int writable = openFolderAt(AT_FDCWD, result.writable.folder, false, result.writable);
    if (writable >= 0 && !lockOpenFolder(writable, result.writable) &&
        result.writable.outcome == Outcome::InUse) {
        ::close(writable);
        return result;
    }
    // No other program holds the writable folder: the data folder may be
    // made now, and must be before it can be locked. It is the one in the
    // folder just opened, whatever stands at the writable folder's path by
    // now.
    std::vector<FolderId> held;
    if (writable >= 0 && result.writable.outcome == Outcome::Held)
        held.push_back(identity(writable));
    result.data.folder = dataFolderLocation();
    const int data = writable >= 0 ? openFolderAt(writable, AppConstants::kProductShortName, true, result.data)
                                   : openFolderAt(AT_FDCWD, result.data.folder, true, result.data);
    const bool dataHeld = data >= 0 && holdOpenFolder(data, held, result.data);
    if (result.data.outcome == Outcome::InUse) {
        ::close(data);
        if (writable >= 0)
            ::close(writable);
        return result;
    }
    // Of another program, only one that has ended can have left
    // temporaries in a folder that both locks keep from any other.
    if (result.writable.outcome == Outcome::Held && dataHeld)
        removeDataFolderLeftovers(data);
    // A writable folder that could be opened but not locked holds nothing:
    // its descriptor is of no further use. The data folder's is, locked or
    // not: the start works in it.
    if (writable >= 0 && result.writable.outcome != Outcome::Held)
        ::close(writable);
    heldFolders = held;
    startDataFolder = data;
    started = true;
    startResult = result;
    return result;
}

int FolderLocks::dataFolderDescriptor()
{
    std::lock_guard<std::mutex> guard(locksMutex());
    return startDataFolder;
}

FolderLocks::Outcome FolderLocks::holdDataFolder(const std::string& path)
{
    std::lock_guard<std::mutex> guard(locksMutex());
    if (!started)
        return Outcome::Unavailable;
    Lock lock;
    const int fd = openFolderAt(AT_FDCWD, path, false, lock);
    if (fd < 0)
        return lock.outcome;
    // Kept open when it took a lock: closing it would let the lock go. A
    // folder held open keeps its identity even when it is deleted, so no
    // other folder ever takes it.
    const bool heldBefore = std::find(heldFolders.begin(), heldFolders.end(), identity(fd)) != heldFolders.end();
    if (!holdOpenFolder(fd, heldFolders, lock) || heldBefore)
        ::close(fd);
    return lock.outcome;
}
