/*
 * Builds the replay tests' world around the shared application singleton. resetAppState puts that
 * singleton back to a known start with every band calibrated alike. SetUp opens a fresh live
 * history database in the test's scratch folder on a manual clock, and the record helpers write
 * sweeps, access points and settings rows into it. stepAt moves the replay position and runs one
 * feed update. A test therefore records events, advances the clock, steps, then reads the stores
 * back with column.
 */
#include "DataStepFixture.h"

#include "AccessPoint.h"
#include "AppState.h"
#include "BandCode.h"
#include "HistoryStore.h"
#include "TestScratch.h"

#include <algorithm>
#include <limits>

namespace datastep_test {

std::string scratchFolder()
{
    return testsupport::testFolder("datastep");
}

void resetAppState()
{
    AppState& state = *AppState::getInstance();
    state.resetSettings();
    state.hardwareInfo = HardwareInfo();
    for (HardwareInfo::Calibration& calibration : state.hardwareInfo.calibration)
        calibration = {kMultiplier, kOffset};
    // Every sub-1-GHz region, so that the stored description keeps the
    // calibration of each.
    state.hardwareInfo.support_900MHz = true;
    state.hardwareInfo.support_433MHz = true;
    state.hardwareInfo.support_315MHz = true;
    state.resetCaptureData(false);
    for (int k = 0; k < 4; ++k)
        state.sweepStore(k).maxRecords = SweepStore::kDefaultMaxRecords;
    // Zeroes the whole selectedBssids array from its first element; sizeof gives its byte count,
    // which equals its element count only because the elements are uint8_t.
    std::fill(&state.selectedBssids[0][0], &state.selectedBssids[0][0] + sizeof state.selectedBssids, uint8_t(0));
    state.replayMode = false;
    state.utilizationPaused = false;
    state.noiseFloorLevel = std::numeric_limits<float>::quiet_NaN();
    state.visibleRangeBottom = -100.0f;
    state.visibleRangeTop = 0.0f;
    state.displayModeChanged = false;
    // The recorded range is empty and the replay position sits at its start, with a 300000 ms
    // (300-second) window ending there.
    state.recordedStart = kStart;
    state.recordedEnd = kStart;
    state.replayPosition = kStart;
    state.waterfallSpan = 300000;
}

std::unique_ptr<AccessPoint> network(uint8_t lastBssidByte, uint16_t channel, float rssi)
{
    auto ap = std::make_unique<AccessPoint>();
    // Only the last byte varies, so networks made with different lastBssidByte values differ by
    // BSSID and all share the three-letter SSID "net".
    const uint8_t bssid[6] = {0x02, 0x11, 0x22, 0x33, 0x44, lastBssidByte};
    std::copy(std::begin(bssid), std::end(bssid), ap->bssid);
    ap->ssidLength = 3;
    ap->ssid[0] = 'n';
    ap->ssid[1] = 'e';
    ap->ssid[2] = 't';
    ap->band = 0;
    ap->primaryChannel = channel;
    ap->width = 20;
    ap->rssi = rssi;
    return ap;
}

void DataStepTest::SetUp()
{
    resetAppState();
    HistoryStore::createAppStores();
    AppState& state = *AppState::getInstance();
    // Both app stores are closed before the live one is given the manual clock and created on the
    // test's own database file.
    state.liveHistory->close();
    state.replayHistory->close();
    folder = scratchFolder();
    clock.set(kStart);
    // The clock is handed over before create, so the events the store records are stamped by the
    // manual clock starting at kStart.
    live().setClock(clock.clock());
    // A fatal failure here ends SetUp, and gtest then skips the test body.
    ASSERT_TRUE(live().create(folder + "/history.db"));
}

void DataStepTest::TearDown()
{
    AppState& state = *AppState::getInstance();
    state.liveHistory->close();
    state.replayHistory->close();
    state.replayMode = false;
}

HistoryStore& DataStepTest::live()
{
    return *AppState::getInstance()->liveHistory;
}

void DataStepTest::recordSweep(float level, int bins)
{
    // Forwards a flat sweep: recordSweep(-60.0f, 4) writes {-60, -60, -60, -60}.
    recordSweep(std::vector<float>(static_cast<std::size_t>(bins), level));
}

void DataStepTest::recordSweep(const std::vector<float>& levels)
{
    const AppState& state = *AppState::getInstance();
    // The band code is read from the current spectrum settings at each call, so selectBand must
    // run before the sweeps meant to carry that band.
    live().recordSpectrum(levels.data(), static_cast<int>(levels.size()),
                          BandCode::fromSettings(state.spectrum_settings.band, state.spectrum_settings.subBand));
}

void DataStepTest::recordAccessPoints(std::vector<std::unique_ptr<AccessPoint>> records)
{
    // The vector is taken by value, so callers move their records in.
    live().recordSsidList(records);
}

void DataStepTest::selectBand(int32_t band, uint8_t subBand)
{
    AppState& state = *AppState::getInstance();
    state.spectrum_settings.band = band;
    state.spectrum_settings.subBand = subBand;
    live().recordAppState(true);
}

void DataStepTest::stepAt(int64_t position)
{
    AppState::getInstance()->replayPosition = position;
    // The position is set before update so this step sees it as the end of the window.
    feed.update();
}

std::vector<float> DataStepTest::column(const SweepStore& store, int bin)
{
    std::vector<float> levels;
    for (const SweepRecord& record : store.records())
        levels.push_back(record.levels[static_cast<std::size_t>(bin)]);
    return levels;
}

} // namespace datastep_test
