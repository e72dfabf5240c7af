/*
 * Makes a SQLite connection safe to open on a capture file from outside, then checks that file's
 * schema. The four capture tables must each appear once as a plain table, and every column the
 * readers use must be present.
 */
#include "CaptureValidation.h"

#include <sqlite3.h>

#include "CaptureSchema.h"
#include "SqlStatement.h"

namespace {

// Largest string or blob an untrusted file may hand us: far above the
// largest event (an access-point list of 65,535 entries is 4.4 MB).
const int kUntrustedLengthLimit = 16 * 1024 * 1024;

} // namespace

bool CaptureValidation::configureUntrusted(sqlite3* connection)
{
    // Starts at the refused value, so a setting SQLite never reports back counts as refused.
    // `trusted` starts at 1 for the same reason.
    int on = 0;
    sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, &on);
    int trusted = 1;
    sqlite3_db_config(connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &trusted);
    sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_limit(connection, SQLITE_LIMIT_LENGTH, kUntrustedLengthLimit);
    sqlite3_exec(connection, "PRAGMA cell_size_check=ON;", nullptr, nullptr, nullptr);
    return on == 1 && trusted == 0;
}

bool CaptureValidation::holdsCaptureTables(sqlite3* connection, const std::string& schema)
{
    using Table = CaptureSchema::Table;
    struct Required {
        const char* table;
        std::string columns;
    };
    // INFO is probed with "*", so for it only existence counts.
    const Required required[] = {
        {"INFO", "*"},
        {"HARDWARE_INFO", CaptureSchema::columnList(Table::HardwareInfo)},
        {"APP_STATE", CaptureSchema::columnList(Table::AppState)},
        {"EVENTS", CaptureSchema::columnList(Table::Events)},
    };
    for (const Required& r : required) {
        SqlStatement entry(connection,
                           "SELECT type, sql FROM " + schema + ".sqlite_master WHERE name = ? COLLATE NOCASE;");
        entry.bindText(1, r.table);
        int rows = 0;
        bool plainTable = true;
        const bool complete = entry.forEachRow([&] {
            ++rows;
            // SQLite also lists virtual tables with type "table", but their sql begins "CREATE
            // VIRTUAL TABLE", so the prefix check turns them away.
            plainTable = plainTable && entry.text(0) == "table" &&
                         sqlite3_strnicmp(entry.text(1).c_str(), "CREATE TABLE", 12) == 0;
        });
        // rows != 1 rejects a missing entry and more than one entry matching the name in any
        // letter case.
        if (!complete || rows != 1 || !plainTable)
            return false;
        // Prepared only: fails when a column the readers use is missing.
        SqlStatement probe(connection, "SELECT " + r.columns + " FROM " + schema + "." + r.table + " LIMIT 0;");
        if (!probe.ok())
            return false;
    }
    return true;
}
