/*
 * Polls the mutex with try_lock, sleeping a fixed 100 microseconds between tries.
 */
#include "LockWithRetry.h"

#include <chrono>
#include <thread>

void lockWithRetry(std::mutex& mutex)
{
    while (!mutex.try_lock())
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::microseconds(100));
}
