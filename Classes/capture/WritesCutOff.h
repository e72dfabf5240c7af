#pragma once

#include <atomic>
#include <cstdint>

// While one lives, the writes SQLite makes on this thread fail once the
// steady clock has passed the point `cutOff` holds (its nanoseconds; 0 for
// none, which another thread may set at any time), as on a disk that went
// away: errno ECANCELED. The live recording's writer writes under one, so
// that the close need not wait for a disk that takes seconds a write: the
// commit under way fails, SQLite keeps nothing of it, and the writer drops
// what it held.
class WritesCutOff {
public:
    explicit WritesCutOff(const std::atomic<int64_t>& cutOff);
    ~WritesCutOff();
    WritesCutOff(const WritesCutOff&) = delete;
    WritesCutOff& operator=(const WritesCutOff&) = delete;

    // Whether the writes of this thread are cut off now; errno is then
    // ECANCELED. Allocates nothing: SQLite's replaced calls ask it.
    static bool passed() noexcept;

private:
    const std::atomic<int64_t>* outer_;
};
