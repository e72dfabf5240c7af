/*
 * Builds the SQL text of capture databases from fixed column arrays, one per table of name and
 * type pairs. tableSql turns an array into its CREATE TABLE statement and listOf into a
 * comma-separated name list, so the statements and the lists that columnList returns share one
 * column order. INFO is filled with version, creation time and OS name, the time taken either from
 * SQLite's clock or from a given millisecond count written in the same form. placeholders gives
 * the matching "?" list for a prepared insert.
 */
#include "CaptureSchema.h"

#include "PlatformQueries.h"

#include <cstdio>
#include <ctime>

namespace {

// One column: its name, and the SQL type text written after it, constraints included.
struct Column {
    const char* name;
    const char* type;
};

const Column kHardwareColumns[] = {
    {"id", "INTEGER PRIMARY KEY AUTOINCREMENT"},
    {"product", "TINYINT(4)"},
    {"version", "TINYINT(4)"},
    {"candidate", "TINYINT(4)"},
    {"fpga_protocol", "TINYINT(4)"},
    {"fpga_version", "TINYINT(4)"},
    {"silicon_id", "TEXT"},
    {"calib_attenuation", "BLOB"},
    {"calib_2p4GHz_multiplier", "REAL"},
    {"calib_2p4GHz_offset", "REAL"},
    {"calib_2p4GHz_noise_floor", "REAL"},
    {"calib_5GHz_multiplier", "REAL"},
    {"calib_5GHz_offset", "REAL"},
    {"calib_5GHz_noise_floor", "REAL"},
    {"calib_900MHz_multiplier", "REAL"},
    {"calib_900MHz_offset", "REAL"},
    {"calib_900MHz_noise_floor", "REAL"},
    {"calib_315MHz_multiplier", "REAL"},
    {"calib_315MHz_offset", "REAL"},
    {"calib_315MHz_noise_floor", "REAL"},
    {"calib_433MHz_multiplier", "REAL"},
    {"calib_433MHz_offset", "REAL"},
    {"calib_433MHz_noise_floor", "REAL"},
    {"calib_power_multiplier", "REAL"},
    {"calib_power_offset", "REAL"},
    {"support_2p4GHz", "TINYINT(1)"},
    {"support_5GHz", "TINYINT(1)"},
    {"support_900MHz", "TINYINT(1)"},
    {"support_315MHz", "TINYINT(1)"},
    {"support_433MHz", "TINYINT(1)"},
    {"support_ssid", "TINYINT(1)"},
    {"support_power", "TINYINT(1)"},
    {"support_rssi_zoom", "TINYINT(1)"},
    {"support_6E", "TINYINT(1)"},
};

const Column kAppStateColumns[] = {
    {"id", "INTEGER PRIMARY KEY AUTOINCREMENT"},
    {"hardware_id", "INTEGER"},
    {"internal_atten_index", "TINYINT(4) NOT NULL"},
    {"external_atten", "REAL NOT NULL"},
    {"display_mode", "TINYINT(1) NOT NULL"},
    {"spectrum_band", "TINYINT(3)"},
    {"power_time_index", "TINYINT(4)"},
    {"power_amplitude_index", "TINYINT(4)"},
    {"power_trigger_position", "REAL"},
    {"power_trigger_mode", "TINYINT(1)"},
    {"power_trigger_type", "TINYINT(1)"},
    {"power_analog_level", "REAL"},
    {"power_analog_slope", "TINYINT(1)"},
    {"power_digital_type", "TINYINT(1)"},
    {"power_digital_source1", "TINYINT(2)"},
    {"power_digital_slope1", "TINYINT(1)"},
    {"power_digital_source2", "TINYINT(2)"},
    {"power_digital_slope2", "TINYINT(1)"},
};

const Column kEventColumns[] = {
    {"id", "INTEGER PRIMARY KEY AUTOINCREMENT"},
    {"timestamp", "INTEGER NOT NULL"},
    {"event_type", "TINYINT(4) NOT NULL"},
    {"appstate_index", "INTEGER NOT NULL"},
    {"data", "BLOB"},
};

// Each column becomes "name type" followed by ", " or, for the last, a space; two columns a INT
// and b TEXT give "CREATE TABLE IF NOT EXISTS T (a INT, b TEXT );".
template <std::size_t N>
std::string tableSql(const char* table, const Column (&columns)[N])
{
    std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + table + " (";
    for (std::size_t i = 0; i < N; ++i)
        sql += std::string(columns[i].name) + " " + columns[i].type + (i + 1 < N ? ", " : " ");
    return sql + ");";
}

// Names from index first on; first 1 of kEventColumns gives "timestamp, event_type,
// appstate_index, data", leaving id to AUTOINCREMENT, and a first at or past the array's size
// gives "".
template <std::size_t N>
std::string listOf(const Column (&columns)[N], std::size_t first)
{
    std::string list;
    for (std::size_t i = first; i < N; ++i)
        list += std::string(i > first ? ", " : "") + columns[i].name;
    return list;
}

} // namespace

std::string CaptureSchema::createTablesSql()
{
    return "CREATE TABLE IF NOT EXISTS INFO (type TEXT PRIMARY KEY, value TEXT);" +
           tableSql("HARDWARE_INFO", kHardwareColumns) + tableSql("APP_STATE", kAppStateColumns) +
           tableSql("EVENTS", kEventColumns);
}

const char* CaptureSchema::deleteAllSql()
{
    return "DELETE FROM INFO;DELETE FROM HARDWARE_INFO;DELETE FROM APP_STATE;DELETE FROM EVENTS;";
}

namespace {

std::string infoInsert(const std::string& created)
{
    // created is spliced in without quotes, so it must already be an SQL expression or a quoted
    // literal; the OS name is set between single quotes as it is.
    return "INSERT INTO INFO VALUES ('version', 1),('created', " + created + "),('OS', '" + operatingSystemName() +
           "');";
}

} // namespace

std::string CaptureSchema::infoInsertSql()
{
    // SQLite works out the time as the statement runs, in UTC, with %f giving seconds to three
    // decimals.
    return infoInsert("STRFTIME('%Y-%m-%d %H:%M:%f', 'NOW')");
}

std::string CaptureSchema::infoInsertSql(int64_t createdMs)
{
    // The milliseconds as STRFTIME's %f gives them, rounded down.
    int64_t seconds = createdMs / 1000;
    // The % of a negative count is negative: -1500 gives seconds -1 and milliseconds -500, moved
    // to -2 and 500, which is 23:59:58.500 on the day before 1970.
    int64_t milliseconds = createdMs % 1000;
    if (milliseconds < 0) {
        milliseconds += 1000;
        --seconds;
    }
    const std::time_t at = static_cast<std::time_t>(seconds);
    std::tm utc{};
    char text[64];
    // A time that cannot be converted or written falls back to the time the statement runs.
    if (!gmtime_r(&at, &utc) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc) == 0)
        return infoInsertSql();
    char created[80];
    // The quotes make it a literal for infoInsert; 1500 gives '1970-01-01 00:00:01.500'.
    std::snprintf(created, sizeof created, "'%s.%03d'", text, static_cast<int>(milliseconds));
    return infoInsert(created);
}

std::string CaptureSchema::columnList(Table table, std::size_t first)
{
    switch (table) {
    case Table::HardwareInfo:
        return listOf(kHardwareColumns, first);
    case Table::AppState:
        return listOf(kAppStateColumns, first);
    case Table::Events:
        return listOf(kEventColumns, first);
    }
    // Reached only for a value outside the enum: an empty list.
    return std::string();
}

std::string CaptureSchema::placeholders(std::size_t count)
{
    std::string text;
    // A count of 0 gives "", 3 gives "?, ?, ?".
    for (std::size_t i = 0; i < count; ++i)
        text += i ? ", ?" : "?";
    return text;
}
