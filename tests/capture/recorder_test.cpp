// The recorder on a real SQLite file: table texts, the fresh history, the
// row mappings that replay restoration reads back, and the readers.
#include "AppState.h"
#include "BandCode.h"
#include "BigEndian.h"
#include "CaptureExport.h"
#include "EventEncoding.h"
#include "EventTimeIndex.h"
#include "HistoryRecorder.h"
#include "ReadInterrupt.h"

#include "support/CaptureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <regex>
#include <thread>

using capture_test::hex;
using capture_test::Probe;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Fixture for every test below except the last. Each test starts from a reset application state
// and a recorder that has just created history.db in the scratch folder, with its time taken from
// a test clock the test can set. The tests treat that fresh database as already holding one
// hardware row, one settings row and one event, each with id 1, so the first row a test records
// gets id 2.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The state is reset before createDatabase because creating the database records the
        // state's description. The fresh-history checks expect that description as hardware row 1
        // and settings row 1/1.
        capture_test::resetAppState();
        path = capture_test::scratchFolder() + "/history.db";
        // The clock is installed before the database is created, so every time the recorder reads
        // from its creation on comes from the test clock.
        recorder.setClock(clock.clock());
        ASSERT_TRUE(recorder.createDatabase(path));
    }

    // The singleton's hardware description, which recordHardwareInfo reads. Tests change its
    // fields and then record a new row.
    HardwareInfo& hardware() { return AppState::getInstance()->hardwareInfo; }

    // Records the application state's description and returns its row id.
    int64_t recordHardware()
    {
        recorder.recordHardwareInfo();
        // Read right after the record, this is the id of the row just written: 2 for the first
        // call in a test, because creation wrote row 1.
        return recorder.currentHardwareInfoId();
    }

    // The recorder's database saved whole as a capture file at `copy`,
    // read through the recorder's own connection.
    bool saveWhole(const std::string& copy)
    {
        // The export hands each piece the recorder's copy source, so the copy is read through the
        // open connection rather than through a second one.
        const CaptureExport::Source source = [this](const CaptureExport::Piece& piece) {
            return piece(recorder.copySource());
        };
        // Both bounds -1 with an empty last argument is the form this fixture uses for a whole
        // copy. The tests then check the copy's reads against the live recorder's.
        return CaptureExport::exportRange(source, copy, -1, -1, {});
    }

    // Event ids in read order. Reads are compared as id lists, which checks both membership and
    // order without comparing every field.
    std::vector<int64_t> ids(const std::vector<EventRecord>& events)
    {
        std::vector<int64_t> result;
        for (const EventRecord& e : events)
            result.push_back(e.id);
        return result;
    }

    // The live database's path. Probe opens it on its own separate connection.
    std::string path;
    capture_test::TestClock clock;
    HistoryRecorder recorder;
};

// Checks the exact CREATE TABLE texts, character for character, including the space before some
// closing parentheses. Also checks the three INFO rows, and that the live database is in WAL mode
// with its range reads planned on the timestamp index.
TEST_F(RecorderTest, TableTextsInfoRowsAndLiveIndex)
{
    Probe probe(path);
    EXPECT_EQ(probe.text("SELECT sql FROM sqlite_master WHERE name = 'INFO'"),
              "CREATE TABLE INFO (type TEXT PRIMARY KEY, value TEXT)");
    EXPECT_EQ(probe.text("SELECT sql FROM sqlite_master WHERE name = 'HARDWARE_INFO'"),
              "CREATE TABLE HARDWARE_INFO (id INTEGER PRIMARY KEY AUTOINCREMENT, product TINYINT(4), version "
              "TINYINT(4), candidate TINYINT(4), fpga_protocol TINYINT(4), fpga_version TINYINT(4), silicon_id TEXT, "
              "calib_attenuation BLOB, calib_2p4GHz_multiplier REAL, calib_2p4GHz_offset REAL, "
              "calib_2p4GHz_noise_floor REAL, calib_5GHz_multiplier REAL, calib_5GHz_offset REAL, "
              "calib_5GHz_noise_floor REAL, calib_900MHz_multiplier REAL, calib_900MHz_offset REAL, "
              "calib_900MHz_noise_floor REAL, calib_315MHz_multiplier REAL, calib_315MHz_offset REAL, "
              "calib_315MHz_noise_floor REAL, calib_433MHz_multiplier REAL, calib_433MHz_offset REAL, "
              "calib_433MHz_noise_floor REAL, calib_power_multiplier REAL, calib_power_offset REAL, support_2p4GHz "
              "TINYINT(1), support_5GHz TINYINT(1), support_900MHz TINYINT(1), support_315MHz TINYINT(1), "
              "support_433MHz TINYINT(1), support_ssid TINYINT(1), support_power TINYINT(1), support_rssi_zoom "
              "TINYINT(1), support_6E TINYINT(1) )");
    EXPECT_EQ(probe.text("SELECT sql FROM sqlite_master WHERE name = 'APP_STATE'"),
              "CREATE TABLE APP_STATE (id INTEGER PRIMARY KEY AUTOINCREMENT, hardware_id INTEGER, "
              "internal_atten_index TINYINT(4) NOT NULL, external_atten REAL NOT NULL, display_mode TINYINT(1) NOT "
              "NULL, spectrum_band TINYINT(3), power_time_index TINYINT(4), power_amplitude_index TINYINT(4), "
              "power_trigger_position REAL, power_trigger_mode TINYINT(1), power_trigger_type TINYINT(1), "
              "power_analog_level REAL, power_analog_slope TINYINT(1), power_digital_type TINYINT(1), "
              "power_digital_source1 TINYINT(2), power_digital_slope1 TINYINT(1), power_digital_source2 TINYINT(2), "
              "power_digital_slope2 TINYINT(1) )");
    EXPECT_EQ(probe.text("SELECT sql FROM sqlite_master WHERE name = 'EVENTS'"),
              "CREATE TABLE EVENTS (id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp INTEGER NOT NULL, event_type "
              "TINYINT(4) NOT NULL, appstate_index INTEGER NOT NULL, data BLOB )");

    // INFO must hold exactly three rows, no more: version, OS and created.
    EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM INFO"), 3);
    EXPECT_EQ(probe.text("SELECT value FROM INFO WHERE type = 'version'"), "1");
    // The tests run on Linux, so that is the OS the recorder must write.
    EXPECT_EQ(probe.text("SELECT value FROM INFO WHERE type = 'OS'"), "Linux");
    const std::string created = probe.text("SELECT value FROM INFO WHERE type = 'created'");
    // The creation time is text: a four-digit year, month, day, hours, minutes and seconds, then
    // exactly three digits of milliseconds.
    EXPECT_TRUE(std::regex_match(created, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})"))) << created;

    // The live database: WAL, and the time-range reads go through the
    // timestamp index.
    EXPECT_EQ(probe.text("PRAGMA journal_mode"), "wal");
    // Both forms of the range query are checked, with and without the data column. Column 3 of
    // SQLite's EXPLAIN QUERY PLAN output is the detail text. Its steps are joined and searched for
    // the index name.
    for (bool withData : {false, true}) {
        std::string plan;
        for (const std::string& step : probe.column("EXPLAIN QUERY PLAN " + HistoryRecorder::eventsQuerySql(withData), 3))
            plan += step + "; ";
        EXPECT_NE(plan.find("USING INDEX EVENTS_timestamp"), std::string::npos) << plan;
    }
}

// Three rounds of records fill the file before it is closed. createDatabase on the same path must
// then give exactly the fresh history, so earlier rows are gone and the AUTOINCREMENT counters
// start again at 1 (the old ids had reached 4). startNewHistory on an open recorder must reach the
// same result.
TEST_F(RecorderTest, CreatingAgainGivesAFreshHistoryFromIdOne)
{
    for (int i = 0; i < 3; ++i) {
        recorder.recordHardwareInfo();
        recorder.recordAppState(true);
        recorder.recordClearEvent();
    }
    recorder.close();

    HistoryRecorder again;
    ASSERT_TRUE(again.createDatabase(path));
    // The fresh history is one hardware row 1, one settings row 1 naming hardware 1, and one event
    // 1 naming settings 1. That event's data is the settings id as eight big-endian bytes: 1
    // becomes 00 … 01.
    auto expectFreshHistory = [this](const char* when) {
        Probe probe(path);
        EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM INFO"), 3) << when;
        EXPECT_EQ(probe.column("SELECT id FROM HARDWARE_INFO"), std::vector<std::string>{"1"}) << when;
        EXPECT_EQ(probe.column("SELECT id || '/' || hardware_id FROM APP_STATE"), std::vector<std::string>{"1/1"})
            << when;
        EXPECT_EQ(probe.column("SELECT id || '/' || event_type || '/' || appstate_index FROM EVENTS"),
                  std::vector<std::string>{"1/0/1"})
            << when;
        EXPECT_EQ(hex(probe.blob("SELECT data FROM EVENTS")), "00 00 00 00 00 00 00 01") << when;
    };
    expectFreshHistory("created over an old capture");
    // The recorder's own idea of the current settings row must follow the new file, not the old
    // one.
    EXPECT_EQ(again.currentAppStateId(), 1);

    // Five more settings rows raise the ids to 6. startNewHistory must drop them and bring the
    // current id back to 1.
    for (int i = 0; i < 5; ++i)
        again.recordAppState(true);
    again.startNewHistory();
    expectFreshHistory("after startNewHistory");
    EXPECT_EQ(again.currentAppStateId(), 1);
}

// Traces each HardwareInfo field into its HARDWARE_INFO column, then back through
// readHardwareInfo, including which calibration groups get filled and which are left NULL.
TEST_F(RecorderTest, HardwareRowMappings)
{
    HardwareInfo& hw = hardware();
    hw.product = 12;
    hw.version = 3;
    // 250 is above the signed byte range, yet it reads back as 250.
    hw.candidate = 250;
    hw.fpga_protocol = 2;
    hw.fpga_version = 9;
    hw.silicon_id = "00A1B2C3";
    hw.support_2p4GHz = true;
    hw.support_5GHz = true;
    hw.support_6E = true;
    // Only one entry of the SSID support array is set, and the single support_ssid column reads 1.
    hw.supportSsid[2] = true;
    hw.calibration[HardwareInfo::Cal2_4GHz] = {kNaN, -120.0f};
    hw.calibration[HardwareInfo::Cal5GHz] = {0.5f, -110.0f};
    hw.calibration[HardwareInfo::Cal6GHz] = {0.75f, -99.0f};
    hw.calibration[HardwareInfo::CalSub1GHz] = {0.25f, -130.0f};
    hw.calibration[HardwareInfo::CalPower] = {0.125f, -60.0f};
    // The byte is read as signed: 200 - 256 = -56. The 5 GHz noise floor column holds -56.0.
    hw.noiseFloor[HardwareInfo::Band5GHz] = 200; // signed: -56
    hw.noiseFloor[HardwareInfo::Band6GHz] = 33;
    hw.noiseFloor[HardwareInfo::Sub1GHz] = 20;
    hw.support_433MHz = true;
    hw.attenuationStepCount = 3;
    hw.calib_attenuation[0] = 1.0f;
    hw.calib_attenuation[1] = -2.5f;
    hw.calib_attenuation[2] = 10.0f;
    hw.calib_attenuation[3] = 99.0f; // beyond the count: not stored
    const int64_t id = recordHardware();
    // Id 2, because the database's creation wrote hardware row 1.
    ASSERT_EQ(id, 2);

    Probe probe(path);
    // Appended to each SELECT so that it reads the row just recorded.
    const std::string row = " FROM HARDWARE_INFO WHERE id = 2";
    // A NaN multiplier stores NULL in all three columns of its group.
    for (const char* column : {"calib_2p4GHz_multiplier", "calib_2p4GHz_offset", "calib_2p4GHz_noise_floor"})
        EXPECT_TRUE(probe.isNull(std::string("SELECT ") + column + row)) << column;
    // The sub-1-GHz calibration fills only the groups its flags allow.
    for (const char* column : {"calib_900MHz_multiplier", "calib_900MHz_offset", "calib_900MHz_noise_floor",
                               "calib_315MHz_multiplier", "calib_315MHz_offset", "calib_315MHz_noise_floor"})
        EXPECT_TRUE(probe.isNull(std::string("SELECT ") + column + row)) << column;
    // Only support_433MHz is set among the sub-1-GHz flags. The sub-1-GHz multiplier and offset,
    // together with noise floor 20, go to the 433 MHz group alone. SQLite prints whole REALs with
    // ".0" when concatenated.
    EXPECT_EQ(probe.text("SELECT calib_433MHz_multiplier || ',' || calib_433MHz_offset || ',' || "
                         "calib_433MHz_noise_floor" + row),
              "0.25,-130.0,20.0");
    // With 6 GHz support the 5 GHz group still holds the 5 GHz calibration
    // and the 6 GHz one is nowhere.
    EXPECT_EQ(probe.text("SELECT calib_5GHz_multiplier || ',' || calib_5GHz_offset || ',' || calib_5GHz_noise_floor" +
                         row),
              "0.5,-110.0,-56.0");
    // No row anywhere holds the 6 GHz multiplier 0.75 or its noise floor 33. This confirms that
    // the 6 GHz calibration is not written into any group.
    EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM HARDWARE_INFO WHERE 0.75 IN (calib_2p4GHz_multiplier, "
                            "calib_5GHz_multiplier, calib_900MHz_multiplier, calib_315MHz_multiplier, "
                            "calib_433MHz_multiplier, calib_power_multiplier) OR 33 IN (calib_5GHz_noise_floor, "
                            "calib_433MHz_noise_floor)"),
              0);
    EXPECT_EQ(probe.text("SELECT calib_power_multiplier || ',' || calib_power_offset" + row), "0.125,-60.0");
    // Attenuation: the first three steps as big-endian IEEE-754 words.
    EXPECT_EQ(hex(probe.blob("SELECT calib_attenuation" + row)), "3F 80 00 00 C0 20 00 00 41 20 00 00");
    EXPECT_EQ(probe.text("SELECT silicon_id" + row), "00A1B2C3");
    // The id stays TEXT in the file, not a number or a blob.
    EXPECT_EQ(probe.text("SELECT typeof(silicon_id)" + row), "text");
    EXPECT_EQ(probe.integer("SELECT support_ssid" + row), 1);

    // Reading back: columns that were stored NULL become 0, and the attenuation blob becomes raw
    // 32-bit words.
    const StoredHardwareInfo stored = recorder.readHardwareInfo(id);
    EXPECT_EQ(stored.id, 2);
    EXPECT_EQ(stored.product, 12);
    EXPECT_EQ(stored.version, 3);
    EXPECT_EQ(stored.candidate, 250);
    EXPECT_EQ(stored.fpga_protocol, 2);
    EXPECT_EQ(stored.fpga_version, 9);
    EXPECT_EQ(stored.silicon_id, "00A1B2C3");
    EXPECT_EQ(stored.calib_2p4GHz_multiplier, 0.0f); // NULL reads back as 0, not NaN
    EXPECT_EQ(stored.calib_2p4GHz_offset, 0.0f);
    EXPECT_EQ(stored.calib_2p4GHz_noise_floor, 0.0f);
    EXPECT_EQ(stored.calib_5GHz_multiplier, 0.5f);
    EXPECT_EQ(stored.calib_5GHz_offset, -110.0f);
    EXPECT_EQ(stored.calib_5GHz_noise_floor, -56.0f);
    EXPECT_EQ(stored.calib_433MHz_multiplier, 0.25f);
    EXPECT_EQ(stored.calib_433MHz_noise_floor, 20.0f);
    EXPECT_EQ(stored.calib_900MHz_multiplier, 0.0f);
    EXPECT_EQ(stored.calib_power_multiplier, 0.125f);
    EXPECT_EQ(stored.calib_power_offset, -60.0f);
    // The three stored words come first, then zeros up to eight. The value beyond the step count
    // never reaches the file.
    const uint32_t words[8] = {0x3F800000, 0xC0200000, 0x41200000, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stored.calib_attenuation[i], words[i]) << i;
    EXPECT_EQ(stored.support_2p4GHz, 1);
    EXPECT_EQ(stored.support_5GHz, 1);
    EXPECT_EQ(stored.support_6E, 1);
    EXPECT_EQ(stored.support_433MHz, 1);
    EXPECT_EQ(stored.support_900MHz, 0);
    EXPECT_EQ(stored.support_ssid, 1);
    EXPECT_EQ(stored.support_power, 0);

    // No attenuation steps and no power calibration: NULLs.
    hw.attenuationStepCount = 0;
    // A NaN power multiplier makes both power columns NULL, even though the offset is a number.
    hw.calibration[HardwareInfo::CalPower] = {kNaN, -60.0f};
    // Moving the sub-1-GHz flag from 433 MHz to 900 MHz moves the same calibration to the 900 MHz
    // group and leaves 433 MHz NULL.
    hw.support_900MHz = true;
    hw.support_433MHz = false;
    const int64_t next = recordHardware();
    // Each record adds a row rather than updating the last one, so the id goes from 2 to 3.
    EXPECT_EQ(next, 3);
    const std::string nextRow = " FROM HARDWARE_INFO WHERE id = 3";
    EXPECT_TRUE(probe.isNull("SELECT calib_attenuation" + nextRow));
    EXPECT_TRUE(probe.isNull("SELECT calib_power_multiplier" + nextRow));
    EXPECT_TRUE(probe.isNull("SELECT calib_power_offset" + nextRow));
    EXPECT_TRUE(probe.isNull("SELECT calib_433MHz_multiplier" + nextRow));
    EXPECT_EQ(probe.text("SELECT calib_900MHz_multiplier" + nextRow), "0.25");
    const StoredHardwareInfo without = recorder.readHardwareInfo(next);
    // A NULL attenuation blob reads back as eight zero words.
    for (uint32_t word : without.calib_attenuation)
        EXPECT_EQ(word, 0u);
}

// In spectrum mode the band and sub-band collapse to one spectrum_band code. The power columns are
// written as "none", and the power trigger setting is not stored.
TEST_F(RecorderTest, SettingsRowMappingsInSpectrumMode)
{
    AppState* app = AppState::getInstance();
    app->common_settings.display_mode = 1;
    app->common_settings.external_atten = 12.5f;
    app->common_settings.internal_atten_index = 4;
    app->power_setting.triggerAuto = 0; // ignored in spectrum mode
    struct Case {
        int32_t band;
        uint8_t subBand;
        uint8_t code;
    };
    // Each case is (band, subBand, expected code). Band 0 gives 0 whatever its sub-band. Band 2
    // gives 2, 7 and 9 for sub-bands 0, 5 and 7, but 0 for sub-band 8. Band 3 gives 10, and the
    // out-of-range band 9 gives 0.
    const Case cases[] = {{0, 3, 0}, {1, 0, 1}, {2, 0, 2}, {2, 5, 7}, {2, 7, 9}, {2, 8, 0}, {3, 0, 10}, {9, 0, 0}};
    Probe probe(path);
    for (const Case& c : cases) {
        app->spectrum_settings.band = c.band;
        app->spectrum_settings.subBand = c.subBand;
        recorder.recordAppState(false);
        const int64_t id = recorder.currentAppStateId();
        const std::string row = " FROM APP_STATE WHERE id = " + std::to_string(id);
        EXPECT_EQ(probe.integer("SELECT spectrum_band" + row), c.code) << c.band << "/" << int(c.subBand);
        // -1 in these TINYINT columns reads back through readAppState as 255.
        EXPECT_EQ(probe.integer("SELECT power_time_index" + row), -1);
        EXPECT_EQ(probe.integer("SELECT power_amplitude_index" + row), -1);
        EXPECT_EQ(probe.integer("SELECT power_trigger_mode" + row), 0);
        // No attenuation steps on this accessory: the index is stored as 0.
        EXPECT_EQ(probe.integer("SELECT internal_atten_index" + row), 0);
        const StoredAppState stored = recorder.readAppState(id);
        EXPECT_EQ(stored.id, id);
        // Each settings row names the newest hardware row, here still the one written at creation.
        EXPECT_EQ(stored.hardware_id, 1);
        EXPECT_TRUE(stored.display_mode);
        EXPECT_EQ(stored.spectrum_band, c.code);
        EXPECT_EQ(stored.power_time_index, 255);
        EXPECT_EQ(stored.power_amplitude_index, 255);
        EXPECT_EQ(stored.external_atten, 12.5f);
    }

    // Once a hardware row with eight attenuation steps exists, the index 4 is kept as set, and the
    // settings row names that newer hardware row.
    hardware().attenuationStepCount = 8;
    recorder.recordHardwareInfo();
    recorder.recordAppState(false);
    const StoredAppState stored = recorder.readAppState(recorder.currentAppStateId());
    EXPECT_EQ(stored.internal_atten_index, 4);
    EXPECT_EQ(stored.hardware_id, 2); // the newest hardware row
}

// In power mode the power settings are stored and spectrum_band is 0. The two trigger flags are
// stored inverted.
TEST_F(RecorderTest, SettingsRowMappingsInPowerModeNegateTheTrigger)
{
    AppState* app = AppState::getInstance();
    app->common_settings.display_mode = 0;
    app->spectrum_settings.band = 3; // not stored in power mode
    PowerSettings& power = app->power_setting;
    power.timeScaleIndex = 7;
    power.amplitudeScaleIndex = 2;
    power.triggerPosition = 0.375f;
    power.analogLevel = -30.5f;
    power.analogSlope = 0;
    power.digitalType = 3;
    power.digitalSource1 = 5;
    power.digitalSource2 = 6;
    power.digitalSlope1 = 1;
    power.digitalSlope2 = 0;
    struct Case {
        uint8_t triggerAuto, triggerPower, mode, type;
    };
    // Each case is (triggerAuto, triggerPower, expected mode, expected type). Auto 1 gives mode 0
    // and auto 0 gives mode 1. Power 1 gives type 0 and power 0 gives type 1.
    const Case cases[] = {{1, 1, 0, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {0, 0, 1, 1}};
    for (const Case& c : cases) {
        power.triggerAuto = c.triggerAuto;
        power.triggerPower = c.triggerPower;
        recorder.recordAppState(false);
        const StoredAppState stored = recorder.readAppState(recorder.currentAppStateId());
        EXPECT_FALSE(stored.display_mode);
        EXPECT_EQ(stored.spectrum_band, 0);
        EXPECT_EQ(stored.power_trigger_mode, c.mode) << int(c.triggerAuto);
        EXPECT_EQ(stored.power_trigger_type, c.type) << int(c.triggerPower);
        EXPECT_EQ(stored.power_time_index, 7);
        EXPECT_EQ(stored.power_amplitude_index, 2);
        EXPECT_EQ(stored.power_trigger_position, 0.375f);
        EXPECT_EQ(stored.power_analog_level, -30.5f);
        EXPECT_EQ(stored.power_analog_slope, 0);
        EXPECT_EQ(stored.power_digital_type, 3);
        EXPECT_EQ(stored.power_digital_source1, 5);
        EXPECT_EQ(stored.power_digital_source2, 6);
        EXPECT_EQ(stored.power_digital_slope1, 1);
        EXPECT_EQ(stored.power_digital_slope2, 0);
    }
}

TEST_F(RecorderTest, RecordAppStateWithAndWithoutEvent)
{
    // Counts the events already present, which is the fresh history's, so the checks below count
    // only the new ones.
    const size_t before = recorder.readEvents(0, std::numeric_limits<int64_t>::max(), false).size();
    recorder.recordAppState(false);
    // recordAppState(false) writes settings row 2 but no event.
    EXPECT_EQ(recorder.currentAppStateId(), 2);
    EXPECT_EQ(recorder.readEvents(0, std::numeric_limits<int64_t>::max(), false).size(), before);
    recorder.recordClearEvent();

    // A settings row recorded with an event adds an AppStateChange event whose data is its own id
    // in eight big-endian bytes: 3 gives 00 … 03.
    recorder.recordAppState(true);
    EXPECT_EQ(recorder.currentAppStateId(), 3);
    const std::vector<EventRecord> events = recorder.readEvents(0, std::numeric_limits<int64_t>::max(), true);
    ASSERT_EQ(events.size(), before + 2);
    EXPECT_EQ(events[before].event_type, EventRecord::TracesCleared);
    // The clear event names the newest settings row, even one that was written without an event.
    EXPECT_EQ(events[before].appstate_index, 2); // named the row written without an event
    EXPECT_TRUE(events[before].data.empty());
    EXPECT_EQ(events.back().event_type, EventRecord::AppStateChange);
    EXPECT_EQ(events.back().appstate_index, 3);
    EXPECT_EQ(hex(events.back().data), "00 00 00 00 00 00 00 03");
    EXPECT_EQ(recorder.readAppState(2).id, 2);
    // Ids with no row read back as -1 in id and hardware_id. Only the id is -1 for a missing
    // hardware row.
    EXPECT_EQ(recorder.readAppState(99).id, -1);
    EXPECT_EQ(recorder.readAppState(99).hardware_id, -1);
    EXPECT_EQ(recorder.readHardwareInfo(99).id, -1);

    Probe probe(path);
    // The clear event's data column is NULL in the file, not an empty blob.
    EXPECT_TRUE(probe.isNull("SELECT data FROM EVENTS WHERE event_type = 1"));
}

// Calling open or createDatabase on an already open recorder must fail and leave its first
// connection in use.
TEST_F(RecorderTest, OpenOrCreateOnAnOpenRecorderIsRefused)
{
    const std::string other = capture_test::scratchFolder() + "/other.db";
    {
        HistoryRecorder second;
        ASSERT_TRUE(second.createDatabase(other));
    }
    // This time appears only in the first database, so the latest event timestamp shows which
    // connection answers.
    clock.set(1'800'000'000'000);
    recorder.recordClearEvent();
    EXPECT_FALSE(recorder.open(other));
    EXPECT_FALSE(recorder.createDatabase(other));
    EXPECT_EQ(recorder.latestEventTimestamp(), 1'800'000'000'000); // still the first connection
}

// Both ends of a time range are included, and results come in insertion (id) order, not time
// order.
TEST_F(RecorderTest, ReadsByInclusiveRangeInInsertionOrder)
{
    // Deleting every event, including the fresh history's, makes both timestamp queries return -1
    // on an empty table.
    recorder.deleteEvents(0, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(recorder.latestEventTimestamp(), -1);
    EXPECT_EQ(recorder.earliestEventTimestamp(), -1);

    const float levels[] = {-100.0f, -90.0f};
    hardware().calibration[HardwareInfo::Cal2_4GHz] = {0.5f, -120.0f};
    // 150 is inserted after 300, so time order and id order differ.
    for (int64_t t : {100, 200, 300, 150, 400}) { // the wall clock stepped back once
        clock.set(t);
        recorder.recordSpectrum(levels, 2, BandCode::k2_4GHz);
    }
    // The range 150..300 holds 200, 300 and 150, returned in the order they were inserted.
    const std::vector<EventRecord> range = recorder.readEvents(150, 300, true);
    ASSERT_EQ(range.size(), 3u);
    EXPECT_EQ(range[0].timestamp, 200);
    EXPECT_EQ(range[1].timestamp, 300);
    EXPECT_EQ(range[2].timestamp, 150);
    EXPECT_LT(range[0].id, range[1].id);
    EXPECT_LT(range[1].id, range[2].id);
    // The calibration is {0.5, -120}. (-100 + 120) / 0.5 = 40 = 0x28 and (-90 + 120) / 0.5 = 60 =
    // 0x3C, which is consistent with byte = (level - offset) / multiplier.
    EXPECT_EQ(hex(range[0].data), "28 3C");
    EXPECT_EQ(range[0].event_type, EventRecord::Spectrum);

    // A range whose start is after its end returns nothing, not an error.
    EXPECT_TRUE(recorder.readEvents(300, 150, true).empty());
    EXPECT_EQ(recorder.readEvents(100, 100, false).size(), 1u);
    // A read without data leaves each event's data empty.
    EXPECT_TRUE(recorder.readEvents(0, 1000, false)[0].data.empty());
    EXPECT_EQ(recorder.earliestEventTimestamp(), 100);
    EXPECT_EQ(recorder.latestEventTimestamp(), 400);

    // Deletion goes by time, with both ends included, so 100, 200 and the late 150 are removed.
    // 300 and 400 remain.
    recorder.deleteEvents(0, 200);
    const std::vector<EventRecord> left = recorder.readEvents(0, 1000, false);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].timestamp, 300);
    EXPECT_EQ(left[1].timestamp, 400);

    // Unknown stored event types read as 255.
    Probe probe(path);
    // 261 is above the one-byte range the reader hands back, so the type reads as 255.
    probe.exec("UPDATE EVENTS SET event_type = 261 WHERE timestamp = 300");
    EXPECT_EQ(recorder.readEvents(300, 300, false).at(0).event_type, 255);
}

// The ids of the events after (from, -1) up to `to`, read `limit` at a
// time as a follower reads them; a read that returns more than `limit`
// fails the test.
std::vector<int64_t> idsInSlices(HistoryRecorder& reader, int64_t from, int64_t to, size_t limit)
{
    // Each read goes on from the (timestamp, id) of the last event of the read before. The first
    // read starts from (from, -1), the same start as the whole reads it is compared against.
    std::vector<int64_t> out;
    int64_t afterTimestamp = from;
    int64_t afterId = -1;
    for (;;) {
        const std::vector<EventRecord> slice = reader.readEventsAfter(afterTimestamp, afterId, to, false, limit);
        EXPECT_LE(slice.size(), limit);
        for (const EventRecord& event : slice)
            out.push_back(event.id);
        // A short slice means nothing is left. A full slice may be followed by more. When exactly
        // `limit` events remained, one more read comes back empty and ends the loop.
        if (slice.size() < limit)
            return out;
        afterTimestamp = slice.back().timestamp;
        afterId = slice.back().id;
    }
}

// A saved capture opened for reading is read through its event times
// indexed in memory, the live database through its SQL index: both give
// the same events in the same order, whatever the clock did. A file whose
// ids are not its table's key is read without the index, with the same
// answers; one whose events cannot all be read is refused.
TEST_F(RecorderTest, AnOpenedCaptureReadsAsTheDatabaseItWasSavedFrom)
{
    // Nine events with three at 200, two at 150 and two at 400. Ties on time must be broken the
    // same way by the in-memory index and by SQL.
    const float levels[] = {-100.0f};
    // Bursts in one millisecond, and the wall clock stepping back once.
    for (int64_t t : {100, 200, 200, 200, 300, 150, 150, 400, 400}) {
        clock.set(t);
        recorder.recordSpectrum(levels, 1, BandCode::k2_4GHz);
    }
    const std::string folder = capture_test::scratchFolder();
    const std::string saved = folder + "/saved.db";
    const std::string keyless = folder + "/keyless.db";
    const std::string damaged = folder + "/damaged.db";
    for (const std::string* copy : {&saved, &keyless, &damaged})
        ASSERT_TRUE(saveWhole(*copy));
    // The rebuilt table has no PRIMARY KEY, so its ids are plain column values and not the rowid.
    // The same rows are copied in.
    Probe(keyless).exec("ALTER TABLE EVENTS RENAME TO OLD; CREATE TABLE EVENTS (id INTEGER, timestamp INTEGER, "
                        "event_type INTEGER, appstate_index INTEGER, data BLOB);"
                        "INSERT INTO EVENTS SELECT * FROM OLD; DROP TABLE OLD;");
    {
        // The page that holds the events overwritten.
        Probe probe(damaged);
        // SQLite numbers pages from 1, and page 1 starts at offset 0, so the table's root page
        // lies at (page - 1) * page_size.
        const int64_t page = probe.integer("SELECT rootpage FROM sqlite_master WHERE name = 'EVENTS'");
        const int64_t size = probe.integer("PRAGMA page_size");
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp((page - 1) * size);
        // The whole page is replaced with one repeated byte, so SQLite can no longer read the
        // table's rows.
        const std::string garbage(static_cast<size_t>(size), '\x55');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    EXPECT_FALSE(HistoryRecorder().open(damaged));

    for (const std::string* file : {&saved, &keyless}) {
        SCOPED_TRACE(*file);
        HistoryRecorder opened;
        ASSERT_TRUE(opened.open(*file));
        EXPECT_EQ(opened.earliestEventTimestamp(), 100);
        // The copy was taken after every event, so its latest time must match the live one, 400.
        EXPECT_EQ(opened.latestEventTimestamp(), recorder.latestEventTimestamp());
        const std::vector<EventRecord> all = opened.readEvents(0, 1000, true);
        const std::vector<EventRecord> reference = recorder.readEvents(0, 1000, true);
        ASSERT_EQ(ids(all), ids(reference));
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i].data, reference[i].data);
        // The bounds fall on burst times, between them (250 and 399) and past the end.
        for (int64_t from : {0, 150, 200, 250, 400})
            for (int64_t to : {150, 200, 399, 400, 1000}) {
                SCOPED_TRACE(std::to_string(from) + ".." + std::to_string(to));
                EXPECT_EQ(ids(opened.readEvents(from, to, false)), ids(recorder.readEvents(from, to, false)));
                EXPECT_EQ(ids(opened.readEventsAfter(from, -1, to, true)),
                          ids(recorder.readEventsAfter(from, -1, to, true)));
                // Every event serves as a cursor, including those in the middle of a burst. This
                // checks that the tie on time is broken by id the same way in both readers.
                for (const EventRecord& at : all)
                    EXPECT_EQ(ids(opened.readEventsAfter(at.timestamp, at.id, to, false)),
                              ids(recorder.readEventsAfter(at.timestamp, at.id, to, false)));
                // Read a few at a time, each read going on from the last
                // event of the one before, through a burst too: the same
                // events, each once.
                const std::vector<int64_t> whole = ids(recorder.readEventsAfter(from, -1, to, false));
                // Limits below the burst size of three make slices end inside a burst.
                for (size_t limit : {1, 2, 3}) {
                    EXPECT_EQ(idsInSlices(opened, from, to, limit), whole) << limit << " at a time, indexed";
                    EXPECT_EQ(idsInSlices(recorder, from, to, limit), whole) << limit << " at a time, by SQL";
                }
            }
    }
}

// A capture of many events out of time order (the clock stepping back
// between every two): read through, it is indexed in time order; with its
// interrupt raised from another thread, before or while it counts, reads
// or sorts, the open stops and refuses the file.
TEST_F(RecorderTest, AnOpenIndexesManyEventsOutOfOrderOrStopsWhenInterrupted)
{
    // The insert below adds rows in order of i, so ids rise while times jump about. Since 7919 and
    // 400000 share no factor, i * 7919 mod 400000 visits each value once.
    constexpr int64_t kEvents = 400'000;
    const std::string saved = capture_test::scratchFolder() + "/scrambled.db";
    ASSERT_TRUE(saveWhole(saved));
    // 7919 is prime to the number of events: times 1000 on, each once.
    const std::string events = std::to_string(kEvents);
    Probe(saved).exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + events +
                      " - 1) INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) "
                      "SELECT 1000 + (i * 7919) % " + events + ", 1, 1, NULL FROM n;");

    using Clock = std::chrono::steady_clock;
    // The quicker of two timed opens. It sets when the raiser thread fires during the later opens.
    double openSeconds = 1e9;
    for (int pass = 0; pass < 2; ++pass) {
        const Clock::time_point start = Clock::now();
        HistoryRecorder whole;
        ASSERT_TRUE(whole.open(saved));
        openSeconds = std::min(openSeconds, std::chrono::duration<double>(Clock::now() - start).count());
        if (pass > 0)
            continue;
        // The lowest cursor and highest end select every event. The events must come back in
        // strictly rising time.
        const std::vector<EventRecord> inOrder = whole.readEventsAfter(std::numeric_limits<int64_t>::min(),
                                                                       std::numeric_limits<int64_t>::min(),
                                                                       std::numeric_limits<int64_t>::max(), false);
        ASSERT_EQ(inOrder.size(), static_cast<size_t>(kEvents + 1)); // and the fresh history's event
        for (size_t i = 0; i + 1 < inOrder.size(); ++i)
            ASSERT_LT(inOrder[i].timestamp, inOrder[i + 1].timestamp) << "at " << i;
        EXPECT_EQ(whole.earliestEventTimestamp(), 1000);
    }

    // -1 raises the interrupt before the open starts. The other values raise it after that
    // fraction of the measured open time.
    for (double fraction : {-1.0, 0.05, 0.25, 0.5}) {
        SCOPED_TRACE(fraction < 0 ? "raised before" : "raised after " + std::to_string(fraction) + " of an open");
        // A raiser that a loaded machine wakes only after the open has
        // ended tells nothing: that open is made again, a few times at most.
        for (int attempt = 0;; ++attempt) {
            ReadInterrupt interrupt;
            // When the interrupt is raised before the open, this start time is the raise time for
            // the timing check below.
            Clock::time_point raisedAt = Clock::now();
            std::thread raiser;
            if (fraction < 0) {
                interrupt.raise();
            } else {
                raiser = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::duration<double>(fraction * openSeconds));
                    raisedAt = Clock::now();
                    interrupt.raise();
                });
            }
            HistoryRecorder stopped;
            HistoryRecorder::OpenRefusal refusal;
            const bool opened = stopped.open(saved, &interrupt, &refusal);
            const Clock::time_point returned = Clock::now();
            if (raiser.joinable())
                raiser.join();
            // An open that succeeded because the raise came only after it returned proves nothing.
            // Attempts 0 to 3 retry, so at most five opens are made.
            if (opened && raisedAt >= returned && attempt < 4)
                continue;
            EXPECT_FALSE(opened);
            EXPECT_FALSE(stopped.isOpen());
            EXPECT_EQ(refusal.kind, HistoryRecorder::OpenRefusal::Stopped);
            // The open must stop within a second of the raise.
            EXPECT_LT(std::chrono::duration<double>(returned - raisedAt).count(), 1.0);
            break;
        }
    }
}

// A capture with more events than the index may hold is refused with their
// number, before the index takes any memory; at the bound it opens.
TEST_F(RecorderTest, AFileWithMoreEventsThanTheIndexMayHoldIsRefusedWithTheirNumber)
{
    // The five spectrum events plus the fresh history's make six readable events.
    const float levels[] = {-100.0f};
    for (int i = 0; i < 5; ++i)
        recorder.recordSpectrum(levels, 1, BandCode::k2_4GHz);
    const std::string saved = capture_test::scratchFolder() + "/six.db";
    ASSERT_TRUE(saveWhole(saved));
    // A row no time range holds still counts.
    Probe(saved).exec("INSERT INTO EVENTS(timestamp, event_type, appstate_index) VALUES ('never', 1, 1);");

    // Six is below the seven rows counted, including the one with a text time, so the open must
    // refuse and report 7.
    EventTimeIndex::setMaximumEvents(6);
    HistoryRecorder refused;
    HistoryRecorder::OpenRefusal refusal;
    EXPECT_FALSE(refused.open(saved, nullptr, &refusal));
    EXPECT_FALSE(refused.isOpen());
    EXPECT_EQ(refusal.kind, HistoryRecorder::OpenRefusal::TooManyEvents);
    EXPECT_EQ(refusal.events, 7u);

    // At exactly seven the file opens.
    EventTimeIndex::setMaximumEvents(7);
    HistoryRecorder opened;
    EXPECT_TRUE(opened.open(saved, nullptr, &refusal));
    // 0 restores the default bound, as the next line checks, so later tests see the default limit.
    EventTimeIndex::setMaximumEvents(0);
    EXPECT_EQ(EventTimeIndex::maximumEvents(), EventTimeIndex::kMaximumEvents);
    // The row whose time is text is counted but falls in no integer range, so this read finds six.
    EXPECT_EQ(opened.readEvents(0, std::numeric_limits<int64_t>::max(), false).size(), 6u);
}

TEST_F(RecorderTest, SweepsAndPowerAreEncodedWithTheirCalibration)
{
    HardwareInfo& hw = hardware();
    hw.support_5GHz = true;
    hw.support_6E = true;
    hw.calibration[HardwareInfo::Cal5GHz] = {0.5f, -110.0f};
    hw.calibration[HardwareInfo::Cal6GHz] = {0.25f, -140.0f};
    hw.calibration[HardwareInfo::CalPower] = {0.25f, -60.0f};
    recorder.recordHardwareInfo();
    // The new settings row names the hardware row just recorded. The events below reach their
    // calibration through it.
    recorder.recordAppState(true);

    const float sweep[] = {-110.0f, -100.2f, -80.3f, -30.0f, -70.05f};
    clock.set(10'000);
    // The hardware row holds no 6 GHz group. The sweep must therefore be encoded with what that
    // row gives for the 6 GHz band code, which the decode below reads back.
    recorder.recordSpectrum(sweep, 5, BandCode::k6GHz);
    const float samples[] = {-60.0f, -50.0f};
    recorder.recordPowerSamples(samples, 2, 0);

    // Both events share the time 10000. The spectrum event, inserted first, comes first.
    const std::vector<EventRecord> events = recorder.readEvents(10'000, 10'000, true);
    ASSERT_EQ(events.size(), 2u);
    // The last two bytes are the samples under the power calibration {0.25, -60}: (-60 + 60) /
    // 0.25 = 0 and (-50 + 60) / 0.25 = 40 = 0x28.
    EXPECT_EQ(hex(events[1].data), "00 00 28");
    EXPECT_EQ(events[1].event_type, EventRecord::Power);

    // The calibration is found the way a replay finds it: from the event's settings row to its
    // hardware row, then to the group for the band.
    const StoredAppState state = recorder.readAppState(events[0].appstate_index);
    const StoredHardwareInfo row = recorder.readHardwareInfo(state.hardware_id);
    const HardwareInfo::Calibration cal = BandCode::storedCalibration(row, BandCode::k6GHz);
    const std::vector<float> decoded = EventEncoding::decodeSpectrum(events[0].data, cal.multiplier, cal.offset);
    ASSERT_EQ(decoded.size(), 5u);
    for (size_t i = 0; i < decoded.size(); ++i)
        EXPECT_NEAR(decoded[i], sweep[i], 0.25f + 1e-4f) << i;
}

TEST_F(RecorderTest, AccessPointListsRoundTripThroughTheDatabase)
{
    std::vector<std::unique_ptr<AccessPoint>> list;
    // Each access point differs in the last BSSID byte, its one-letter SSID and its RSSI, so a
    // misordered decode would show.
    for (uint8_t k = 0; k < 3; ++k) {
        auto ap = std::make_unique<AccessPoint>();
        ap->bssid[5] = k;
        ap->ssidLength = 1;
        ap->ssid[0] = static_cast<uint8_t>('A' + k);
        ap->rssi = -40.0f - k;
        list.push_back(std::move(ap));
    }
    clock.set(777);
    recorder.recordSsidList(list);
    // An empty list is still recorded as an event, with a four-byte body.
    recorder.recordSsidList({});
    const std::vector<EventRecord> events = recorder.readEvents(777, 777, true);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(hex(events[1].data), "00 01 00 00");

    std::vector<std::unique_ptr<AccessPoint>> decoded;
    HistoryRecorder::decodeSsidListEvent(decoded, events[0]);
    ASSERT_EQ(decoded.size(), 3u);
    for (uint8_t k = 0; k < 3; ++k) {
        EXPECT_EQ(decoded[k]->bssid[5], k);
        EXPECT_EQ(decoded[k]->ssid[0], 'A' + k);
        EXPECT_EQ(decoded[k]->rssi, -40.0f - k);
        // Decoding gives each access point the event's timestamp as its last-seen time.
        EXPECT_EQ(decoded[k]->lastSeen, 777);
    }
}

// The insert and the step's reads (newest events, settings and hardware
// rows) are prepared once and kept: each row is still committed on its
// own, a kept read holds no snapshot between calls (another connection's
// row shows at once and a full checkpoint is not blocked), and a new
// connection prepares its own.
TEST_F(RecorderTest, KeptStatementsCommitEachRowAndHoldNoSnapshot)
{
    const float levels[] = {-50.0f, -60.0f};
    // Prepares the hardware and settings reads and the event insert before another connection
    // writes, so the kept statements are the ones under test.
    const int64_t hardwareId = recordHardware();
    recorder.recordAppState(true);
    const int64_t settingsId = recorder.currentAppStateId();
    ASSERT_EQ(recorder.readAppState(settingsId).hardware_id, hardwareId);
    ASSERT_EQ(recorder.readHardwareInfo(hardwareId).id, hardwareId);
    clock.set(5000);
    recorder.recordSpectrum(levels, 2, 0);
    ASSERT_EQ(recorder.readEvents(5000, 5000, true).size(), 1u);
    {
        Probe probe(path);
        EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM EVENTS WHERE timestamp = 5000"), 1);
        // The other connection commits a row at 5000. The recorder must see it on its next read,
        // which shows its kept reads hold no snapshot.
        probe.exec("INSERT INTO EVENTS(timestamp, event_type, appstate_index) VALUES (5000, 2, 1);");
        EXPECT_EQ(recorder.readEvents(5000, 5000, false).size(), 2u);
        EXPECT_EQ(recorder.readAppState(settingsId).id, settingsId);
        EXPECT_EQ(recorder.readHardwareInfo(hardwareId).id, hardwareId);
        EXPECT_EQ(recorder.readAppState(settingsId + 1).id, -1); // no such row
        // The first column of wal_checkpoint is SQLite's busy flag. 0 means no reader kept the
        // checkpoint from finishing.
        EXPECT_EQ(probe.integer("PRAGMA wal_checkpoint(TRUNCATE)"), 0) << "no reader may hold the log";
    }
    clock.set(5001);
    recorder.recordSpectrum(levels, 2, 0);
    // Two events at 5000, one of them from the other connection, plus the new one at 5001.
    EXPECT_EQ(recorder.readEvents(5000, 5001, true).size(), 3u);

    recorder.close();
    const std::string second = capture_test::scratchFolder() + "/second.db";
    // After close, createDatabase on a new file must prepare its own statements. The next event
    // goes to that file only, not to the first one.
    ASSERT_TRUE(recorder.createDatabase(second));
    clock.set(6000);
    recorder.recordSpectrum(levels, 2, 0);
    EXPECT_EQ(recorder.readEvents(6000, 6000, true).size(), 1u);
    EXPECT_EQ(Probe(second).integer("SELECT COUNT(*) FROM EVENTS WHERE timestamp = 6000"), 1);
    recorder.close();
    ASSERT_TRUE(recorder.open(path));
    // Reopened, the first file still holds its three events, and the 6000 event is not among them.
    EXPECT_EQ(recorder.readEvents(5000, 6000, false).size(), 3u);
    EXPECT_EQ(recorder.readAppState(settingsId).hardware_id, hardwareId);
    EXPECT_EQ(recorder.readHardwareInfo(hardwareId).id, hardwareId);
}

// With no connection, records and deletes do nothing, and insertEvent returns non-zero. Reads come
// back empty or -1, the current settings id is 0, and opening a file that does not exist fails.
TEST(RecorderWithoutConnection, DoesNothingAndReadsEmpty)
{
    HistoryRecorder recorder;
    const float levels[] = {1.0f};
    recorder.recordSpectrum(levels, 1, 0);
    recorder.recordAppState(true);
    recorder.startNewHistory();
    recorder.deleteEvents(0, 10);
    EXPECT_NE(recorder.insertEvent(1, nullptr, 0), 0);
    EXPECT_TRUE(recorder.readEvents(0, 10, true).empty());
    EXPECT_EQ(recorder.readAppState(1).id, -1);
    EXPECT_EQ(recorder.readHardwareInfo(1).id, -1);
    EXPECT_EQ(recorder.latestEventTimestamp(), -1);
    EXPECT_EQ(recorder.currentAppStateId(), 0);
    EXPECT_FALSE(recorder.open(capture_test::scratchFolder() + "/missing.db"));
    EXPECT_FALSE(recorder.isOpen());
}

} // namespace
