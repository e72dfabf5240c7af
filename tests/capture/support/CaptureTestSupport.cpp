/*
 * Helpers shared by the capture tests: a scratch folder for each test, a reset of the app's global
 * state, a Probe that reads a database file through plain SQLite, and conversion between bytes and
 * spaced hex text. Probe's single-value readers all go through firstRow, which prepares the query,
 * steps once and hands the first row to a reader lambda. Any SQLite error is reported with
 * ADD_FAILURE, which fails the test but lets it go on, so each reader then returns its default
 * value.
 */
#include "CaptureTestSupport.h"

#include "AppState.h"
#include "TestScratch.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace capture_test {

std::string scratchFolder()
{
    return testsupport::testFolder("capture");
}

void resetAppState()
{
    AppState* app = AppState::getInstance();
    app->hardwareInfo = HardwareInfo();
    app->resetSettings();
}

Probe::Probe(const std::string& path)
{
    // A failed open is only reported, and the handle SQLite leaves in db_ is still closed by the
    // destructor.
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
        ADD_FAILURE() << "cannot open " << path;
}

Probe::~Probe()
{
    sqlite3_close_v2(db_);
}

void Probe::exec(const std::string& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << (message ? message : "?");
    // Runs whether or not SQLite set a message, because the message is SQLite's memory and must be
    // released with sqlite3_free.
    sqlite3_free(message);
}

namespace {

template <typename Read>
void firstRow(sqlite3* db, const std::string& sql, Read read)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        return;
    }
    // Only the first row is read, and a query with no rows leaves the caller's default in place:
    // -1, "", false or an empty blob.
    if (sqlite3_step(statement) == SQLITE_ROW)
        read(statement);
    sqlite3_finalize(statement);
}

} // namespace

int64_t Probe::integer(const std::string& sql)
{
    int64_t value = -1;
    firstRow(db_, sql, [&](sqlite3_stmt* s) { value = sqlite3_column_int64(s, 0); });
    return value;
}

std::string Probe::text(const std::string& sql)
{
    std::string value;
    firstRow(db_, sql, [&](sqlite3_stmt* s) {
        const unsigned char* chars = sqlite3_column_text(s, 0);
        // A NULL value also reads as "", so isNull is the only way to tell it from empty text.
        value = chars ? reinterpret_cast<const char*>(chars) : "";
    });
    return value;
}

bool Probe::isNull(const std::string& sql)
{
    bool null = false;
    firstRow(db_, sql, [&](sqlite3_stmt* s) { null = sqlite3_column_type(s, 0) == SQLITE_NULL; });
    return null;
}

std::vector<uint8_t> Probe::blob(const std::string& sql)
{
    std::vector<uint8_t> value;
    firstRow(db_, sql, [&](sqlite3_stmt* s) {
        // Fetching the blob before asking its byte count follows SQLite's order for column access.
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(s, 0));
        value.assign(bytes, bytes + sqlite3_column_bytes(s, 0));
    });
    return value;
}

std::vector<std::string> Probe::column(const std::string& sql, int index)
{
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
        return values;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* chars = sqlite3_column_text(statement, index);
        // A NULL shows up as the text "NULL", so a test can tell it from an empty string.
        values.emplace_back(chars ? reinterpret_cast<const char*>(chars) : "NULL");
    }
    sqlite3_finalize(statement);
    return values;
}

std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            text += ' ';
        // High nibble first, so 0x3A gives "3A", and {0x01, 0xFF} gives "01 FF".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::vector<uint8_t> unhex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    // Reads two characters per byte and skips spaces, so "01 FF" gives {0x01, 0xFF}; a lone last
    // character is dropped because the loop needs a pair.
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

} // namespace capture_test
