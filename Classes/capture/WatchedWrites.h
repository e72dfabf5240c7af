#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// The writes SQLite makes on one thread, watched for the live recording's
// writer while a WatchedWrites lives there: they fail once the steady
// clock has passed the cut-off (as on a disk that went away: errno
// ECANCELED), so that the close need not wait for a disk that takes
// seconds a write, the commit under way failing and SQLite keeping nothing
// of it; and the time they take is counted, so that other threads can tell
// a slow disk from a slow processor (the time in the writes grows only
// with the disk's).
class WatchedWrites {
public:
    // What the writes are watched by. Any thread may read or set them; all
    // are steady-clock nanoseconds.
    struct Watch {
        // The point past which the writes fail; 0 for none.
        std::atomic<int64_t> cutOff{0};
        // The time taken by the writes made so far (the watcher sets it
        // back to 0 when it likes), and the start of the one under way (0
        // when none is).
        std::atomic<int64_t> spent{0};
        std::atomic<int64_t> since{0};

        // The time the writes have taken at `now`, the one under way
        // included.
        int64_t spentAt(int64_t now) const;
    };

    // How long a close at the program's end waits past its deadline for a
    // thread that no write holds (a busy processor slows it, or the close
    // took its time before it came to it).
    static constexpr int kCloseLingerMs = 2000;

    // A close's wait at the program's end for a thread whose writes `watch`
    // watches: on `changed` under `lock` until `ended`, no later than
    // `until`, and past it only while none of those writes is under way,
    // kCloseLingerMs at most: a thread in no write ends within a moment once
    // it runs, while one that a stalled disk holds is left to it. Whether
    // `ended`.
    static bool awaitEndBy(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                           std::chrono::steady_clock::time_point until, const Watch& watch,
                           const std::function<bool()>& ended);

    explicit WatchedWrites(Watch& watch);
    ~WatchedWrites();
    WatchedWrites(const WatchedWrites&) = delete;
    WatchedWrites& operator=(const WatchedWrites&) = delete;

    // SQLite's replaced write calls call these around each write of this
    // thread: begin() is false (errno ECANCELED) when the writes are cut
    // off, and the write is then not made; end() counts its time. Neither
    // allocates.
    static bool begin() noexcept;
    static void end() noexcept;
    // Whether the writes of this thread are cut off now.
    static bool cutOff() noexcept;
    // The steady clock's nanoseconds.
    static int64_t now() noexcept;

private:
    Watch* outer_;
};
