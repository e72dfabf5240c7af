#include "EventTimeIndex.h"

#include "EventRecord.h"
#include "ReadInterrupt.h"
#include "SqlStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <string>

namespace {

using Entry = EventTimeIndex::Entry;

bool earlier(const Entry& a, const Entry& b)
{
    return a.timestamp < b.timestamp || (a.timestamp == b.timestamp && a.id < b.id);
}

constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();
constexpr int64_t kMost = std::numeric_limits<int64_t>::max();

// Ranges this short are sorted whole, in a few milliseconds.
constexpr size_t kSortedWhole = size_t(1) << 16;

std::atomic<uint64_t> maximumEventsNow{EventTimeIndex::kMaximumEvents};

// Holds a connection's own mutex while it lives (SQLite takes it again
// cheaply on the same thread): values read from a row may then be asked
// for their type and number, which SQLite allows only under it.
class ConnectionHeld {
public:
    explicit ConnectionHeld(sqlite3* connection)
        : mutex_(sqlite3_db_mutex(connection))
    {
        sqlite3_mutex_enter(mutex_);
    }
    ~ConnectionHeld() { sqlite3_mutex_leave(mutex_); }
    ConnectionHeld(const ConnectionHeld&) = delete;
    ConnectionHeld& operator=(const ConnectionHeld&) = delete;

private:
    sqlite3_mutex* mutex_;
};

bool raised(const ReadInterrupt* interrupt)
{
    return interrupt && interrupt->raised();
}

// Sorts the entries in place, a range at a time, asking the interrupt
// between ranges: a long range is split at its median (which nth_element
// puts in place, the smaller entries before it and the larger after), a
// short one sorted whole. No step takes more than a fraction of a second,
// and no memory is taken beside the entries. False when interrupted.
bool sortUnlessStopped(std::vector<Entry>& entries, const ReadInterrupt* interrupt)
{
    const auto begin = entries.begin();
    std::vector<std::pair<size_t, size_t>> ranges{{0, entries.size()}};
    while (!ranges.empty()) {
        if (raised(interrupt))
            return false;
        const auto [first, last] = ranges.back();
        ranges.pop_back();
        if (last - first <= kSortedWhole) {
            std::sort(begin + first, begin + last, earlier);
            continue;
        }
        const size_t middle = first + (last - first) / 2;
        std::nth_element(begin + first, begin + middle, begin + last, earlier);
        ranges.emplace_back(first, middle);
        ranges.emplace_back(middle + 1, last);
    }
    return true;
}

// The whole milliseconds at or below and at or above a time, within 64 bits.
int64_t wholeBelow(double time)
{
    if (!(time > -9.2e18))
        return kLeast;
    return time < 9.2e18 ? static_cast<int64_t>(std::floor(time)) : kMost;
}

int64_t wholeAbove(double time)
{
    if (!(time < 9.2e18))
        return kMost;
    return time > -9.2e18 ? static_cast<int64_t>(std::ceil(time)) : kLeast;
}

} // namespace

uint64_t EventTimeIndex::maximumEvents()
{
    return maximumEventsNow.load();
}

void EventTimeIndex::setMaximumEvents(uint64_t events)
{
    maximumEventsNow.store(events > 0 ? events : kMaximumEvents);
}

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

EventTimeIndex::Build EventTimeIndex::build(sqlite3* connection, const ReadInterrupt* interrupt,
                                            const SweepSettings& sweepSettings)
{
    entries_.clear();
    entries_.shrink_to_fit();
    rowCount_ = 0;
    earliest_ = -1;
    latest_ = -1;
    auto failed = [interrupt] { return raised(interrupt) ? Build::Stopped : Build::Failed; };

    // Every row, whatever it holds: at least as many as the pass below
    // takes. A count walks the table's pages without decoding the rows.
    SqlStatement count(connection, "SELECT count(*) FROM main.EVENTS;");
    int64_t rows = -1;
    if (!count.forEachRow([&] { rows = count.int64(0); }) || rows < 0)
        return failed();
    rowCount_ = static_cast<uint64_t>(rows);
    if (rowCount_ > maximumEvents())
        return Build::TooManyEvents;
    std::vector<Entry> entries;
    try {
        entries.reserve(static_cast<size_t>(rowCount_));
    } catch (const std::bad_alloc&) {
        return Build::OutOfMemory;
    }

    // Times stored as anything but a number (crafted files) match no time
    // range, as in a query. Every event with a time counts for the ends of
    // the recording, which a save of the whole recording copies; only
    // those with an id of 0 or more are indexed, as reads return no other.
    // The pass runs once per event of the file, and asks SQLite for little:
    // a time's type is told by its value rather than by a function in the
    // statement, a row's settings are read only when it is a sweep's, and
    // the connection's mutex is held throughout, so that the values of a
    // row are read without taking it again for each (SQLite's own calls
    // take it again cheaply).
    SqlStatement scan(connection, "SELECT timestamp, id, event_type, appstate_index FROM main.EVENTS;");
    uint64_t scanned = 0;
    uint64_t timed = 0;
    int64_t earliest = kMost;
    int64_t latest = kLeast;
    bool overflowed = false;
    std::optional<int64_t> lastSweepSettings;
    std::optional<ConnectionHeld> held(std::in_place, connection);
    const bool complete = scan.forEachRow([&] {
        // More rows than counted: the file changed under the pass.
        if (scanned == rowCount_) {
            overflowed = true;
            return;
        }
        ++scanned;
        sqlite3_value* const stamp = scan.value(0);
        const int type = sqlite3_value_type(stamp);
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
            return;
        ++timed;
        const int64_t time = sqlite3_value_int64(stamp);
        // A fractional time lies between two whole milliseconds: the ends
        // take the ones outside it, so that a range from one to the other
        // holds it.
        if (type == SQLITE_FLOAT) {
            const double fraction = sqlite3_value_double(stamp);
            earliest = std::min(earliest, wholeBelow(fraction));
            latest = std::max(latest, wholeAbove(fraction));
        } else {
            earliest = std::min(earliest, time);
            latest = std::max(latest, time);
        }
        const int64_t id = sqlite3_value_int64(scan.value(1));
        if (id < 0)
            return;
        entries.push_back({time, id});
        if (sweepSettings && static_cast<uint8_t>(sqlite3_value_int64(scan.value(2))) == EventRecord::Spectrum) {
            const int64_t settings = sqlite3_value_int64(scan.value(3));
            if (settings != lastSweepSettings) {
                lastSweepSettings = settings;
                sweepSettings(settings);
            }
        }
    });
    held.reset();
    if (!complete || overflowed)
        return failed();
    // Rows are read in id order; recorded with a steady clock they are in
    // time order already.
    if (!std::is_sorted(entries.begin(), entries.end(), earlier) && !sortUnlessStopped(entries, interrupt))
        return Build::Stopped;
    entries_ = std::move(entries);
    if (timed > 0) {
        earliest_ = earliest;
        latest_ = latest;
    }
    return Build::Built;
}

int64_t EventTimeIndex::earliest() const
{
    return earliest_;
}

int64_t EventTimeIndex::latest() const
{
    return latest_;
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
