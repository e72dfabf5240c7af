#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The four tables of a capture database (INFO, HARDWARE_INFO, APP_STATE,
// EVENTS): the SQL that creates and fills them, and the column lists that
// writers, the readers' checks and the export name. Column order is part of
// the file format: readers address columns by position.
class CaptureSchema {
public:
    // The tables with an id column and a fixed column list.
    enum class Table { HardwareInfo, AppState, Events };

    // CREATE TABLE IF NOT EXISTS of all four.
    static std::string createTablesSql();
    // Empties all four.
    static const char* deleteAllSql();
    // The statement that fills INFO: version, creation time, OS. Created
    // now, or at `createdMs` (milliseconds since 1970), in the same form
    // ("2026-12-15 03:15:51.123", UTC).
    static std::string infoInsertSql();
    static std::string infoInsertSql(int64_t createdMs);
    // "a, b, c" of the table's columns from index `first` on.
    static std::string columnList(Table table, std::size_t first = 0);
    // "?, ?, ..." of `count` placeholders.
    static std::string placeholders(std::size_t count);
};
