/*
 * Replaces fsync for the test program. The constructor installs a callback in a process-wide slot
 * guarded by a mutex. Each fsync copies that slot under the lock and calls the callback with the
 * file's path outside it. It then either fails with the returned errno or goes on to the next
 * fsync found by dlsym.
 */
#include "FileSyncs.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>

#include <dlfcn.h>
#include <unistd.h>

namespace testsupport {

namespace {

std::mutex& watchMutex()
{
    static std::mutex* mutex = new std::mutex(); // fsync may come late in the exit
    return *mutex;
}

std::shared_ptr<FileSyncs::Seen>& watch()
{
    // Like the mutex, never freed, so an fsync during static destruction still finds the slot.
    static auto* seen = new std::shared_ptr<FileSyncs::Seen>();
    return *seen;
}

using SyncCall = int (*)(int);

SyncCall librarySync()
{
    static const SyncCall call = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, "fsync"));
    return call;
}

std::string pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    // readlink does not terminate its buffer, so the length bounds the string; a closed descriptor
    // gives an empty path.
    const ssize_t length = ::readlink(link, path, sizeof path);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

} // namespace

FileSyncs::FileSyncs(Seen seen)
{
    std::lock_guard<std::mutex> lock(watchMutex());
    watch() = std::make_shared<Seen>(std::move(seen));
}

FileSyncs::~FileSyncs()
{
    std::lock_guard<std::mutex> lock(watchMutex());
    watch().reset();
}

} // namespace testsupport

extern "C" int fsync(int fd)
{
    using namespace testsupport;
    std::shared_ptr<FileSyncs::Seen> seen;
    {
        // errno is saved and restored so the locking cannot change what the caller sees on
        // success.
        const int error = errno;
        std::lock_guard<std::mutex> lock(watchMutex());
        // The copy keeps the callback alive if the FileSyncs is destroyed while it runs, and lets
        // it block without holding the lock.
        seen = watch();
        errno = error;
    }
    if (seen) {
        if (const int error = (*seen)(pathOf(fd))) {
            errno = error;
            return -1;
        }
    }
    return librarySync()(fd);
}
