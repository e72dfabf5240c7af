/*
 * Locks whichever mutex readsApart names at that moment, then checks the flag again once locked:
 * if it changed meanwhile, the lock is let go and the choice made afresh.
 */
#include "StoreReadLock.h"

#include "LockWithRetry.h"

StoreReadLock::StoreReadLock(std::mutex& storeMutex, std::mutex& readMutex, const std::atomic<bool>& readsApart,
                             std::atomic<int>& waiting)
{
    for (;;) {
        const bool apart = readsApart.load();
        held_ = apart ? &readMutex : &storeMutex;
        if (!apart)
            ++waiting;
        lockWithRetry(*held_);
        if (!apart)
            --waiting;
        if (readsApart.load() == apart)
            return;
        held_->unlock();
    }
}

StoreReadLock::~StoreReadLock()
{
    held_->unlock();
}
