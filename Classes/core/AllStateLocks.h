#pragma once

#include "RetryLock.h"

class AppState;

// The application state's sweep, access-point and power mutexes, taken in
// that order (the lock order of AppState) as RetryLock takes one, and
// released in reverse: for whoever replaces or saves state that all three
// guard.
class AllStateLocks {
public:
    explicit AllStateLocks(AppState& state);
    AllStateLocks(const AllStateLocks&) = delete;
    AllStateLocks& operator=(const AllStateLocks&) = delete;

private:
    RetryLock _sweep;
    RetryLock _accessPoints;
    RetryLock _power;
};
