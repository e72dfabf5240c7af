#pragma once

class AppState;

// The once-a-minute advance of the usage counters from the current mode and
// settings (run by the analytics sender while an accessory is connected).
// Settings are read without the application-state mutexes, each single
// field atomically; the hardware description is copied under the sweep
// mutex, which guards its replacement. A lost increment is tolerated.
class UsageTick {
public:
    // Advances `state`'s usage counters once; `hour` (0-23, local time)
    // names the hour-of-day counter.
    static void run(AppState& state, int hour);
};
