#pragma once

#include <mutex>

// Scoped form of lockWithRetry: takes the mutex on construction, releases it
// on destruction.
class RetryLock {
public:
    explicit RetryLock(std::mutex& mutex);
    ~RetryLock();
    RetryLock(const RetryLock&) = delete;
    RetryLock& operator=(const RetryLock&) = delete;

private:
    std::mutex& mutex_;
};
