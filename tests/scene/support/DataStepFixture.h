#pragma once

#include "HistoryFeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AccessPoint;
class HistoryStore;
class SweepStore;

namespace datastep_test {

constexpr int64_t kStart = 1'700'000'000'000; // ms
// Calibration of every band in these tests: dBm = byte × 0.5 − 120, so
// levels that are whole or half dB from −120 to 7.5 survive the database.
constexpr float kMultiplier = 0.5f;
constexpr float kOffset = -120.0f;

// A settable wall clock for event timestamps.
class ManualClock {
public:
    std::function<int64_t()> clock()
    {
        return [this] { return now_.load(); };
    }
    void set(int64_t now) { now_ = now; }
    void advance(int64_t ms) { now_ += ms; }
    int64_t now() const { return now_; }

private:
    std::atomic<int64_t> now_{kStart};
};

// The running test's own folder inside the process's scratch folder.
std::string scratchFolder();

// The application state as a fresh start leaves it (settings, description,
// captured data, timeline, flags), with every band calibrated as above.
void resetAppState();

// A 2.4 GHz network on `channel` (20 MHz wide) heard at `rssi`.
std::unique_ptr<AccessPoint> network(uint8_t lastBssidByte, uint16_t channel, float rssi);

// A live capture database in the test's folder with a manual clock, the
// timeline starting at kStart with a 300-second window, and a feed.
class DataStepTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HistoryStore& live();
    // One sweep of `bins` bins at `level` (or the given levels), recorded
    // with the band code of the current spectrum setting.
    void recordSweep(float level, int bins = 256);
    void recordSweep(const std::vector<float>& levels);
    void recordAccessPoints(std::vector<std::unique_ptr<AccessPoint>> records);
    // The spectrum band (and sub-1-GHz region) of the following events; a
    // new settings row is recorded.
    void selectBand(int32_t band, uint8_t subBand = 0);
    // Moves the replay position (the end of the window) and runs one step.
    void stepAt(int64_t position);
    // One step with the position at the clock's time.
    void step() { stepAt(clock.now()); }

    // Level of bin `bin` of every record of `store`, oldest first.
    static std::vector<float> column(const SweepStore& store, int bin);

    std::string folder;
    ManualClock clock;
    HistoryFeed feed;
};

} // namespace datastep_test
