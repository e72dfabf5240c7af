#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "EventRecord.h"

class HistoryStore;

// Follows a growing capture store: each read returns the events recorded
// since the previous one, in (timestamp, id) order. A read goes on from
// the last event returned, its (millisecond, id): an event recorded later
// within that same millisecond is still found, and each event is read
// once, however many share a millisecond.
//
// Not thread-safe: one reader owns a cursor.
class EventCursor {
public:
    // The next read starts over from its window start.
    void restart();

    // The events of `store` in [windowStart, to] ms that no earlier read
    // returned (after a restart: all of them); at most `limit`, the oldest.
    // A read that returns fewer than `limit` has read up to `to`.
    std::vector<EventRecord> readNew(HistoryStore& store, int64_t windowStart, int64_t to,
                                     size_t limit = static_cast<size_t>(-1));

    // The millisecond after the last event read; -1 before the first one.
    int64_t nextTimestamp() const;

private:
    bool started_ = false;
    // The last event returned.
    int64_t lastTimestamp_ = 0;
    int64_t lastId_ = 0;
};
