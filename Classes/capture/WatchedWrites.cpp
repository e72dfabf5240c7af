/*
 * Keeps a per-thread pointer to the Watch of the innermost WatchedWrites, and the destructor puts
 * back the outer one. SQLite's replaced write calls get begin() and end() from here: begin()
 * refuses a write past the cut-off, and end() adds each write's elapsed nanoseconds to spent.
 */
#include "WatchedWrites.h"

#include "CaptureFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

// The watch of this thread's writes, null when none.
thread_local WatchedWrites::Watch* writeWatch = nullptr;

} // namespace

int64_t WatchedWrites::Watch::spentAt(int64_t now) const
{
    const int64_t start = since.load();
    // since is 0 between writes, so only a write under way adds its time so far; a start not
    // before now adds nothing.
    return spent.load() + (start > 0 && now > start ? now - start : 0);
}

bool WatchedWrites::awaitEndBy(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                               std::chrono::steady_clock::time_point until, const Watch& watch,
                               const std::function<bool()>& ended)
{
    using Clock = std::chrono::steady_clock;
    changed.wait_until(lock, until, ended);
    // The linger runs from the later of the deadline and the first wait's return, so a late
    // wake-up still gets the full kCloseLingerMs.
    const Clock::time_point lingerUntil = std::max(until, Clock::now()) + std::chrono::milliseconds(kCloseLingerMs);
    // A write's beginning is not signalled: it is looked for now and then.
    while (!ended() && watch.since.load() == 0 && Clock::now() < lingerUntil)
        changed.wait_for(lock, std::chrono::milliseconds(10), ended);
    return ended();
}

WatchedWrites::WatchedWrites(Watch& watch)
    : outer_(writeWatch)
{
    // The replaced calls that ask begin() are in place from then on.
    CaptureFile::refuseFilesThatBlock();
    writeWatch = &watch;
}

WatchedWrites::~WatchedWrites()
{
    writeWatch = outer_;
}

int64_t WatchedWrites::now() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool WatchedWrites::cutOff() noexcept
{
    const Watch* watch = writeWatch;
    if (!watch)
        return false;
    const int64_t at = watch->cutOff.load();
    return at != 0 && now() >= at;
}

bool WatchedWrites::begin() noexcept
{
    Watch* watch = writeWatch;
    if (!watch)
        return true;
    if (cutOff()) {
        errno = ECANCELED;
        return false;
    }
    watch->since = now();
    return true;
}

void WatchedWrites::end() noexcept
{
    Watch* watch = writeWatch;
    if (!watch)
        return;
    // Reading and clearing the start in one step means an end() with no begin() before it adds
    // nothing.
    const int64_t start = watch->since.exchange(0);
    if (start > 0)
        watch->spent += now() - start;
}
