#include "EventCursor.h"

#include <algorithm>

#include "HistoryStore.h"

void EventCursor::restart()
{
    nextTimestamp_ = -1;
    returnedAtLastMillisecond_.clear();
}

std::vector<EventRecord> EventCursor::readNew(HistoryStore& store, int64_t windowStart, int64_t to)
{
    const int64_t lastMillisecond = nextTimestamp_ - 1;
    const int64_t from = std::max(windowStart, nextTimestamp_ < 0 ? nextTimestamp_ : lastMillisecond);
    std::vector<EventRecord> events = store.readEvents(from, to, true);

    const std::vector<int64_t> returnedBefore = std::move(returnedAtLastMillisecond_);
    returnedAtLastMillisecond_.clear();
    std::vector<EventRecord> fresh;
    fresh.reserve(events.size());
    for (EventRecord& event : events) {
        if (event.timestamp == lastMillisecond &&
            std::find(returnedBefore.begin(), returnedBefore.end(), event.id) != returnedBefore.end())
            continue;
        if (event.timestamp + 1 != nextTimestamp_)
            returnedAtLastMillisecond_.clear();
        returnedAtLastMillisecond_.push_back(event.id);
        nextTimestamp_ = event.timestamp + 1;
        fresh.push_back(std::move(event));
    }
    // Nothing newer came: the ids of that millisecond stay known.
    if (nextTimestamp_ - 1 == lastMillisecond)
        returnedAtLastMillisecond_.insert(returnedAtLastMillisecond_.end(), returnedBefore.begin(),
                                          returnedBefore.end());
    return fresh;
}
