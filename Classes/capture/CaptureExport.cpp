#include "CaptureExport.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include "CaptureFile.h"
#include "CaptureSchema.h"
#include "CaptureValidation.h"
#include "SqlStatement.h"

namespace {

const char* const kRenumberSql =
    "UPDATE EVENTS SET id = id - (SELECT MIN(id) FROM EVENTS)+1, appstate_index = appstate_index - (select MIN(id) "
    "from APP_STATE)+1; UPDATE APP_STATE SET id = id - (SELECT MIN(id) FROM APP_STATE)+1, hardware_id = hardware_id "
    "- (SELECT MIN(hardware_id) FROM APP_STATE)+1; UPDATE HARDWARE_INFO SET id = id - (SELECT MIN(id) FROM "
    "HARDWARE_INFO)+1; UPDATE sqlite_sequence set seq = (select MAX(id) from HARDWARE_INFO) where name = "
    "'HARDWARE_INFO'; UPDATE sqlite_sequence set seq = (select MAX(id) from APP_STATE) where name = 'APP_STATE'; "
    "UPDATE sqlite_sequence set seq = (select MAX(id) from EVENTS) where name = 'EVENTS';";

// The failure an errno names.
CaptureExport::Failure failureOf(int error)
{
    using Failure = CaptureExport::Failure;
    Failure failure;
    switch (error) {
    case EEXIST:
        failure.kind = Failure::Exists;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        failure.kind = Failure::NotWritable;
        break;
    case ENOSPC:
    case EDQUOT:
        failure.kind = Failure::DiskFull;
        break;
    default:
        failure.kind = Failure::Other;
        break;
    }
    if (error != 0)
        failure.detail = std::strerror(error);
    return failure;
}

// The failure of the last call on `connection`: SQLite's "full" and
// "read-only" results; for a file it could not open, write or read, what
// the system said; else SQLite's own message.
CaptureExport::Failure failureOf(sqlite3* connection)
{
    using Failure = CaptureExport::Failure;
    if (!connection)
        return failureOf(ENOMEM);
    Failure failure;
    failure.kind = Failure::Other;
    failure.detail = sqlite3_errmsg(connection);
    switch (sqlite3_errcode(connection)) {
    case SQLITE_FULL:
        failure.kind = Failure::DiskFull;
        break;
    case SQLITE_READONLY:
        failure.kind = Failure::NotWritable;
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: {
        const Failure system = failureOf(sqlite3_system_errno(connection));
        if (system.kind == Failure::NotWritable || system.kind == Failure::DiskFull)
            failure = system;
        break;
    }
    default:
        break;
    }
    return failure;
}

bool execute(sqlite3* connection, const std::string& sql)
{
    return sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Fills the new database on `connection` from the one at `source`.
bool copyRange(sqlite3* connection, const std::string& source, int64_t from, int64_t to)
{
    if (!execute(connection, CaptureSchema::createTablesSql() + CaptureSchema::deleteAllSql()) ||
        !execute(connection, CaptureSchema::infoInsertSql()))
        return false;

    SqlStatement attach(connection, "ATTACH DATABASE ? AS source");
    attach.bindText(1, CaptureFile::uri(source, true));
    if (attach.run() != SQLITE_DONE || attach.finalize() != SQLITE_OK ||
        !CaptureValidation::holdsCaptureTables(connection, "source"))
        return false;

    const bool ranged = from >= 0 && to >= 0;
    const std::string condition = ranged ? " WHERE timestamp between ? and ?" : "";
    auto copy = [&](const std::string& sql, bool bindsRange) {
        SqlStatement statement(connection, sql);
        if (ranged && bindsRange) {
            statement.bindInt64(1, from);
            statement.bindInt64(2, to);
        }
        return statement.run() == SQLITE_DONE;
    };
    // Columns are named: the source is outside input and may order or
    // extend its columns differently.
    using Table = CaptureSchema::Table;
    const std::string appColumns = CaptureSchema::columnList(Table::AppState);
    const std::string eventColumns = CaptureSchema::columnList(Table::Events);
    const std::string hardwareColumns = CaptureSchema::columnList(Table::HardwareInfo);
    if (!copy("INSERT INTO main.APP_STATE(" + appColumns + ") SELECT " + appColumns +
              " from source.APP_STATE WHERE source.APP_STATE.id in (SELECT DISTINCT appstate_index FROM "
              "source.EVENTS" +
              condition + ");",
              true))
        return false;
    if (!copy("INSERT INTO main.EVENTS(" + eventColumns + ") SELECT " + eventColumns + " from source.EVENTS" +
              condition + ";",
              true))
        return false;
    if (!copy("INSERT INTO main.HARDWARE_INFO(" + hardwareColumns + ") SELECT " + hardwareColumns +
              " from source.HARDWARE_INFO WHERE source.HARDWARE_INFO.id in (SELECT DISTINCT hardware_id FROM "
              "APP_STATE);",
              false))
        return false;
    // REINDEX covers every attached database, and the source is read-only.
    return execute(connection, kRenumberSql) && execute(connection, "DETACH DATABASE source;") &&
           execute(connection, "REINDEX;");
}

} // namespace

bool CaptureExport::exportRange(const std::string& source, const std::string& destination, int64_t from, int64_t to,
                                Failure* failure)
{
    Failure ignored;
    Failure& why = failure ? *failure : ignored;
    why = Failure();
    if (CaptureFile::exists(destination) || CaptureFile::samePath(source, destination)) {
        why = failureOf(EEXIST);
        return false;
    }
    // The source is attached by its name, which may name a FIFO by now.
    CaptureFile::refuseFilesThatBlock();
    std::string temporary;
    if (!CaptureFile::createTemporaryBeside(destination, &temporary)) {
        why = failureOf(errno);
        return false;
    }
    sqlite3* connection = nullptr;
    bool ok = sqlite3_open_v2(CaptureFile::uri(temporary, false).c_str(), &connection,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
    ok = ok && CaptureValidation::configureUntrusted(connection) && copyRange(connection, source, from, to);
    if (!ok)
        why = failureOf(connection);
    if (sqlite3_close(connection) != SQLITE_OK && ok) {
        why = failureOf(connection);
        ok = false;
    }
    if (ok && !CaptureFile::moveIntoPlace(temporary, destination)) {
        why = failureOf(errno);
        ok = false;
    }
    if (!ok)
        CaptureFile::removeWithJournals(temporary);
    return ok;
}
