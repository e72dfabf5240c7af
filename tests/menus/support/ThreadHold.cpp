/*
 * Pauses one thread in hold() until release() or a ten-second limit, and reached() lets another
 * thread wait for that arrival; all the state sits under one mutex.
 */
#include "ThreadHold.h"

#include <chrono>

namespace {

constexpr std::chrono::seconds kLongestHold{10};

} // namespace

void ThreadHold::hold()
{
    std::unique_lock<std::mutex> lock(mutex_);
    reached_ = true;
    holder_ = std::this_thread::get_id();
    changed_.notify_all();
    // The predicate already sees released_ true if release() came first; only a timeout sets
    // gaveUp_.
    if (!changed_.wait_for(lock, kLongestHold, [this] { return released_; }))
        gaveUp_ = true;
}

bool ThreadHold::reached()
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kLongestHold, [this] { return reached_; });
}

void ThreadHold::release()
{
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

bool ThreadHold::gaveUp()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return gaveUp_;
}

std::thread::id ThreadHold::holder()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return holder_;
}
