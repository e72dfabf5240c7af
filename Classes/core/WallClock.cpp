/*
 * Reads system_clock, so values jump whenever the wall clock is set.
 */
#include "WallClock.h"

#include <chrono>

int64_t nowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
