#pragma once

#include <string>

struct sqlite3;

// Checks of a capture database that came from outside (a capture file
// opened for replay, the source of an export): it is treated as untrusted
// input.
class CaptureValidation {
public:
    // Defensive mode, no trusted schema, no triggers or views, a length
    // limit and cell checks on `connection`; false when SQLite refused the
    // defensive settings.
    static bool configureUntrusted(sqlite3* connection);
    // The four capture tables are plain tables in `schema` ("main" or an
    // attached name) with every column the readers use.
    static bool holdsCaptureTables(sqlite3* connection, const std::string& schema);
};
