#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

// Plain data: read by operator new at any point of a thread's life.
thread_local bool armed = false;
thread_local uint64_t countdown = 0;
thread_local size_t atLeast = 0;
thread_local bool failedHere = false;

void* allocate(std::size_t size)
{
    if (armed && (atLeast > 0 ? size >= atLeast : --countdown == 0)) {
        armed = false;
        failedHere = true;
        throw std::bad_alloc();
    }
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

FailingAllocation::FailingAllocation(FailingAllocation&& other) noexcept
{
    other.owner_ = false;
}

FailingAllocation::~FailingAllocation()
{
    if (owner_)
        armed = false;
}

bool FailingAllocation::failed() const
{
    return failedHere;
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
