#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct sqlite3;
class ReadInterrupt;

// The times of a capture file's events, held in memory: one (timestamp, id)
// pair per EVENTS row that reads return (a time that is a number, an id of
// 0 or more), sorted, made by one pass over the table when the file is
// opened, with the earliest and latest time of every event whose time is a
// number, whatever its id. A saved capture carries no index on the event
// times and is only read, never changed, so without this every range read
// would walk the whole table. 16 bytes an event: 16 MB for a day of sweeps.
//
// The rows are counted first and the index takes its memory once: a file
// whose index would hold more than maximumEvents() entries is refused
// before any of it is taken, rather than left to exhaust the memory.
//
// Reads through the index fetch each event by its id, so the index serves
// only a table whose id is its rowid (servesTable), as the recorders of
// this format make it.
class EventTimeIndex {
public:
    struct Entry {
        int64_t timestamp;
        int64_t id;
    };
    using Iterator = std::vector<Entry>::const_iterator;

    enum class Build {
        Built,
        // The pass failed: a damaged file.
        Failed,
        // More events than the index may hold (rowCount() says how many).
        TooManyEvents,
        // No memory for the index of rowCount() events.
        OutOfMemory,
        // The interrupt was raised.
        Stopped,
    };

    // The most events an index holds: 33,554,432, a month of sweeps at the
    // fastest rate, whose index takes 512 MB.
    static constexpr uint64_t kMaximumEvents = uint64_t(1) << 25;
    static uint64_t maximumEvents();
    // Lowers (or, with 0, restores) the bound (tests).
    static void setMaximumEvents(uint64_t events);

    // A lookup by id in the EVENTS table of the connection's main database
    // is a seek on the table's own key. On any other table each lookup
    // would walk the table.
    static bool servesTable(sqlite3* connection);
    // What the pass tells of the sweeps it indexes (events typed as a
    // replay types them): the settings row (appstate_index) a sweep names,
    // told only where it differs from the one the sweep before it named.
    // A recording names one settings row for a run of events, so it is
    // told a few times, however many rows the pass reads.
    using SweepSettings = std::function<void(int64_t appstateIndex)>;
    // One pass over that EVENTS table, after counting its rows, telling
    // `sweepSettings` (when given) of the settings rows its sweeps name.
    // Anything but Built leaves the index empty. The interrupt, when given,
    // is attached to the connection by the caller; the sort asks it too.
    Build build(sqlite3* connection, const ReadInterrupt* interrupt = nullptr,
                const SweepSettings& sweepSettings = nullptr);
    // The EVENTS rows counted by the last build (0 before one).
    uint64_t rowCount() const { return rowCount_; }

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    // The oldest and newest event times, of every event whose time is a
    // number (those that reads leave out too), a fractional time widened to
    // the whole milliseconds around it; -1 when there is no such event.
    int64_t earliest() const;
    int64_t latest() const;

    // The entries with from <= timestamp <= to, in (timestamp, id) order.
    std::pair<Iterator, Iterator> between(int64_t from, int64_t to) const;
    // The entries after (afterTimestamp, afterId) whose timestamp is at most
    // `to`, in (timestamp, id) order.
    std::pair<Iterator, Iterator> after(int64_t afterTimestamp, int64_t afterId, int64_t to) const;

private:
    std::vector<Entry> entries_;
    uint64_t rowCount_ = 0;
    int64_t earliest_ = -1;
    int64_t latest_ = -1;
};
