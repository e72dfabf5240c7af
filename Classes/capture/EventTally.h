#pragma once

#include <cstdint>

// What a save compares between the events of its range and what it found
// and wrote of them: how many, and the sum of their times. The sum wraps
// around (it only has to tell two sets of times apart); SQL adds a time in
// two halves (high and low 32 bits), whose sums cannot overflow there.
struct EventTally {
    int64_t events = 0;
    uint64_t timeSum = 0;

    // `events` more, whose times' halves add up to `high` and `low`.
    void add(int64_t count, int64_t high, int64_t low)
    {
        events += count;
        timeSum += (static_cast<uint64_t>(high) << 32) + static_cast<uint64_t>(low);
    }
    void add(const EventTally& other)
    {
        events += other.events;
        timeSum += other.timeSum;
    }
    bool operator==(const EventTally& other) const { return events == other.events && timeSum == other.timeSum; }
    bool operator!=(const EventTally& other) const { return !(*this == other); }

    // The halves of an event's time in SQL ("high, low"), and their sums.
    static const char* halvesSql() { return "timestamp >> 32, timestamp & 4294967295"; }
    static const char* sumsSql() { return "SUM(timestamp >> 32), SUM(timestamp & 4294967295)"; }
};
