// Saving a time range of a capture into a new capture file.
#include "AppState.h"
#include "BandCode.h"
#include "CaptureExport.h"
#include "CaptureFile.h"
#include "HistoryStore.h"

#include "support/CaptureTestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>

#include <fcntl.h>

using capture_test::Probe;
namespace fs = std::filesystem;

namespace {

std::set<std::string> folderEntries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// While it lives, SQLite cannot open a file named `name` for reading only
// (as when the process has no descriptor left: EMFILE); every other open
// works. Through SQLite's own table of system calls, after the program's
// open check is in it.
class NoReadOnlyOpens {
public:
    explicit NoReadOnlyOpens(const std::string& name)
    {
        CaptureFile::refuseFilesThatBlock();
        refused() = name;
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        saved() = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&failingOpen));
    }
    ~NoReadOnlyOpens()
    {
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(saved()));
    }
    NoReadOnlyOpens(const NoReadOnlyOpens&) = delete;
    NoReadOnlyOpens& operator=(const NoReadOnlyOpens&) = delete;

private:
    using OpenCall = int (*)(const char*, int, int);
    static std::string& refused()
    {
        static std::string name;
        return name;
    }
    static OpenCall& saved()
    {
        static OpenCall call = nullptr;
        return call;
    }
    // Called from inside SQLite, which no exception may cross: a name that
    // cannot be looked at is not refused.
    static int failingOpen(const char* path, int flags, int mode) noexcept
    {
        const char* slash = std::strrchr(path, '/');
        if ((flags & O_ACCMODE) == O_RDONLY && refused() == (slash ? slash + 1 : path)) {
            errno = EMFILE;
            return -1;
        }
        return saved()(path, flags, mode);
    }
};

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capture_test::resetAppState();
        AppState::getInstance()->hardwareInfo.product = 6;
        folder = capture_test::scratchFolder();
        live.setClock(clock.clock());
    }

    // A live database whose events from 2000 to 3000 name settings rows 4
    // and 6, which both name hardware row 2:
    //   HARDWARE_INFO 1, 2; APP_STATE 1 (hw 1), 2..7 (hw 2), 5 without event;
    //   EVENTS 1 type 0 @1000 (row 1), 2 @1000 (2), 3 @1000 (3),
    //          4 type 0 @2000 (4), 5 sweep @2000 (4), 6 type 0 @3000 (6),
    //          7 sweep @3000 (6), 8 type 0 @4000 (7), 9 sweep @4000 (7).
    void recordExample(const std::string& path)
    {
        clock.set(1000);
        ASSERT_TRUE(live.create(path));
        AppState::getInstance()->hardwareInfo.product = 7;
        live.recordHardwareInfo();
        live.recordAppState(true);
        live.recordAppState(true);
        const float sweep[] = {-100.0f, -90.0f, -80.0f};
        clock.set(2000);
        live.recordAppState(true);
        live.recordSpectrum(sweep, 3, BandCode::k2_4GHz);
        live.recordAppState(false);
        clock.set(3000);
        live.recordAppState(true);
        live.recordSpectrum(sweep, 3, BandCode::k2_4GHz);
        clock.set(4000);
        live.recordAppState(true);
        live.recordSpectrum(sweep, 3, BandCode::k2_4GHz);
        live.awaitWrites();
    }

    // A live database of 5,000 sweeps from 1000 ms on, `perMillisecond`
    // a millisecond, a settings row before every 700th.
    void recordSweeps(const std::string& path, int perMillisecond)
    {
        clock.set(1000);
        ASSERT_TRUE(live.create(path));
        const float sweep[] = {-100.0f, -90.0f};
        for (int i = 0; i < 5000; ++i) {
            clock.set(1000 + i / perMillisecond);
            if (i % 700 == 0)
                live.recordAppState(true);
            live.recordSpectrum(sweep, 2, BandCode::k2_4GHz);
        }
        live.awaitWrites();
    }

    std::string folder;
    capture_test::TestClock clock;
    HistoryStore live;
};

TEST_F(ExportTest, RenumbersTheCopiedRowsFromOneWithInclusiveBounds)
{
    recordExample(folder + "/history.db");
    const std::string saved = folder + "/saved.db";
    ASSERT_TRUE(live.exportRange(saved, 2000, 3000));

    Probe probe(saved);
    EXPECT_EQ(probe.column("SELECT id || ':' || appstate_index || '@' || timestamp FROM EVENTS ORDER BY id"),
              (std::vector<std::string>{"1:1@2000", "2:1@2000", "3:3@3000", "4:3@3000"}));
    EXPECT_EQ(probe.column("SELECT id || ':' || hardware_id FROM APP_STATE ORDER BY id"),
              (std::vector<std::string>{"1:1", "3:1"}));
    EXPECT_EQ(probe.column("SELECT id || ':' || product FROM HARDWARE_INFO"), std::vector<std::string>{"1:7"});
    EXPECT_EQ(probe.column("SELECT name || '=' || seq FROM sqlite_sequence ORDER BY name"),
              (std::vector<std::string>{"APP_STATE=3", "EVENTS=4", "HARDWARE_INFO=1"}));
    // The file's own INFO rows and exactly the four tables, no live index,
    // no write-ahead log.
    EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM INFO"), 3);
    EXPECT_EQ(probe.column("SELECT name FROM sqlite_master WHERE type IN ('table', 'index') ORDER BY name"),
              (std::vector<std::string>{"APP_STATE", "EVENTS", "HARDWARE_INFO", "INFO", "sqlite_autoindex_INFO_1",
                                        "sqlite_sequence"}));
    EXPECT_EQ(probe.text("PRAGMA journal_mode"), "delete");

    // It opens again for replay.
    HistoryStore replay;
    ASSERT_TRUE(replay.open(saved));
    const std::vector<EventRecord> events = replay.readEvents(0, std::numeric_limits<int64_t>::max(), true);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].data.size(), 3u);
    const StoredAppState state = replay.readAppState(events[3].appstate_index);
    EXPECT_EQ(state.id, 3);
    EXPECT_EQ(replay.readHardwareInfo(state.hardware_id).product, 7);
    EXPECT_EQ(replay.earliestEventTimestamp(), 2000);
    EXPECT_EQ(replay.latestEventTimestamp(), 3000);
}

// A range of thousands of events is copied a piece at a time; between the
// pieces the store is used as usual. From the live database, the recorder
// writes (within the range, too) and at last starts a new history; from a
// replayed file, the data step reads. Either way the file holds the range
// as it was when the save began: every event once, in order, renumbered
// from 1, with the settings and hardware rows its events name.
TEST_F(ExportTest, ALongRangeIsSavedAsItWasWhenTheSaveBeganWhileTheStoreIsUsed)
{
    const std::string history = folder + "/history.db";
    recordSweeps(history, 1);
    const float sweep[] = {-100.0f, -90.0f};
    const std::string rows = "SELECT timestamp || ':' || event_type || ':' || hex(data) FROM EVENTS";
    const std::string inRange = " WHERE timestamp BETWEEN 1500 AND 4500 ORDER BY id";
    std::vector<std::string> expected;
    int64_t settingsRows = 0;
    {
        Probe probe(history);
        expected = probe.column(rows + inRange);
        settingsRows = probe.integer("SELECT COUNT(DISTINCT appstate_index) FROM EVENTS" + inRange);
    }
    ASSERT_GT(expected.size(), 3000u);
    const std::string whole = folder + "/whole.db";
    ASSERT_TRUE(live.exportRange(whole, -1, -1));
    HistoryStore replay;
    ASSERT_TRUE(replay.open(whole));
    const size_t replayed = replay.readEvents(0, 10000, false).size();
    const size_t firstTen = replay.readEvents(1000, 1009, true).size();

    struct Case {
        const char* name;
        HistoryStore& store;
    };
    for (const Case& c : {Case{"live", live}, Case{"replayed", replay}}) {
        SCOPED_TRACE(c.name);
        int pieces = 0;
        CaptureExport::Control control;
        control.afterPiece = [&] {
            ++pieces;
            if (&c.store == &live) {
                clock.set(2000);
                live.recordSpectrum(sweep, 2, BandCode::k2_4GHz);
                if (pieces == 3)
                    live.startNewHistory();
            } else {
                EXPECT_EQ(replay.readEvents(1000, 1009, true).size(), firstTen);
            }
        };
        const std::string saved = folder + "/" + c.name + ".db";
        ASSERT_TRUE(c.store.exportRange(saved, 1500, 4500, nullptr, control));
        EXPECT_GT(pieces, 4);
        Probe probe(saved);
        EXPECT_EQ(probe.column(rows + " ORDER BY id"), expected);
        EXPECT_EQ(probe.integer("SELECT MIN(id) FROM EVENTS"), 1);
        EXPECT_EQ(probe.integer("SELECT MAX(id) FROM EVENTS"), static_cast<int64_t>(expected.size()));
        EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM APP_STATE"), settingsRows);
        EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM EVENTS WHERE appstate_index NOT IN (SELECT id FROM APP_STATE)"),
                  0);
        EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM HARDWARE_INFO"), 1);
    }
    // Nothing of a save stays on the connections it read through: they
    // read, and save, as before.
    EXPECT_EQ(replay.readEvents(0, 10000, false).size(), replayed);
    EXPECT_TRUE(live.exportRange(folder + "/live again.db", -1, -1));
    EXPECT_TRUE(replay.exportRange(folder + "/replayed again.db", -1, -1));
}

// A capture file whose events table has no rowids (crafted, or from
// another writer) is saved a piece at a time too, walked by its primary key
// whatever its columns, types, collations and directions; between the
// pieces the data step reads the replayed file. So is one whose rowid has
// lost a name to a column. Where the pieces cannot be found by a search (a
// crafted key whose values a search does not find as they are stored, a
// damaged key holding one value twice, a rowid with every name taken), the
// table is copied in one piece, whole.
// Every file saves the same events, whole or a range, as the one with
// rowids it was made from.
TEST_F(ExportTest, EventsOfAnyKeyAreSavedAPieceAtATime)
{
    // Two events a millisecond: keys that begin with the time share it.
    recordSweeps(folder + "/history.db", 2);
    const std::string source = folder + "/rowids.db";
    ASSERT_TRUE(live.exportRange(source, -1, -1));
    const std::string rows = "SELECT timestamp || ':' || event_type || ':' || hex(data) FROM EVENTS";
    auto expected = [&](const std::string& range) { return Probe(source).column(rows + range + " ORDER BY id"); };
    const std::string inRange = " WHERE timestamp BETWEEN 1500 AND 2500";
    const std::vector<std::string> all = expected("");
    const std::vector<std::string> ranged = expected(inRange);
    ASSERT_GT(ranged.size(), 1500u);

    const std::string columns = "id, timestamp, event_type, appstate_index, data";
    // The events table made again as `table`, with the column k (when it
    // has one) holding `k` of each event.
    auto rebuilt = [&](const std::string& table, const std::string& k) {
        return "ALTER TABLE EVENTS RENAME TO OLD; " + table + "; INSERT INTO EVENTS (" + columns +
               (k.empty() ? "" : ", k") + ") SELECT " + columns + (k.empty() ? "" : ", " + k) +
               " FROM OLD; DROP TABLE OLD;";
    };
    const std::string plain =
        "id INTEGER NOT NULL, timestamp INTEGER NOT NULL, event_type INTEGER NOT NULL, appstate_index INTEGER NOT "
        "NULL, data BLOB";
    // A column's declared type changed after its values were stored.
    auto retyped = [](const std::string& from, const std::string& to) {
        return "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, '" + from + "', '" + to +
               "') WHERE name = 'EVENTS'; PRAGMA writable_schema = OFF;";
    };
    struct Case {
        const char* name;
        std::string make;
        bool inPieces;
    };
    const Case cases[] = {
        {"integer key", rebuilt("CREATE TABLE EVENTS (" + plain + ", PRIMARY KEY (id)) WITHOUT ROWID", ""), true},
        {"time and id", rebuilt("CREATE TABLE EVENTS (" + plain + ", PRIMARY KEY (timestamp, id)) WITHOUT ROWID", ""),
         true},
        {"type downwards, id upwards",
         rebuilt("CREATE TABLE EVENTS (" + plain + ", PRIMARY KEY (event_type DESC, id)) WITHOUT ROWID", ""), true},
        {"text of either case, downwards",
         rebuilt("CREATE TABLE EVENTS (" + plain + ", k TEXT, PRIMARY KEY (k COLLATE NOCASE DESC)) WITHOUT ROWID",
                 "CASE WHEN id % 2 THEN 'Event ' ELSE 'EVENT ' END || printf('%05d', id)"),
         true},
        {"numbers, texts and blobs",
         rebuilt("CREATE TABLE EVENTS (" + plain + ", k, PRIMARY KEY (k)) WITHOUT ROWID",
                 "CASE id % 4 WHEN 0 THEN id WHEN 1 THEN id + 0.5 WHEN 2 THEN 'e' || id ELSE CAST('b' || id AS "
                 "BLOB) END"),
         true},
        {"a column named rowid",
         rebuilt("CREATE TABLE EVENTS (rowid INTEGER, " + plain + ", PRIMARY KEY (id)) WITHOUT ROWID", ""), true},
        {"rowid taken by a column", rebuilt("CREATE TABLE EVENTS (rowid, " + plain + ")", ""), true},
        {"every rowid name taken", rebuilt("CREATE TABLE EVENTS (rowid, _rowid_, oid, " + plain + ")", ""), false},
        {"texts in an integer column",
         rebuilt("CREATE TABLE EVENTS (" + plain + ", k TEXT PRIMARY KEY) WITHOUT ROWID", "printf('%07d', id)") +
             retyped("k TEXT", "k INTEGER"),
         false},
        {"integers in a text column",
         rebuilt("CREATE TABLE EVENTS (" + plain + ", k INTEGER PRIMARY KEY) WITHOUT ROWID", "id") +
             retyped("k INTEGER", "k TEXT"),
         false},
        // A damaged key: two events hold the same value in it, one as an
        // integer, one as a real number (the key was cut down from (k, id)
        // after the rows were stored); the first piece ends between them.
        {"equal values of two types",
         rebuilt("CREATE TABLE EVENTS (" + plain + ", k, PRIMARY KEY (k, id)) WITHOUT ROWID",
                 "CASE WHEN id = 1025 THEN 1023.0 ELSE id - 1 END") +
             retyped("PRIMARY KEY (k, id)", "PRIMARY KEY (k)"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name + ".db";
        fs::copy_file(source, path);
        Probe(path).exec(c.make);
        HistoryStore replay;
        ASSERT_TRUE(replay.open(path));
        const size_t firstTen = replay.readEvents(1000, 1004, true).size();
        ASSERT_GT(firstTen, 0u);
        for (const bool whole : {true, false}) {
            SCOPED_TRACE(whole ? "whole" : "range");
            int pieces = 0;
            CaptureExport::Control control;
            control.afterPiece = [&] {
                ++pieces;
                EXPECT_EQ(replay.readEvents(1000, 1004, true).size(), firstTen);
            };
            const std::string saved = folder + "/" + c.name + (whole ? " whole.db" : " range.db");
            CaptureExport::Failure why;
            ASSERT_TRUE(replay.exportRange(saved, whole ? -1 : 1500, whole ? -1 : 2500, &why, control)) << why.detail;
            // Five pieces of events, each surveyed and copied.
            EXPECT_EQ(pieces >= 10, c.inPieces) << pieces << " pieces";
            Probe probe(saved);
            EXPECT_EQ(probe.column(rows + " ORDER BY id"), whole ? all : ranged);
            EXPECT_EQ(probe.integer("SELECT MIN(id) FROM EVENTS"), 1);
            EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM EVENTS WHERE appstate_index NOT IN (SELECT id FROM "
                                    "APP_STATE)"),
                      0);
        }
    }
}

// What a save writes is checked against the range as the save found it
// when it began: a source whose events are taken away under the copy,
// through the very connection it reads (as the live database's writer
// would if a save read through it), fails the save, saying how many events
// the range held and how many were written, and leaves no file.
TEST_F(ExportTest, ASaveThatWouldNotHoldItsRangeLeavesNoFileAndSaysSo)
{
    recordSweeps(folder + "/history.db", 1);
    const std::string source = folder + "/source.db";
    ASSERT_TRUE(live.exportRange(source, -1, -1));
    const std::string inRange = "FROM EVENTS WHERE timestamp BETWEEN 1500 AND 4500";
    const int64_t events = Probe(source).integer("SELECT COUNT(*) " + inRange);
    ASSERT_GT(events, 3000);
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(source.c_str(), &connection), SQLITE_OK);
    const CaptureExport::Source through = [connection](const CaptureExport::Piece& piece) {
        return piece(connection);
    };
    CaptureExport::Control control;
    // After every piece, the newest event of the range goes.
    control.afterPiece = [&] {
        const std::string sql = "DELETE FROM EVENTS WHERE id = (SELECT MAX(id) " + inRange + ");";
        EXPECT_EQ(sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    };
    const std::set<std::string> before = folderEntries(folder);
    CaptureExport::Failure why;
    EXPECT_FALSE(CaptureExport::exportRange(through, folder + "/saved.db", 1500, 4500, control, &why));
    sqlite3_close(connection);
    EXPECT_EQ(why.kind, CaptureExport::Failure::Incomplete);
    EXPECT_LE(why.eventsInRange, events);
    EXPECT_LT(why.eventsWritten, why.eventsInRange);
    EXPECT_EQ(folderEntries(folder), before);
}

TEST_F(ExportTest, EmptyAndUnboundedRanges)
{
    recordExample(folder + "/history.db");
    ASSERT_TRUE(live.exportRange(folder + "/empty.db", 2500, 2600));
    {
        Probe probe(folder + "/empty.db");
        EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM INFO"), 3);
        for (const char* table : {"EVENTS", "APP_STATE", "HARDWARE_INFO"})
            EXPECT_EQ(probe.integer(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    }
    for (const auto& bounds : {std::make_pair<int64_t, int64_t>(-1, 2500), std::make_pair<int64_t, int64_t>(0, -5)}) {
        const std::string saved = folder + "/all" + std::to_string(bounds.second) + ".db";
        ASSERT_TRUE(live.exportRange(saved, bounds.first, bounds.second));
        Probe probe(saved);
        EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM EVENTS"), 9);
        EXPECT_EQ(probe.integer("SELECT MAX(id) FROM EVENTS"), 9);
        EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM APP_STATE"), 6); // row 5 is named by no event
        EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM HARDWARE_INFO"), 2);
    }
}

TEST_F(ExportTest, SourcePathHoldingAQuote)
{
    const std::string quoted = folder + "/it's 'here'";
    fs::create_directories(quoted);
    recordExample(quoted + "/history.db");
    const std::string saved = quoted + "/o'saved.db";
    ASSERT_TRUE(live.exportRange(saved, 0, 5000));
    Probe probe(saved);
    EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM EVENTS"), 9);
}

TEST_F(ExportTest, RefusesOpenDatabasesAndExistingFilesTouchingNothing)
{
    const std::string livePath = folder + "/history.db";
    recordExample(livePath);
    const std::string otherPath = folder + "/other.db";
    ASSERT_TRUE(live.exportRange(otherPath, -1, -1));
    HistoryStore replay;
    ASSERT_TRUE(replay.open(otherPath));

    const std::string existing = folder + "/existing.db";
    { std::ofstream(existing) << "keep me"; }
    const std::set<std::string> before = folderEntries(folder);

    EXPECT_FALSE(live.exportRange(livePath, 0, 5000));                 // onto itself
    EXPECT_FALSE(live.exportRange(folder + "/./history.db", 0, 5000)); // the same file, spelt differently
    EXPECT_FALSE(live.exportRange(otherPath, 0, 5000));                // onto the file being replayed
    EXPECT_FALSE(replay.exportRange(livePath, 0, 5000));               // from the replay onto the live one
    EXPECT_FALSE(live.exportRange(existing, 0, 5000));
    EXPECT_FALSE(live.exportRange(folder + "/missing-folder/saved.db", 0, 5000));
    EXPECT_FALSE(live.exportRange("", 0, 5000));

    EXPECT_EQ(folderEntries(folder), before);
    std::ifstream in(existing);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
    EXPECT_EQ(live.readEvents(0, 5000, false).size(), 9u);
    EXPECT_EQ(replay.readEvents(0, 5000, false).size(), 9u);

    HistoryStore closed;
    EXPECT_FALSE(closed.exportRange(folder + "/from-closed.db", 0, 5000));
    EXPECT_FALSE(fs::exists(folder + "/from-closed.db"));
}

// The live database is saved through a read-only connection beside the
// writer. Where that one could not be opened, a save fails rather than run
// on the writer, where its transaction would take in what is recorded
// meanwhile (and a stopped save would roll it back).
TEST_F(ExportTest, ALiveDatabaseWithoutItsReaderIsNotSavedThroughTheWriter)
{
    const std::string path = folder + "/history.db";
    {
        NoReadOnlyOpens noReader("history.db");
        recordExample(path);
    }
    const std::set<std::string> before = folderEntries(folder);
    EXPECT_FALSE(live.exportRange(folder + "/saved.db", -1, -1));
    EXPECT_EQ(folderEntries(folder), before);
    const float sweep[] = {-100.0f, -90.0f, -80.0f};
    clock.set(5000);
    live.recordSpectrum(sweep, 3, BandCode::k2_4GHz);
    live.awaitWrites();
    Probe outside(path);
    EXPECT_EQ(outside.integer("SELECT count(*) FROM EVENTS;"), 10);
}

// A capture whose rows break a NOT NULL column of the schema: readable, but
// the copy of its rows fails, saying whether the settings row or (after
// the settings were copied) the event breaks it, with SQLite's own words
// for the reason.
TEST_F(ExportTest, AFailingCopyLeavesNoFileAndSaysWhy)
{
    using Failure = CaptureExport::Failure;
    struct Case {
        const char* name;
        const char* rows;
        Failure::Kind kind;
        const char* reason;
    };
    const Case cases[] = {
        {"settings", "(1, 1, 0, NULL, 1); INSERT INTO EVENTS VALUES (1, 100, 1, 1, NULL);", Failure::SettingsRows,
         "NOT NULL constraint failed: APP_STATE.external_atten"},
        {"event", "(1, 1, 0, 0.0, 1); INSERT INTO EVENTS VALUES (1, 100, NULL, 1, NULL);", Failure::EventValues,
         "NOT NULL constraint failed: EVENTS.event_type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string forged = folder + "/forged " + c.name + ".db";
        {
            Probe probe(forged);
            probe.exec(
                "CREATE TABLE INFO (type TEXT, value TEXT);"
                "CREATE TABLE HARDWARE_INFO (id, product, version, candidate, fpga_protocol, fpga_version, "
                "silicon_id, calib_attenuation, calib_2p4GHz_multiplier, calib_2p4GHz_offset, "
                "calib_2p4GHz_noise_floor, calib_5GHz_multiplier, calib_5GHz_offset, calib_5GHz_noise_floor, "
                "calib_900MHz_multiplier, calib_900MHz_offset, calib_900MHz_noise_floor, calib_315MHz_multiplier, "
                "calib_315MHz_offset, calib_315MHz_noise_floor, calib_433MHz_multiplier, calib_433MHz_offset, "
                "calib_433MHz_noise_floor, calib_power_multiplier, calib_power_offset, support_2p4GHz, "
                "support_5GHz, support_900MHz, support_315MHz, support_433MHz, support_ssid, support_power, "
                "support_rssi_zoom, support_6E);"
                "CREATE TABLE APP_STATE (id, hardware_id, internal_atten_index, external_atten, display_mode, "
                "spectrum_band, power_time_index, power_amplitude_index, power_trigger_position, "
                "power_trigger_mode, power_trigger_type, power_analog_level, power_analog_slope, "
                "power_digital_type, power_digital_source1, power_digital_slope1, power_digital_source2, "
                "power_digital_slope2);"
                "CREATE TABLE EVENTS (id, timestamp, event_type, appstate_index, data);"
                "INSERT INTO APP_STATE (id, hardware_id, internal_atten_index, external_atten, display_mode) "
                "VALUES " +
                std::string(c.rows));
        }
        HistoryStore replay;
        ASSERT_TRUE(replay.open(forged));
        ASSERT_EQ(replay.readEvents(0, 1000, false).size(), 1u); // readable as a capture
        const std::set<std::string> before = folderEntries(folder);
        CaptureExport::Failure why;
        EXPECT_FALSE(replay.exportRange(folder + "/saved.db", 0, 1000, &why));
        EXPECT_EQ(folderEntries(folder), before); // neither the file nor its temporary
        EXPECT_EQ(why.kind, c.kind);
        EXPECT_EQ(why.detail, c.reason);
    }
}

TEST_F(ExportTest, ASourceThatIsNoCaptureFailsCleanly)
{
    const std::string text = folder + "/notes.db";
    { std::ofstream(text) << "this is not a database, just some words that are long enough"; }
    HistoryStore replay;
    EXPECT_FALSE(replay.open(text));
    const std::set<std::string> before = folderEntries(folder);
    EXPECT_FALSE(replay.exportRange(folder + "/saved.db", -1, -1));
    EXPECT_EQ(folderEntries(folder), before);
}

} // namespace
