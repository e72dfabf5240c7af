#include "FailingAllocation.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <pthread.h>

namespace {

// Plain data: read by operator new at any point of a thread's life.
thread_local bool armed = false;
thread_local uint64_t countdown = 0;
thread_local size_t atLeast = 0;
thread_local bool failedHere = false;

// The one armed for a thread of a name (onThread): its name, and the
// allocations of such threads still to go before the one that fails.
char threadName[16];
std::atomic<uint64_t> threadCountdown{0};
std::atomic<bool> threadFailed{false};

bool failsOnThisThread()
{
    if (threadCountdown.load() == 0)
        return false;
    char name[16] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || std::strcmp(name, threadName) != 0)
        return false;
    uint64_t left = threadCountdown.load();
    while (left > 0 && !threadCountdown.compare_exchange_weak(left, left - 1)) {
    }
    if (left != 1)
        return false;
    threadFailed = true;
    return true;
}

void* allocate(std::size_t size)
{
    if (armed && (atLeast > 0 ? size >= atLeast : --countdown == 0)) {
        armed = false;
        failedHere = true;
        throw std::bad_alloc();
    }
    if (failsOnThisThread())
        throw std::bad_alloc();
    if (void* memory = std::malloc(size > 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

} // namespace

FailingAllocation::FailingAllocation(uint64_t nth, size_t bytes)
{
    armed = nth > 0 || bytes > 0;
    countdown = nth;
    atLeast = bytes;
    failedHere = false;
}

FailingAllocation FailingAllocation::onThread(const char* name, uint64_t nth)
{
    FailingAllocation failing;
    failing.onThread_ = true;
    threadCountdown = 0;
    std::snprintf(threadName, sizeof threadName, "%s", name);
    threadFailed = false;
    threadCountdown = nth;
    return failing;
}

FailingAllocation::FailingAllocation(FailingAllocation&& other) noexcept
    : onThread_(other.onThread_)
{
    other.owner_ = false;
}

FailingAllocation::~FailingAllocation()
{
    if (!owner_)
        return;
    if (onThread_)
        threadCountdown = 0;
    else
        armed = false;
}

bool FailingAllocation::failed() const
{
    return onThread_ ? threadFailed.load() : failedHere;
}

// The program's allocations all go through these while it links this file
// (with their matching releases, so that a checker of pairs sees malloc
// and free).
void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
