// Sweep statistics: the noise floor from the quiet bins and the mean level
// over each network's channel, for the band on screen.
#include "AccessPoint.h"
#include "AppState.h"
#include "SweepStatistics.h"

#include "support/DataStepFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace datastep_test;

namespace {

// Every test shares the one AppState instance, which SetUp resets before each test.
AppState& state()
{
    return *AppState::getInstance();
}

class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override { resetAppState(); }

    // `count` sweeps of `bins` bins into the store of `bandIndex`, level
    // (sweep, bin) each.
    static void fill(int bandIndex, int count, int bins, const std::function<float(int, int)>& level)
    {
        // Each band index has its own store, so filling one band leaves the others empty.
        SweepStore& store = state().sweepStore(bandIndex);
        std::vector<float> levels(static_cast<std::size_t>(bins));
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < bins; ++j)
                levels[static_cast<std::size_t>(j)] = level(i, j);
            // kStart + i gives each sweep a time one step later than the sweep before it.
            store.append(levels.data(), bins, kStart + i);
        }
    }

    static AccessPoint& addNetwork(std::unique_ptr<AccessPoint> ap)
    {
        ap->channelLevel = 0.0f; // so that a reset to NaN shows
        state().accessPoints.push_back(std::move(ap));
        // The network is held in the state's list by unique_ptr, so the returned reference stays
        // valid when later pushes grow the list.
        return *state().accessPoints.back();
    }
};

TEST_F(StatisticsTest, NoiseFloorIsTheMeanOfTheQuietBins)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        int sweeps;
        std::function<float(int, int)> level;
        float expected;
    } cases[] = {
        // Older, noisy sweeps fall outside the newest 255.
        {"newest 255 identical", 300,
         [](int i, int j) { return i < 45 ? (i % 2 ? 0.0f : -120.0f) : -100.0f + (j % 4); }, -98.5f},
        {"one sweep", 1, [](int, int j) { return j < 128 ? -90.0f : -80.0f; }, -85.0f},
        // Bin 0 alternates by 10 dB (deviation 5): left out.
        {"a noisy bin", 100, [](int i, int j) { return j == 0 ? (i % 2 ? -80.0f : -90.0f) : -100.0f; }, -100.0f},
        // A deviation just under the limit still counts.
        {"deviation 2.4", 100, [](int i, int j) { return j == 0 ? (i % 2 ? -77.6f : -82.4f) : -100.0f; },
         (-80.0f + 255.0f * -100.0f) / 256.0f},
        {"no quiet bin", 100, [](int i, int) { return i % 2 ? -80.0f : -90.0f; }, nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the 2.4 GHz store, so it is cleared before each one is filled.
        state().sweepStore2_4GHz.reset();
        fill(HardwareInfo::Band2_4GHz, c.sweeps, 256, c.level);
        SweepStatistics::compute(state());
        // NaN never compares equal, so the case with no quiet bin is checked with isnan instead.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(state().noiseFloorLevel.load()));
        else
            EXPECT_NEAR(state().noiseFloorLevel.load(), c.expected, 1e-3);
    }
}

TEST_F(StatisticsTest, ChannelLevelIsTheMeanOverTheNetworksBins)
{
    state().hardwareInfo.sweepPointsPerSpan[HardwareInfo::Band2_4GHz] = 256;
    fill(HardwareInfo::Band2_4GHz, 3, 256, [](int, int j) { return -100.0f + 0.25f * j; });
    // Channel 6 spans 2427 .. 2447 MHz: bins 70 to 119.
    AccessPoint& channel6 = addNetwork(network(1, 6, -50.0f));
    AccessPoint& fiveGHz = addNetwork(network(2, 36, -50.0f));
    fiveGHz.band = 1;
    AccessPoint& noSpan = addNetwork(network(3, 6, -50.0f));
    noSpan.width = -1;

    SweepStatistics::compute(state());
    // The mean of bins 70 to 119 is 94.5, giving -100 + 0.25 × 94.5 = -76.375.
    EXPECT_FLOAT_EQ(channel6.channelLevel, -100.0f + 0.25f * (70 + 119) / 2.0f);
    // A 5 GHz network, or one with a width of -1, is reset to NaN while 2.4 GHz is on screen.
    EXPECT_TRUE(std::isnan(fiveGHz.channelLevel));
    EXPECT_TRUE(std::isnan(noSpan.channelLevel));
}

TEST_F(StatisticsTest, OtherBandsUseTheirOwnStoreAndConstants)
{
    // 5 GHz with one point per MHz: channel 36 (5170 .. 5190) covers bins
    // 25 to 44 of a band starting at 5145 MHz.
    state().spectrum_settings.band = 1;
    state().hardwareInfo.sweepPointsPerSpan[HardwareInfo::Band5GHz] = 720;
    fill(HardwareInfo::Band5GHz, 2, 512, [](int, int j) { return -100.0f + 0.25f * j; });
    AccessPoint& channel36 = addNetwork(network(1, 36, -50.0f));
    channel36.band = 1;
    AccessPoint& twoFour = addNetwork(network(2, 6, -50.0f));
    SweepStatistics::compute(state());
    EXPECT_FLOAT_EQ(channel36.channelLevel, -100.0f + 0.25f * (25 + 44) / 2.0f);
    EXPECT_TRUE(std::isnan(twoFour.channelLevel));
    // Every bin is constant from sweep to sweep, so all 512 bins are quiet and their mean is -100
    // + 0.25 × 255.5.
    EXPECT_FLOAT_EQ(state().noiseFloorLevel, -100.0f + 0.25f * 511 / 2.0f);
}

TEST_F(StatisticsTest, ChannelBeyondTheSweepsBinsIsHeldToThem)
{
    // Sweeps of 100 bins: channel 6 reaches bin 119, so only 70 to 99 count.
    state().hardwareInfo.sweepPointsPerSpan[HardwareInfo::Band2_4GHz] = 256;
    // Only 100 bins per sweep, so channel 6's end at bin 120 is clamped to 100.
    fill(HardwareInfo::Band2_4GHz, 2, 100, [](int, int j) { return -100.0f + 0.25f * j; });
    AccessPoint& channel6 = addNetwork(network(1, 6, -50.0f));
    SweepStatistics::compute(state());
    EXPECT_FLOAT_EQ(channel6.channelLevel, -100.0f + 0.25f * (70 + 99) / 2.0f);
}

TEST_F(StatisticsTest, SubGigahertzDisplayAndEmptyStoresChangeNothing)
{
    AccessPoint& channel6 = addNetwork(network(1, 6, -50.0f));
    state().noiseFloorLevel = -77.0f;
    // With nothing stored, both the noise floor and the channel level keep their earlier values.
    SweepStatistics::compute(state()); // empty 2.4 GHz store
    EXPECT_EQ(state().noiseFloorLevel, -77.0f);
    EXPECT_EQ(channel6.channelLevel, 0.0f);

    // With band 2 on screen, stored sub-GHz sweeps still change neither value.
    state().spectrum_settings.band = 2;
    fill(HardwareInfo::Sub1GHz, 2, 256, [](int, int) { return -90.0f; });
    SweepStatistics::compute(state());
    EXPECT_EQ(state().noiseFloorLevel, -77.0f);
    EXPECT_EQ(channel6.channelLevel, 0.0f);
}

TEST_F(StatisticsTest, ChannelBinsComparedAsUnsignedNumbers)
{
    const struct {
        const char* name;
        float low, high, binsPerMHz;
        uint32_t bins;
        bool covered;
        uint32_t first, end;
    } cases[] = {
        {"inside", 2427, 2447, 2.56f, 256, true, 70, 120},
        {"end held to the bins", 2427, 2600, 2.56f, 256, true, 70, 256},
        {"starts below the band", 2390, 2410, 2.56f, 256, false, 0, 0},
        {"wholly below the band", 2380, 2395, 2.56f, 256, false, 0, 0},
        {"starts beyond the bins", 2500, 2520, 2.56f, 256, false, 0, 0},
        {"huge factor", 2427, 2447, 4.0e9f, 256, false, 0, 0},
        {"no number", std::nanf(""), 2447, 2.56f, 256, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t first = 0;
        uint32_t end = 0;
        EXPECT_EQ(SweepStatistics::channelBins(c.low, c.high, 2400.0f, c.binsPerMHz, c.bins, &first, &end),
                  c.covered);
        // The bin indexes are only checked for covered cases; for the others, only the false
        // result is checked.
        if (c.covered) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(end, c.end);
        }
    }
}

} // namespace
