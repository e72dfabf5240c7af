#include "FailingAllocation.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include <dlfcn.h>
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

// On while one of the operators below is inside the one it hands the
// allocation to: the C++ library's array and nothrow forms call the plain
// operator new, which is then this file's again and must neither count nor
// fail the same allocation a second time.
thread_local bool handingOver = false;

// Whether the allocation of `size` bytes now made on this thread is the
// one that fails.
bool failsNow(std::size_t size)
{
    if (handingOver)
        return false;
    if (armed && (atLeast > 0 ? size >= atLeast : --countdown == 0)) {
        armed = false;
        failedHere = true;
        return true;
    }
    return failsOnThisThread();
}

// The definition of the operator `name` (its mangled name) that this file's
// replaces: the C++ library's, or a sanitizer's, which comes before it.
// Each operator new hands its allocations to its own next definition and
// leaves every operator delete as it is, so that what an allocation is
// released with is always the release of whoever made it: a sanitizer sees
// its own pairs of new and delete, and still checks them.
void* nextDefinition(const char* name)
{
    void* next = ::dlsym(RTLD_NEXT, name);
    if (!next) {
        std::fprintf(stderr, "FailingAllocation: no %s to hand allocations to\n", name);
        std::abort();
    }
    return next;
}

using New = void* (*)(std::size_t);
using NewNothrow = void* (*)(std::size_t, const std::nothrow_t&) noexcept;

template <typename Operator, typename... Arguments>
void* handOver(Operator next, Arguments&&... arguments)
{
    struct Inside {
        const bool was = handingOver;
        Inside() { handingOver = true; }
        ~Inside() { handingOver = was; }
    } inside;
    return next(std::forward<Arguments>(arguments)...);
}

// std::size_t is unsigned long ("m" in a mangled name) on the systems this
// builds for.
static_assert(std::is_same_v<std::size_t, unsigned long>);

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

// Every allocation of the program through operator new or new[], also the
// nothrow forms (which return null where the others throw), is looked at
// here while it links this file; the aligned forms are left to the library.
void* operator new(std::size_t size)
{
    static const auto next = reinterpret_cast<New>(nextDefinition("_Znwm"));
    if (failsNow(size))
        throw std::bad_alloc();
    return handOver(next, size);
}

void* operator new[](std::size_t size)
{
    static const auto next = reinterpret_cast<New>(nextDefinition("_Znam"));
    if (failsNow(size))
        throw std::bad_alloc();
    return handOver(next, size);
}

void* operator new(std::size_t size, const std::nothrow_t& nothrow) noexcept
{
    static const auto next = reinterpret_cast<NewNothrow>(nextDefinition("_ZnwmRKSt9nothrow_t"));
    if (failsNow(size))
        return nullptr;
    return handOver(next, size, nothrow);
}

void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept
{
    static const auto next = reinterpret_cast<NewNothrow>(nextDefinition("_ZnamRKSt9nothrow_t"));
    if (failsNow(size))
        return nullptr;
    return handOver(next, size, nothrow);
}
