#include "EventTimeIndex.h"

#include <algorithm>
#include <limits>
#include <string>

#include "SqlStatement.h"

namespace {

using Entry = EventTimeIndex::Entry;

bool earlier(const Entry& a, const Entry& b)
{
    return a.timestamp < b.timestamp || (a.timestamp == b.timestamp && a.id < b.id);
}

constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();
constexpr int64_t kMost = std::numeric_limits<int64_t>::max();

} // namespace

bool EventTimeIndex::servesTable(sqlite3* connection)
{
    SqlStatement plan(connection, "EXPLAIN QUERY PLAN SELECT id FROM main.EVENTS WHERE id = ?;");
    bool seek = false;
    int rows = 0;
    const bool complete = plan.forEachRow([&] {
        ++rows;
        seek = plan.text(3).find("USING INTEGER PRIMARY KEY") != std::string::npos;
    });
    return complete && rows == 1 && seek;
}

bool EventTimeIndex::build(sqlite3* connection)
{
    entries_.clear();
    // Times stored as anything but a number (crafted files) match no time
    // range, as in a query; negative ids are never returned.
    SqlStatement scan(connection,
                      "SELECT timestamp, id FROM main.EVENTS WHERE typeof(timestamp) IN ('integer', 'real') AND id >= 0;");
    std::vector<Entry> entries;
    const bool complete = scan.forEachRow([&] { entries.push_back({scan.int64(0), scan.int64(1)}); });
    if (!complete)
        return false;
    // Rows are read in id order; recorded with a steady clock they are in
    // time order already.
    if (!std::is_sorted(entries.begin(), entries.end(), earlier))
        std::sort(entries.begin(), entries.end(), earlier);
    entries.shrink_to_fit();
    entries_ = std::move(entries);
    return true;
}

int64_t EventTimeIndex::earliest() const
{
    return entries_.empty() ? -1 : entries_.front().timestamp;
}

int64_t EventTimeIndex::latest() const
{
    return entries_.empty() ? -1 : entries_.back().timestamp;
}

std::pair<EventTimeIndex::Iterator, EventTimeIndex::Iterator> EventTimeIndex::between(int64_t from, int64_t to) const
{
    if (from > to)
        return {entries_.end(), entries_.end()};
    const auto first = std::lower_bound(entries_.begin(), entries_.end(), Entry{from, kLeast}, earlier);
    return {first, std::upper_bound(first, entries_.end(), Entry{to, kMost}, earlier)};
}

std::pair<EventTimeIndex::Iterator, EventTimeIndex::Iterator>
EventTimeIndex::after(int64_t afterTimestamp, int64_t afterId, int64_t to) const
{
    const auto first = std::upper_bound(entries_.begin(), entries_.end(), Entry{afterTimestamp, afterId}, earlier);
    return {first, std::upper_bound(first, entries_.end(), Entry{to, kMost}, earlier)};
}
