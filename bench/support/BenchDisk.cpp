/*
 * Times the program's syncs and SQLite's writes into one database file while a BenchDisk lives,
 * and can slow them down. fsync and fdatasync are replaced outright and forward to the next
 * definition found by dlsym. SQLite's unix VFS gets timedWrite in place of its pwrite64, which
 * forwards to the saved original. The constructor fills the shared atomics and names before
 * raising `watching`, and the destructor lowers it before restoring pwrite64.
 */
#include "BenchDisk.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using SyncCall = int (*)(int);
using WriteCall = ssize_t (*)(int, const void*, size_t, off_t);

// Read first by every hooked call; while false the hooks add no delay and record nothing.
std::atomic<bool> watching{false};
std::atomic<int64_t> syncDelayNs{0};
std::atomic<int64_t> writeDelayNs{0};
std::atomic<int64_t> logWriteDelayNs{0};
// Running maximum over all syncs in nanoseconds, delay included, raised only by the
// compare-exchange loop in timedSync.
std::atomic<int64_t> longestSyncNs{0};
std::atomic<int64_t> writes{0};
std::atomic<int64_t> writeNs{0};
// Set before `watching` is raised and left alone while it is.
std::string database;
std::string databaseLog;
// SQLite's own pwrite64, saved before timedWrite replaces it, so the hook can forward to it and
// the destructor can put it back.
WriteCall libraryWrite = nullptr;

int64_t nanosecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// Whether `fd` is open on `file`. Called from inside SQLite, which no
// exception may cross: it allocates nothing.
bool isOpenOn(int fd, const std::string& file) noexcept
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    // readlink does not terminate the path, so the length is compared before the bytes; a relative
    // or symlinked `file` never matches the kernel's resolved path.
    const ssize_t length = ::readlink(link, path, sizeof path);
    return length > 0 && static_cast<size_t>(length) == file.size() &&
           std::memcmp(path, file.data(), file.size()) == 0;
}

int timedSync(SyncCall library, int fd) noexcept
{
    if (!watching.load())
        return library(fd);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::nanoseconds(syncDelayNs.load()));
    const int result = library(fd);
    // Kept so the caller sees the sync's own errno after the timing work.
    const int error = errno;
    const int64_t ns = nanosecondsSince(start);
    // On failure compare_exchange_weak reloads `longest`, so the loop also stops once another
    // thread has stored a larger value: 3 ms stored and 5 ms measured stores 5 ms.
    int64_t longest = longestSyncNs.load();
    while (ns > longest && !longestSyncNs.compare_exchange_weak(longest, ns)) {
    }
    errno = error;
    return result;
}

ssize_t timedWrite(int fd, const void* bytes, size_t count, off_t offset) noexcept
{
    if (!watching.load())
        return libraryWrite(fd, bytes, count, offset);
    // Log writes are only delayed, never counted or timed; with no log delay the readlink for the
    // log is skipped.
    if (logWriteDelayNs.load() > 0 && isOpenOn(fd, databaseLog)) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(logWriteDelayNs.load()));
        return libraryWrite(fd, bytes, count, offset);
    }
    if (!isOpenOn(fd, database))
        return libraryWrite(fd, bytes, count, offset);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::nanoseconds(writeDelayNs.load()));
    const ssize_t result = libraryWrite(fd, bytes, count, offset);
    const int error = errno;
    ++writes;
    // The time includes the added delay.
    writeNs += nanosecondsSince(start);
    errno = error;
    return result;
}

} // namespace

BenchDisk::BenchDisk(const std::string& path, std::chrono::milliseconds syncDelay,
                     std::chrono::milliseconds writeDelay, std::chrono::milliseconds logWriteDelay)
{
    database = path;
    databaseLog = path + "-wal";
    syncDelayNs = std::chrono::duration_cast<std::chrono::nanoseconds>(syncDelay).count();
    writeDelayNs = std::chrono::duration_cast<std::chrono::nanoseconds>(writeDelay).count();
    logWriteDelayNs = std::chrono::duration_cast<std::chrono::nanoseconds>(logWriteDelay).count();
    longestSyncNs = 0;
    writes = 0;
    writeNs = 0;
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    // Taken before the swap; taking it after would make timedWrite call itself.
    libraryWrite = reinterpret_cast<WriteCall>(vfs->xGetSystemCall(vfs, "pwrite64"));
    vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&timedWrite));
    watching = true;
}

BenchDisk::~BenchDisk()
{
    // Lowered first, so a write between here and the restore passes straight through.
    watching = false;
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(libraryWrite));
}

double BenchDisk::longestSyncMs() const
{
    // 2,500,000 ns reads as 2.5 ms.
    return static_cast<double>(longestSyncNs.load()) / 1e6;
}

int64_t BenchDisk::databaseWrites() const
{
    return writes.load();
}

double BenchDisk::databaseWriteMs() const
{
    return static_cast<double>(writeNs.load()) / 1e6;
}

extern "C" int fsync(int fd)
{
    // Looked up once, on the first call, from the next library in search order.
    static const SyncCall library = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, "fsync"));
    return timedSync(library, fd);
}

extern "C" int fdatasync(int fd)
{
    static const SyncCall library = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, "fdatasync"));
    return timedSync(library, fd);
}
