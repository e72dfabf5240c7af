#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

// Checks of a capture database that came from outside (a capture file
// opened for replay, the source of an export): it is treated as untrusted
// input.
class CaptureValidation {
public:
    // The latest event time a capture file may hold, in ms since 1970: the
    // last millisecond of the year 9999 (UTC). Replay shows dates with
    // four-digit years, and the timeline adds and subtracts its times and
    // spans of hours: within this bound none of that can overflow. A
    // negative time needs no bound: the timeline never starts before 0.
    static constexpr int64_t kLatestEventTime = 253'402'300'799'999;

    // Defensive mode, no trusted schema, no triggers or views, a length
    // limit and cell checks on `connection`; false when SQLite refused the
    // defensive settings.
    static bool configureUntrusted(sqlite3* connection);
    // The four capture tables are plain tables in `schema` ("main" or an
    // attached name) with every column the readers use.
    static bool holdsCaptureTables(sqlite3* connection, const std::string& schema);
};
