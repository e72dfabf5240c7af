// The highest advertised rate (`maxRate`, kbit/s) as golden tables: legacy
// rates, the HT highest-rate field and MCS bitmask, and the VHT MCS map by
// streams, width and guard interval, checked against the standard's tables.
#include <gtest/gtest.h>

#include <functional>

#include "core/AccessPoint.h"
#include "support/BeaconBuilder.h"

namespace {

using Build = std::function<void(BeaconBuilder&)>;

// Builds a beacon, lets the case add its elements, and parses it with the argument 1. A failed
// parse yields -1, which no expected rate in these tables equals, so a beacon that no longer
// parses fails the case instead of passing as a rate of 0.
int32_t maxRateOf(const Build& build)
{
    BeaconBuilder beacon;
    build(beacon);
    auto ap = beacon.parse(1);
    return ap ? ap->maxRate : -1;
}

// Each case builds one beacon and names the one `maxRate` it must give. The larger of the legacy
// rates, the HT highest-rate field and the best MCS in the bitmask wins, as the "HT below legacy"
// and "wins over the bitmask" cases show.
TEST(AccessPointRate, LegacyAndHtRates)
{
    // Keeping the label beside the builder lets SCOPED_TRACE name the failing row, since every row
    // runs through the same EXPECT_EQ.
    const struct {
        const char* label;
        Build build;
        int32_t maxRate;
    } cases[] = {
        {"no rates", [](BeaconBuilder&) {}, 0},
        {"DSSS", [](BeaconBuilder& b) { b.rates({1, 2, 5.5, 11}); }, 11000},
        {"basic-rate bit masked", [](BeaconBuilder& b) { b.rates({6, 54}, false, true); }, 54000},
        {"extended rates", [](BeaconBuilder& b) { b.rates({1, 11}).rates({48, 54}, true); }, 54000},
        {"membership selector counts", [](BeaconBuilder& b) { b.rates({54}).element(1, {0xFF}); }, 54000},
        {"membership selector in first element", [](BeaconBuilder& b) { b.element(1, {0x82, 0xFF}); }, 63500},
        {"HT highest rate", [](BeaconBuilder& b) { b.rates({54}).htCapabilities(300); }, 300000},
        {"HT highest rate keeps 10 bits", [](BeaconBuilder& b) { b.htCapabilities(0xC000 | 150); }, 150000},
        // Garbage from a damaged beacon: 14 bits would read 15,469 Mbit/s.
        {"damaged HT highest rate", [](BeaconBuilder& b) { b.htCapabilities(0x3C6D); }, 109000},
        {"HT reserved bits alone leave it to the bitmask", [](BeaconBuilder& b) { b.htCapabilities(0xFC00, {0xFF}); },
         65000},
        {"HT highest rate wins over the bitmask", [](BeaconBuilder& b) { b.htCapabilities(100, {0xFF, 0xFF, 0xFF, 0xFF}); },
         100000},
        {"HT below legacy", [](BeaconBuilder& b) { b.rates({54}).htCapabilities(0, {0x01}); }, 54000},
        {"MCS 0 to 7", [](BeaconBuilder& b) { b.htCapabilities(0, {0xFF}); }, 65000},
        {"MCS 0", [](BeaconBuilder& b) { b.htCapabilities(0, {0x01}); }, 6500},
        {"MCS 8", [](BeaconBuilder& b) { b.htCapabilities(0, {0, 0x01}); }, 13000},
        {"MCS 15", [](BeaconBuilder& b) { b.htCapabilities(0, {0, 0x80}); }, 130000},
        {"MCS 19", [](BeaconBuilder& b) { b.htCapabilities(0, {0, 0, 0x08}); }, 78000},
        {"MCS 22", [](BeaconBuilder& b) { b.htCapabilities(0, {0, 0, 0x40}); }, 175500},
        {"MCS 31", [](BeaconBuilder& b) { b.htCapabilities(0, {0, 0, 0, 0x80}); }, 260000},
        {"four streams", [](BeaconBuilder& b) { b.htCapabilities(0, {0xFF, 0xFF, 0xFF, 0xFF}); }, 260000},
        {"MCS 32 offers 0", [](BeaconBuilder& b) { b.htCapabilities(0, {0, 0, 0, 0, 0x01}); }, 0},
        {"MCS 33 and above are not rated",
         [](BeaconBuilder& b) { b.htCapabilities(0, {0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); }, 0},
    };
    // Every case runs even after one fails, because EXPECT_EQ does not stop the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(maxRateOf(c.build), c.maxRate);
    }
}

// A 5 GHz beacon whose VHT MCS map offers `code` (0 MCS 7, 1 MCS 8, 2 MCS 9)
// for `streams` spatial streams only, at `width` MHz.
Build vhtBeacon(int width, int streams, int code, uint32_t capabilityInfo)
{
    // Captures by value because the returned Build is called after `vhtBeacon` has returned.
    return [=](BeaconBuilder& b) {
        // Each stream count has its own two-bit field in the map: 1 stream gives shift 0 and 8
        // streams give shift 14.
        const int shift = 2 * (streams - 1);
        // Clears only this stream's field and writes `code` into it. Every other field stays 3, so
        // no other stream count is offered. Example: 3 streams with code 2 gives 0xFFFF & ~0x30 =
        // 0xFFCF, then | 0x20 = 0xFFEF.
        const uint16_t map = uint16_t((0xFFFF & ~(3 << shift)) | (code << shift));
        // `ds(36)` puts the beacon on the 5 GHz channel. The "ignored on 2.4 GHz" case shows the
        // VHT map gives nothing there.
        b.ds(36).vhtCapabilities(capabilityInfo, map);
        // The argument triples are fixed per width. The default branch also serves any width other
        // than 20, 40 and 80.
        switch (width) {
        case 20: b.vhtOperation(0, 36, 0); break;
        case 40: b.vhtOperation(0, 38, 0); break;
        case 80: b.vhtOperation(1, 42, 0); break;
        default: b.vhtOperation(2, 50, 0); break;
        }
    };
}

// Each row fixes the width, streams, MCS and guard flags of a one-stream-count map. Zero marks a
// combination whose rate is undefined, such as MCS 9 for 4 streams at 20 MHz.
TEST(AccessPointRate, VhtMcsMapByStreamsWidthAndGuardInterval)
{
    // Bit 5 raises only the 80 MHz rates, for example 390000 to 433300 for MCS 9 on 1 stream. Bit
    // 6 raises only the 160 MHz rates. At 20 and 40 MHz the rows expect the same rate whatever the
    // flags.
    constexpr uint32_t kLong = 0, kShort80 = 1u << 5, kShort160 = 1u << 6, kBoth = kShort80 | kShort160;
    // `mcs` is written as MCS 7 to 9 here and turned into the map code at the call below.
    const struct {
        int width;
        int streams;
        int mcs;
        uint32_t guard;
        int32_t maxRate;
    } cases[] = {
        // 20 MHz, 800 ns whatever the flags; MCS 9 only for 3 and 6 streams.
        {20, 1, 7, kLong, 65000},     {20, 1, 8, kLong, 78000},    {20, 1, 9, kLong, 0},
        {20, 2, 8, kLong, 156000},    {20, 3, 9, kLong, 260000},   {20, 4, 9, kLong, 0},
        {20, 6, 9, kLong, 520000},    {20, 8, 9, kLong, 0},        {20, 8, 7, kLong, 520000},
        {20, 1, 7, kBoth, 65000},
        // 40 MHz, 800 ns whatever the flags.
        {40, 1, 7, kLong, 135000},    {40, 1, 9, kLong, 180000},   {40, 2, 9, kLong, 360000},
        {40, 8, 9, kLong, 1440000},   {40, 1, 9, kBoth, 180000},
        // 80 MHz, 800 ns; rounding: 292.5 Mbit/s is held as 2925 units.
        {80, 1, 7, kLong, 292500},    {80, 1, 8, kLong, 351000},   {80, 1, 9, kLong, 390000},
        {80, 3, 9, kLong, 1170000},   {80, 6, 8, kLong, 2106000},  {80, 6, 9, kLong, 0},
        {80, 7, 7, kLong, 2047500},   {80, 1, 9, kShort160, 390000},
        // 80 MHz, 400 ns: 433.33 rounds down, 866.67 up.
        {80, 1, 7, kShort80, 325000}, {80, 1, 9, kShort80, 433300}, {80, 2, 9, kShort80, 866700},
        {80, 3, 9, kShort80, 1300000}, {80, 5, 9, kShort80, 2166700}, {80, 6, 8, kShort80, 2340000},
        {80, 6, 9, kShort80, 0},      {80, 8, 9, kShort80, 3466700},
        // 160 MHz; MCS 9 undefined for 3 streams.
        {160, 1, 9, kLong, 780000},   {160, 3, 9, kLong, 0},       {160, 3, 8, kLong, 2106000},
        {160, 1, 9, kShort80, 780000}, {160, 1, 9, kShort160, 866700}, {160, 2, 7, kShort160, 1300000},
        {160, 3, 8, kShort160, 2340000}, {160, 3, 9, kShort160, 0}, {160, 8, 9, kShort160, 6933300},
    };
    // Streams a readable description of the row into the trace, since these rows carry no label.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " MHz, " << c.streams << " streams, MCS " << c.mcs
                                          << ", guard flags " << c.guard);
        // `c.mcs - 7` maps MCS 7, 8 and 9 to the map codes 0, 1 and 2.
        EXPECT_EQ(maxRateOf(vhtBeacon(c.width, c.streams, c.mcs - 7, c.guard)), c.maxRate);
    }
}

// The whole map is used, not one field. The best defined stream count across every field counts,
// and the VHT highest-rate fields win only when they are above the map's rate.
TEST(AccessPointRate, VhtMapTakesTheLargestStreamAndHighestFields)
{
    // Builders here set whole maps such as 0xAAAA (code 2 in every field) or 0xFFFF (no streams
    // offered).
    const struct {
        const char* label;
        Build build;
        int32_t maxRate;
    } cases[] = {
        // MCS 9 on every stream at 20 MHz: 7 and 8 streams are undefined, 6 wins.
        {"all streams MCS 9 at 20 MHz", [](BeaconBuilder& b) { b.ds(36).vhtCapabilities(0, 0xAAAA); }, 520000},
        {"all streams MCS 9 at 80 MHz",
         [](BeaconBuilder& b) { b.ds(36).vhtCapabilities(1u << 5, 0xAAAA).vhtOperation(1, 42, 0); }, 3466700},
        {"no streams", [](BeaconBuilder& b) { b.ds(36).vhtCapabilities(0, 0xFFFF).vhtOperation(1, 42, 0); }, 0},
        {"receive highest rate", [](BeaconBuilder& b) { b.ds(36).vhtCapabilities(0, 0xFFFF, 780); }, 780000},
        {"transmit highest rate keeps 13 bits",
         [](BeaconBuilder& b) { b.ds(36).vhtCapabilities(0, 0xFFFF, 0, 0x2000 | 100); }, 100000},
        {"highest rates below the map",
         [](BeaconBuilder& b) { b.ds(36).vhtCapabilities(0, 0xFFFC, 50, 60).vhtOperation(1, 42, 0); }, 292500},
        {"ignored on 2.4 GHz",
         [](BeaconBuilder& b) { b.htOperation(6, 0).vhtCapabilities(0, 0xFFFE, 780).vhtOperation(1, 42, 0); }, 0},
        {"VHT MCS map without VHT operation uses 20 MHz",
         [](BeaconBuilder& b) { b.ds(36).vhtCapabilities(0, 0xFFFC); }, 65000},
        {"HT 40 width feeds the VHT rate",
         [](BeaconBuilder& b) { b.htOperation(36, 0x05).vhtCapabilities(0, 0xFFFE); }, 180000},
    };
    // Same driver as the legacy table, so one failing label does not hide the others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(maxRateOf(c.build), c.maxRate);
    }
}

} // namespace
