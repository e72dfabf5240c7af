#pragma once

#include <atomic>
#include <cstdint>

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
