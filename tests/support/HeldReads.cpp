/*
 * Interposes pread and pread64 so a test can freeze a read of one file midway. The constructor
 * records the file's device and inode in a shared Hold. Every large read on a matching file marks
 * the hold reached and waits until release or five seconds pass. The test waits with reached, lets
 * the reader go with release, and learns what happened through gaveUp and readsAfterRelease. With
 * Threads::Marked only threads that called holdHere are held.
 */
#include "HeldReads.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

namespace {

// No read of SQLite's asks for more than its largest page.
constexpr size_t kLargestPage = 65536;
// A held reader waits at most this long, so a test that never releases cannot hang the reading
// thread for good.
constexpr auto kHoldAtMost = std::chrono::seconds(5);
// reached() waits this long for a reader to arrive before answering false.
constexpr auto kReachWithin = std::chrono::seconds(10);

struct Hold {
    // Device and inode identify the file whatever path or descriptor a reader used to open it.
    dev_t device = 0;
    ino_t inode = 0;
    HeldReads::Threads threads = HeldReads::Threads::Marked;
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool released = false;
    bool gaveUp = false;
    // Matching reads that arrive after release pass straight through and are counted here.
    int afterRelease = 0;
};

std::mutex& holdMutex()
{
    static std::mutex* mutex = new std::mutex(); // pread may come late in the exit
    return *mutex;
}

std::shared_ptr<Hold>& current()
{
    static auto* hold = new std::shared_ptr<Hold>();
    return *hold;
}

// Per thread, set by holdHere; it only matters under Threads::Marked.
thread_local bool marked = false;

std::shared_ptr<Hold> currentHold()
{
    std::lock_guard<std::mutex> lock(holdMutex());
    return current();
}

// Holds the read of `count` bytes of `fd` when the test says so.
void arrive(int fd, size_t count)
{
    // Only reads longer than one page are held: a 4096-byte read passes, one of 65537 bytes or
    // more is checked.
    if (count <= kLargestPage)
        return;
    const std::shared_ptr<Hold> hold = currentHold();
    if (!hold || (hold->threads == HeldReads::Threads::Marked && !marked))
        return;
    struct stat info {};
    // When fstat fails or the file is another one, the read goes on unheld.
    if (::fstat(fd, &info) != 0 || info.st_dev != hold->device || info.st_ino != hold->inode)
        return;
    std::unique_lock<std::mutex> lock(hold->mutex);
    if (hold->released) {
        ++hold->afterRelease;
        return;
    }
    hold->reached = true;
    hold->changed.notify_all();
    // wait_for returns false only on timeout with released still false; the hold then marks itself
    // given up and released, so later readers pass and are counted.
    if (!hold->changed.wait_for(lock, kHoldAtMost, [&hold] { return hold->released; })) {
        hold->gaveUp = true;
        hold->released = true;
    }
}

// Holds the read when the test says so; errno stays as it was.
void holdIfAsked(int fd, size_t count)
{
    // errno is restored because fstat and the waits may set it, and pread's caller should see only
    // the real call's errno.
    const int error = errno;
    arrive(fd, count);
    errno = error;
}

} // namespace

HeldReads::HeldReads(const std::string& path, Threads threads)
{
    auto hold = std::make_shared<Hold>();
    struct stat info {};
    ::stat(path.c_str(), &info);
    hold->device = info.st_dev;
    hold->inode = info.st_ino;
    hold->threads = threads;
    std::lock_guard<std::mutex> lock(holdMutex());
    current() = std::move(hold);
}

HeldReads::~HeldReads()
{
    // Releasing first lets any held reader go before the hold leaves the shared slot.
    release();
    std::lock_guard<std::mutex> lock(holdMutex());
    current().reset();
}

void HeldReads::holdHere()
{
    marked = true;
}

bool HeldReads::reached() const
{
    const std::shared_ptr<Hold> hold = currentHold();
    // Needs a live HeldReads: with none the slot is empty and the hold is dereferenced unchecked.
    std::unique_lock<std::mutex> lock(hold->mutex);
    return hold->changed.wait_for(lock, kReachWithin, [&hold] { return hold->reached; });
}

void HeldReads::release()
{
    const std::shared_ptr<Hold> hold = currentHold();
    if (!hold)
        return;
    std::lock_guard<std::mutex> lock(hold->mutex);
    hold->released = true;
    hold->changed.notify_all();
}

bool HeldReads::gaveUp() const
{
    const std::shared_ptr<Hold> hold = currentHold();
    std::lock_guard<std::mutex> lock(hold->mutex);
    return hold->gaveUp;
}

int HeldReads::readsAfterRelease() const
{
    const std::shared_ptr<Hold> hold = currentHold();
    std::lock_guard<std::mutex> lock(hold->mutex);
    return hold->afterRelease;
}

} // namespace testsupport

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    using Call = ssize_t (*)(int, void*, size_t, off_t);
    static const Call call = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "pread"));
    // The hold comes before the real read, so a held reader stops before any data is read.
    testsupport::holdIfAsked(fd, count);
    return call(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset)
{
    using Call = ssize_t (*)(int, void*, size_t, off64_t);
    static const Call call = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "pread64"));
    testsupport::holdIfAsked(fd, count);
    return call(fd, buffer, count, offset);
}
