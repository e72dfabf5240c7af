#pragma once
// Memory that runs out, on the calling thread, for the time a
// FailingAllocation lives: one allocation through operator new throws
// std::bad_alloc, as it does when the system has no memory to give: the
// n-th from now, or the first of at least a given size. A machine without
// memory cannot be had in a test; this replaces the global operator new of
// the test program that uses it (the seam C++ offers for it). Other
// threads, and SQLite's own allocations, are not touched; onThread fails
// one on another thread, told by its name, such as a thread the code under
// test runs of its own.
#include <cstddef>
#include <cstdint>

class FailingAllocation {
public:
    // The `nth` allocation from now fails (1: the next one).
    static FailingAllocation nth(uint64_t nth) { return FailingAllocation(nth, 0); }
    // The first allocation of `bytes` or more fails.
    static FailingAllocation ofAtLeast(size_t bytes) { return FailingAllocation(0, bytes); }
    // The `nth` allocation from now on any thread named `name` (the name
    // pthread_setname_np gave it) fails. One such at a time.
    static FailingAllocation onThread(const char* name, uint64_t nth);
    ~FailingAllocation();
    FailingAllocation(FailingAllocation&& other) noexcept;
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
    FailingAllocation& operator=(FailingAllocation&&) = delete;

    // The allocation has failed (since this was made).
    bool failed() const;

private:
    FailingAllocation(uint64_t nth, size_t bytes);
    FailingAllocation() = default;
    bool owner_ = true;
    bool onThread_ = false;
};
