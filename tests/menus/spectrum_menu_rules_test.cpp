// The spectrum menu's rules on their own: which bands an accessory offers,
// how stored values and slider percents map onto each other, the external
// attenuation wheels, the picker rows and the zoomed amplitude top.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AppState.h"
#include "HardwareInfo.h"
#include "SpectrumMenu.h"

namespace {

// A quiet NaN, used below both as a damaged stored value and as "no peak measured yet".
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Field order matches the brace lists in the cases: 2.4 GHz, 5 GHz, 6 GHz, the sub-1-GHz receiver,
// then the 900, 315 and 433 MHz plans.
struct BandFlags {
    bool has2_4, has5, has6, sub1, has900, has315, has433;
};

// Builds a default HardwareInfo and sets only the seven band flags, so each case differs from the
// others by its flags alone.
HardwareInfo hardwareWith(const BandFlags& f)
{
    HardwareInfo hardware;
    hardware.support_2p4GHz = f.has2_4;
    hardware.support_5GHz = f.has5;
    hardware.support_6E = f.has6;
    hardware.supportSubGHz = f.sub1;
    hardware.support_900MHz = f.has900;
    hardware.support_315MHz = f.has315;
    hardware.support_433MHz = f.has433;
    return hardware;
}

// Reduces the offered bands to their localization keys, so a case can compare the whole list, in
// order, with one EXPECT_EQ.
std::vector<std::string> keys(const std::vector<SpectrumMenu::BandChoice>& offered)
{
    std::vector<std::string> out;
    for (const SpectrumMenu::BandChoice& choice : offered)
        out.push_back(choice.key);
    return out;
}

} // namespace

TEST(SpectrumMenuRules, TheBandListFollowsTheAccessorysFlags)
{
    struct Case {
        const char* name;
        BandFlags flags;
        std::vector<std::string> keys;
    };
    // The second case sets the 900, 315 and 433 MHz flags but not the sub-1-GHz receiver, and only
    // 2.4 GHz is offered. In the third case the receiver is present and 433 MHz is set, so it
    // follows 6 GHz.
    const Case cases[] = {
        {"2.4 and 5 GHz with every sub-1-GHz plan",
         {true, true, false, true, true, true, true},
         {"SPECTRUM_MENU_BAND_2_4GHZ", "SPECTRUM_MENU_BAND_5GHZ", "SPECTRUM_MENU_BAND_900MHZ_US",
          "SPECTRUM_MENU_BAND_900MHZ_CHINA", "SPECTRUM_MENU_BAND_900MHZ_EUROPE", "SPECTRUM_MENU_BAND_900MHZ_JAPAN",
          "SPECTRUM_MENU_BAND_900MHZ_KOREA", "SPECTRUM_MENU_BAND_900MHZ_SINGAPORE", "SPECTRUM_MENU_BAND_315MHZ",
          "SPECTRUM_MENU_BAND_433MHZ"}},
        {"the plans need the sub-1-GHz receiver", {true, false, false, false, true, true, true}, {"SPECTRUM_MENU_BAND_2_4GHZ"}},
        {"6 GHz and 433 MHz", {false, false, true, true, false, false, true},
         {"SPECTRUM_MENU_BAND_6E", "SPECTRUM_MENU_BAND_433MHZ"}},
        {"nothing", {false, false, false, false, false, false, false}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys(SpectrumMenu::offeredBands(hardwareWith(c.flags))), c.keys) << c.name;

    // The first case's ten rows, in order: 2.4 GHz, 5 GHz, six 900 MHz plans (rows 2 to 7), 315
    // MHz at row 8 and 433 MHz at row 9.
    const auto offered = SpectrumMenu::offeredBands(hardwareWith({true, true, false, true, true, true, true}));
    ASSERT_EQ(offered.size(), 10u);
    EXPECT_EQ(offered[8].band, 2);
    EXPECT_EQ(offered[8].region, 6); // 315 MHz
    // Bands above 1 GHz carry kKeepRegion rather than a region of their own.
    EXPECT_EQ(offered[1].region, SpectrumMenu::kKeepRegion);
    // The row of a band and region: the region counts for sub-1 GHz only.
    EXPECT_EQ(SpectrumMenu::bandRow(offered, 2, 6), 8u);
    // Band 1 is 5 GHz, so region 7 is ignored and the result is 5 GHz's row, 1.
    EXPECT_EQ(SpectrumMenu::bandRow(offered, 1, 7), 1u);
    // A band with no row gives the list's size, here 10, rather than a valid index.
    EXPECT_EQ(SpectrumMenu::bandRow(offered, 3, 0), 10u) << "no 6 GHz row: one past the last";
    // Here the receiver is present but 900 MHz is not, so the rows are 2.4 GHz, 315 and 433 MHz.
    // Band 2 with region 3 matches none of them and gives the size, 3.
    const auto no900 = SpectrumMenu::offeredBands(hardwareWith({true, false, false, true, false, true, true}));
    EXPECT_EQ(SpectrumMenu::bandRow(no900, 2, 3), no900.size());
}

// The worked pairs give hold as 0.03 s, decay as 0.1 dBm and averaging as 0.04 s per percent.
// Refresh goes in 10 s steps: 10 and 16 % both store 20 s, 25 % stores 30 s and 100 % stores 120
// s. Percents below 0 or above 100 clamp to the ends.
TEST(SpectrumMenuRules, SliderPercentsAndStoredValuesBothWays)
{
    // A percent and the value it stores.
    struct ToValue {
        int percent;
        float refresh, hold, decay, average;
    };
    const ToValue toValue[] = {
        {0, 0.0f, 0.0f, 0.0f, 0.0f},       {10, 20.0f, 0.3f, 1.0f, 0.4f},   {16, 20.0f, 0.48f, 1.6f, 0.64f},
        {25, 30.0f, 0.75f, 2.5f, 1.0f},    {50, 60.0f, 1.5f, 5.0f, 2.0f},   {99, 110.0f, 2.97f, 9.9f, 3.96f},
        {100, 120.0f, 3.0f, 10.0f, 4.0f},  {-5, 0.0f, 0.0f, 0.0f, 0.0f},    {250, 120.0f, 3.0f, 10.0f, 4.0f},
    };
    for (const ToValue& c : toValue) {
        // Refresh periods are whole seconds and are compared exactly. The other three are products
        // of a fraction and are compared with a tolerance.
        EXPECT_EQ(SpectrumMenu::refreshPeriodForPercent(c.percent), c.refresh) << c.percent;
        EXPECT_FLOAT_EQ(SpectrumMenu::holdTimeForPercent(c.percent), c.hold) << c.percent;
        EXPECT_FLOAT_EQ(SpectrumMenu::decayAmountForPercent(c.percent), c.decay) << c.percent;
        EXPECT_FLOAT_EQ(SpectrumMenu::averageTimeForPercent(c.percent), c.average) << c.percent;
    }
    // The refresh period never takes 10 s.
    for (int p = 0; p <= 100; ++p)
        EXPECT_NE(SpectrumMenu::refreshPeriodForPercent(p), 10.0f) << p;

    // A stored value and the percent it shows.
    EXPECT_EQ(SpectrumMenu::refreshPercent(0.0f), 0);
    EXPECT_EQ(SpectrumMenu::refreshPercent(20.0f), 10);
    EXPECT_EQ(SpectrumMenu::refreshPercent(30.0f), 20) << "in tens: trunc(25) is 20";
    EXPECT_EQ(SpectrumMenu::refreshPercent(120.0f), 100) << "single precision reaches 100";
    EXPECT_EQ(SpectrumMenu::holdPercent(1.5f), 50) << "single precision: 49.9999... rounds to 50";
    // 1.0 s of a 3 s range is 33.3 %, which gives 33.
    EXPECT_EQ(SpectrumMenu::holdPercent(1.0f), 33);
    // 2.0 dBm of a 10 dBm range is 20 %. Likewise, 1.0 s of a 4 s averaging range is 25 %.
    EXPECT_EQ(SpectrumMenu::decayPercent(2.0f), 20);
    EXPECT_EQ(SpectrumMenu::averagePercent(1.0f), 25);

    // A damaged store: out of range, infinite or not a number.
    const float damaged[] = {kNaN, -kNaN, -1.0f, 1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    // NaN of either sign reads as 0, as do negative and minus-infinite values. Values that are too
    // large, or plus infinity, read as 100.
    const int expected[] = {0, 0, 0, 100, 0, 100, 0};
    // Every damaged value goes through all four conversions and must give the same percent in
    // each.
    for (std::size_t i = 0; i < std::size(damaged); ++i) {
        EXPECT_EQ(SpectrumMenu::refreshPercent(damaged[i]), expected[i]) << i;
        EXPECT_EQ(SpectrumMenu::holdPercent(damaged[i]), expected[i]) << i;
        EXPECT_EQ(SpectrumMenu::decayPercent(damaged[i]), expected[i]) << i;
        EXPECT_EQ(SpectrumMenu::averagePercent(damaged[i]), expected[i]) << i;
    }
}

// The stored value is clamped to ±99.99 and rounded to the hundredth. For example, 150 gives
// 99.99, and 12.999 rounds to 13 with 0 hundredths. 0.004 rounds to zero and, like NaN, shows the
// "+" sign. -1e30 gives "-" 99.99.
TEST(SpectrumMenuRules, ExternalAttenuationWheelsAndValues)
{
    struct Case {
        float stored;
        std::vector<unsigned> rows; // sign (0 "-", 1 "+"), whole, hundredths, unit
    };
    const Case cases[] = {
        {-12.34f, {0, 12, 34, 0}}, {0.0f, {1, 0, 0, 0}},   {150.0f, {1, 99, 99, 0}}, {kNaN, {1, 0, 0, 0}},
        {-3.5f, {0, 3, 50, 0}},    {0.004f, {1, 0, 0, 0}}, {99.995f, {1, 99, 99, 0}}, {-1e30f, {0, 99, 99, 0}},
        {12.999f, {1, 13, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpectrumMenu::externalAttenuationRows(c.stored), c.rows) << c.stored;

    // Closed unchanged, the wheels give the value back to the hundredth.
    EXPECT_FLOAT_EQ(SpectrumMenu::externalAttenuationValue({0, 12, 34, 0}), -12.34f);
    // Wheels missing from the list count as zero: {1} reads as 0 and {0, 7} as -7.
    EXPECT_FLOAT_EQ(SpectrumMenu::externalAttenuationValue({1, 99, 99, 0}), 99.99f);
    EXPECT_FLOAT_EQ(SpectrumMenu::externalAttenuationValue({1}), 0.0f);
    EXPECT_FLOAT_EQ(SpectrumMenu::externalAttenuationValue({0, 7}), -7.0f);
    // With the sign wheel on "-" and all digits zero, the result is negative zero. It compares
    // equal to 0 but keeps its sign bit, and its text keeps the minus sign.
    const float minusZero = SpectrumMenu::externalAttenuationValue({0, 0, 0, 0});
    EXPECT_EQ(minusZero, 0.0f);
    EXPECT_TRUE(std::signbit(minusZero));
    EXPECT_EQ(SpectrumMenu::externalAttenuationText(minusZero), "-0.00 dBm");
    EXPECT_EQ(SpectrumMenu::externalAttenuationText(-3.5f), "-3.50 dBm");
}

TEST(SpectrumMenuRules, PickerRows)
{
    // Trace kinds and rows; the kinds' texts are the measurement menu's.
    for (int kind = 0; kind <= 6; ++kind)
        EXPECT_EQ(SpectrumMenu::rowForTraceKind(kind), static_cast<unsigned>(kind));
    EXPECT_EQ(SpectrumMenu::rowForTraceKind(7), 0u);
    // Reset first, because kind 1's colour is read from the settings, while kinds 0, 5 and 6 give
    // fixed colours. Kind 7, which is not a known kind, falls back to white like kind 6.
    AppState::getInstance()->resetSettings();
    EXPECT_EQ(SpectrumMenu::traceColor(0), 0xA6A6A6u);
    EXPECT_EQ(SpectrumMenu::traceColor(1), 0x3F3FD5u) << "the configured colour of kind 1";
    EXPECT_EQ(SpectrumMenu::traceColor(5), 0xFF00FFu);
    EXPECT_EQ(SpectrumMenu::traceColor(6), 0xFFFFFFu);
    EXPECT_EQ(SpectrumMenu::traceColor(7), 0xFFFFFFu);

    // Internal attenuation steps.
    EXPECT_EQ(SpectrumMenu::attenuationText(0), "0 dBm");
    // Step 7 reads 28 dBm. Step 8 has no entry and shows "UNKNOWN".
    EXPECT_EQ(SpectrumMenu::attenuationText(7), "28 dBm");
    EXPECT_EQ(SpectrumMenu::attenuationText(8), "UNKNOWN");
}

// The cases fit top = min(rangeTop, max(threshold, peak + 2)), with a NaN peak giving the
// threshold. Peak -60 gives -58. Peak -21 gives -19, capped to -20. Peak -90 gives -88, which is
// below -80, so the top stays at -80.
TEST(SpectrumMenuRules, ZoomedTopFollowsThePeakBelowTheRangeTop)
{
    struct Case {
        float rangeTop, threshold, peak, top;
    };
    const Case cases[] = {
        {-20.0f, -80.0f, -60.0f, -58.0f}, // 2 dB above the peak
        {-20.0f, -80.0f, -21.0f, -20.0f}, // capped at the range's top
        {-20.0f, -80.0f, -90.0f, -80.0f}, // a low peak keeps the threshold
        {-20.0f, -80.0f, kNaN, -80.0f},   // no peak yet
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SpectrumMenu::zoomedTop(c.rangeTop, c.threshold, c.peak), c.top) << c.peak;
}
