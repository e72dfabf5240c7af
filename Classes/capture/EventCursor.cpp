/*
 * Each read resumes after the (timestamp, id) of the last event returned, passing both to the
 * store; `restart` drops that position.
 */
#include "EventCursor.h"

#include <limits>

#include "HistoryStore.h"

void EventCursor::restart()
{
    started_ = false;
}

std::vector<EventRecord> EventCursor::readNew(HistoryStore& store, int64_t windowStart, int64_t to, size_t limit)
{
    // From the last event returned, unless the window has left it behind.
    int64_t afterTimestamp = windowStart;
    int64_t afterId = std::numeric_limits<int64_t>::min();
    // Once the window start has passed the last event, reading begins at the window start with the
    // lowest id, so every event in that millisecond is included.
    if (started_ && lastTimestamp_ >= windowStart) {
        afterTimestamp = lastTimestamp_;
        afterId = lastId_;
    }
    std::vector<EventRecord> events = store.readEventsAfter(afterTimestamp, afterId, to, true, limit);
    if (!events.empty()) {
        started_ = true;
        lastTimestamp_ = events.back().timestamp;
        lastId_ = events.back().id;
    }
    return events;
}

int64_t EventCursor::nextTimestamp() const
{
    if (!started_)
        return -1;
    // At the largest timestamp it stays put rather than overflow.
    return lastTimestamp_ < std::numeric_limits<int64_t>::max() ? lastTimestamp_ + 1 : lastTimestamp_;
}
