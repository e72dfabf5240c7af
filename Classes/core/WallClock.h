#pragma once

#include <cstdint>

// Milliseconds since 1970-01-01 UTC by the system clock: the time base of
// every event, sweep record and replay marker.
int64_t nowMilliseconds();
