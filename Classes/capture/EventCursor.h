#pragma once

#include <cstdint>
#include <vector>

#include "EventRecord.h"

class HistoryStore;

// Follows a growing capture store: each read returns the events recorded
// since the previous one, in id order. The last millisecond read is read
// again, so an event recorded later within that same millisecond is still
// found, and the ids already returned there are not returned twice.
//
// Not thread-safe: one reader owns a cursor.
class EventCursor {
public:
    // The next read starts over from its window start.
    void restart();

    // The events of `store` in [windowStart, to] ms that no earlier read
    // returned (after a restart: all of them).
    std::vector<EventRecord> readNew(HistoryStore& store, int64_t windowStart, int64_t to);

    // Where the next read starts (ms); -1 before the first event.
    int64_t nextTimestamp() const { return nextTimestamp_; }

private:
    int64_t nextTimestamp_ = -1;
    // Ids of the events returned at the last millisecond read.
    std::vector<int64_t> returnedAtLastMillisecond_;
};
