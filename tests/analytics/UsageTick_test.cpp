// The once-a-minute advance of the usage counters.
#include <gtest/gtest.h>

#include <vector>

#include "AppState.h"
#include "RetryLock.h"
#include "UsageTick.h"
#include "support/AnalyticsFixture.h"

namespace {

// Each test starts from the fixture's reset state with an accessory marked connected, so the tick
// takes its connected branch. WithoutAnAccessory clears that flag again.
class UsageTickTest : public AnalyticsFixture {
protected:
    void SetUp() override
    {
        AnalyticsFixture::SetUp();
        state()->accessoryConnected = true;
    }

    void setHardware(const HardwareInfo& hw)
    {
        // Hardware info is replaced under sweepMutex, the same lock the fixture's SetUp holds
        // while it resets it.
        RetryLock lock(state()->sweepMutex);
        state()->hardwareInfo = hw;
    }

    // A power meter whose time scale index 3 is 1 s per division and no
    // scale is fast.
    void powerViewAtOneSecondPerDivision()
    {
        HardwareInfo hw;
        hw.support_power = true;
        hw.timeScales = { 0.001f, 0.01f, 0.1f, 1.0f, 10.0f };
        hw.fastTimeScaleCount = 0;
        setHardware(hw);
        state()->common_settings.display_mode = 0;
        state()->power_setting.timeScaleIndex = 3;
    }

    uint16_t counter(int i) { return state()->usageCounters.value(i); }

    // The counters among `watched` that the tick advanced.
    std::vector<int> advanced(const std::vector<int>& watched)
    {
        std::vector<int> out;
        // Indices are kept in the order of `watched`, so an expected list must be written in that
        // same order to compare equal.
        for (int i : watched)
            if (counter(i) != 0)
                out.push_back(i);
        return out;
    }
};

TEST_F(UsageTickTest, PowerTriggerInsideOrOutsideTheTenDivisions)
{
    powerViewAtOneSecondPerDivision();
    PowerSettings& p = state()->power_setting;
    p.triggerPower = 1;
    p.analogSlope = 1;
    p.triggerAuto = 0;
    struct Case {
        float position;
        int counted;
    };
    // Positions 7 and -5.5 advance counter 35, while 3 and the edge value 5 advance 34. Counters
    // 28, 31 and 32 advance in all four cases.
    for (const Case& k : { Case { 7.0f, 35 }, Case { 3.0f, 34 }, Case { -5.5f, 35 }, Case { 5.0f, 34 } }) {
        SCOPED_TRACE(k.position);
        // Without this reset, counters advanced by the previous case would still be nonzero and
        // would show up in `advanced`.
        state()->resetUsageCounters();
        p.triggerPosition = k.position;
        // The second argument is the hour bucket. TimeScaleIndexOutsideTheHistogramCountsNone
        // checks that hourValue(5) rises after run(..., 5).
        UsageTick::run(*state(), 12);
        EXPECT_EQ(advanced({ 28, 29, 30, 31, 32, 33, 34, 35 }), (std::vector<int> { 28, 31, 32, k.counted }));
    }

    // A digital trigger of type 2 with both slopes falling.
    state()->resetUsageCounters();
    p.triggerPower = 0;
    p.digitalType = 2;
    p.digitalSlope1 = 0;
    p.digitalSlope2 = 0;
    p.triggerAuto = 1;
    p.triggerPosition = 7.0f;
    UsageTick::run(*state(), 12);
    // Compared with the analog cases, a digital trigger with auto on advances 29 and 30 instead of
    // 28 and 31, plus 38, 42, 43 and 45 from the digital range.
    EXPECT_EQ(advanced({ 28, 29, 30, 31, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45 }),
              (std::vector<int> { 29, 30, 38, 42, 43, 45 }));
}

TEST_F(UsageTickTest, TimeScaleIndexOutsideTheHistogramCountsNone)
{
    powerViewAtOneSecondPerDivision();
    // Index 17 lands on counter 73, so the histogram spans 56..73 as 56 + index (17 → 73). Index
    // 18 falls past its end and advances none of those counters.
    state()->power_setting.timeScaleIndex = 18;
    UsageTick::run(*state(), 5);
    for (int i = 56; i <= 73; ++i)
        EXPECT_EQ(counter(i), 0) << i;
    // Counter 88 and the hour bucket advance even when the time scale index is out of range.
    EXPECT_EQ(counter(88), 1);
    for (int h = 0; h < 24; ++h)
        EXPECT_EQ(state()->usageCounters.hourValue(h), h == 5 ? 1 : 0) << h;

    state()->power_setting.timeScaleIndex = 17;
    UsageTick::run(*state(), 5);
    EXPECT_EQ(counter(73), 1);
    // Counter 0 advances on every run, so two runs leave it at 2.
    EXPECT_EQ(counter(0), 2);
}

// Counter 1 for a power meter with 2.4 or 5 GHz, 3 for a power meter
// without either, 2 for a spectrum-only accessory.
TEST_F(UsageTickTest, AccessoryKindCounters)
{
    struct Case {
        bool power, band2_4, band5, band6, sub1;
        std::vector<int> counted;
    };
    const Case cases[] = {
        { true, true, false, false, false, { 1 } },  { true, false, true, false, false, { 1 } },
        { true, false, false, true, true, { 3 } },   { true, false, false, false, false, { 3 } },
        { false, false, false, true, false, { 2 } }, { false, false, false, false, true, { 2 } },
        { false, false, false, false, false, {} },
    };
    for (const Case& k : cases) {
        HardwareInfo hw;
        hw.support_power = k.power;
        hw.support_2p4GHz = k.band2_4;
        hw.support_5GHz = k.band5;
        hw.support_6E = k.band6;
        hw.supportSubGHz = k.sub1;
        setHardware(hw);
        // The reset comes after setHardware, so only this case's single tick is counted.
        state()->resetUsageCounters();
        UsageTick::run(*state(), 0);
        EXPECT_EQ(advanced({ 1, 2, 3 }), k.counted) << k.power << k.band2_4 << k.band5 << k.band6 << k.sub1;
    }
}

TEST_F(UsageTickTest, CursorCounters)
{
    struct Case {
        uint8_t layout, on, vertical, horizontal;
        std::vector<int> counted;
    };
    const Case cases[] = {
        { 1, 1, 0, 0, { 9, 10, 11 } }, // waterfall: both
        { 2, 1, 1, 1, { 9, 11 } },     { 2, 1, 0, 1, { 9, 10 } }, { 2, 1, 0, 0, { 9 } },
        { 1, 0, 1, 1, {} },
    };
    for (const Case& k : cases) {
        state()->spectrum_settings.paneLayout = k.layout;
        state()->cursors.on = k.on;
        state()->cursors.verticalPair = k.vertical;
        state()->cursors.horizontalPair = k.horizontal;
        state()->resetUsageCounters();
        UsageTick::run(*state(), 0);
        // Running the tick twice shows each counted cursor counter advances once per tick
        // (reaching 2), not once per setting.
        UsageTick::run(*state(), 0);
        std::vector<int> counted = advanced({ 9, 10, 11 });
        EXPECT_EQ(counted, k.counted) << int(k.layout) << int(k.on) << int(k.vertical) << int(k.horizontal);
        for (int i : counted)
            EXPECT_EQ(counter(i), 2) << i; // each minute
    }
}

// Spectrum view settings of the defaults: the view, trace slots, peaks,
// guides, colour map, units, band and zoom.
TEST_F(UsageTickTest, SpectrumViewCounters)
{
    SpectrumSettings& s = state()->spectrum_settings;
    s.paneLayout = 1;
    s.traceKinds[0] = SpectrumSettings::MaxHold;
    s.traceKinds[1] = 9; // unknown kind
    s.traceKinds[2] = SpectrumSettings::HeatMap;
    // peakCounts is indexed by trace kind minus one.
    s.peakCounts[SpectrumSettings::MaxHold - 1] = 9;
    s.guide2_4GHz = 3;
    s.guide5GHz = 0;
    s.colorMap = 2;
    s.band = 2;
    s.subBand = 6;
    s.autoScale = true;
    state()->common_settings.external_atten = 3.0f;
    state()->common_settings.unitsWatts = 1;
    UsageTick::run(*state(), 0);
    std::vector<int> watched;
    for (int i = 88; i <= 169; ++i)
        watched.push_back(i);
    EXPECT_EQ(advanced(watched), (std::vector<int> { 89, 90, 96, 112, 113, 124, 128, 133, 135, 139, 144, 146, 152,
                                                    155, 161, 166, 168 }));
}

TEST_F(UsageTickTest, PowerMeasurementSelectors)
{
    state()->common_settings.display_mode = 0;
    const uint8_t codes[6] = { 18, 0, 2, 22, 255, 13 };
    std::copy(codes, codes + 6, state()->power_setting.measurementSlots);
    UsageTick::run(*state(), 0);
    std::vector<int> watched;
    for (int i = 12; i <= 26; ++i)
        watched.push_back(i);
    // Six slot codes advance only four counters within 12..26, so not every code has a counter of
    // its own.
    EXPECT_EQ(advanced(watched), (std::vector<int> { 12, 15, 22, 24 }));
}

TEST_F(UsageTickTest, WithoutAnAccessory)
{
    state()->accessoryConnected = false;
    state()->demo.demoSignal = 2;
    UsageTick::run(*state(), 0);
    // Without an accessory, demoSignal 2 advances 158 of the 156..159 group, alongside 4 and 5.
    EXPECT_EQ(advanced({ 4, 5, 6, 156, 157, 158, 159 }), (std::vector<int> { 4, 5, 158 }));
}

} // namespace
