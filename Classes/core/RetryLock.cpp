/*
 * Ties lockWithRetry to scope: construction takes the mutex, destruction unlocks it.
 */
#include "RetryLock.h"

#include "LockWithRetry.h"

RetryLock::RetryLock(std::mutex& mutex) : mutex_(mutex)
{
    lockWithRetry(mutex_);
}

RetryLock::~RetryLock()
{
    mutex_.unlock();
}
