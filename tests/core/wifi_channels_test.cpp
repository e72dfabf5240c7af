// Wi-Fi channel and frequency arithmetic: the edges as a table, and a sweep
// over every band, width, secondary position and channel checking the four
// operations against each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "core/AccessPoint.h"
#include "core/WifiChannels.h"

namespace {

using Channels = std::vector<uint16_t>;
using FreqSpan = std::optional<std::pair<float, float>>;
using ChanSpan = std::optional<std::pair<uint16_t, uint16_t>>;

// Returns first, first + step, and so on up to and including last. The counter is unsigned so a
// last near 65535 cannot wrap it. stepping(36, 64, 4) gives the eight channels 36, 40, …, 64.
Channels stepping(uint16_t first, uint16_t last, uint16_t step)
{
    Channels out;
    for (unsigned c = first; c <= last; c += step)
        out.push_back(uint16_t(c));
    return out;
}

// Sets only the six fields these tests vary and leaves the rest at AccessPoint's defaults. The
// labels below treat band 0, 1 and 2 as 2.4, 5 and 6 GHz, and both segments default to 0.
AccessPoint network(int32_t band, int32_t width, int32_t secondary, uint16_t primary, int32_t s0 = 0, int32_t s1 = 0)
{
    AccessPoint ap;
    ap.band = band;
    ap.width = width;
    ap.secondaryPosition = secondary;
    ap.primaryChannel = primary;
    ap.centreSegment0 = s0;
    ap.centreSegment1 = s1;
    return ap;
}

FreqSpan frequencySpan(const AccessPoint& ap)
{
    // The outputs are read only when the call succeeds, so a refusal becomes nullopt, which
    // compares unequal to every expected span.
    float low = -1, high = -1;
    if (!ap.frequencySpan(&low, &high))
        return std::nullopt;
    return std::make_pair(low, high);
}

ChanSpan channelSpan(const AccessPoint& ap)
{
    // If a successful call left an output unwritten, 999 would appear in the failed comparison.
    uint16_t low = 999, high = 999;
    if (!ap.channelSpan(&low, &high))
        return std::nullopt;
    return std::make_pair(low, high);
}

// One row of the edge table: a record and what each of the four operations should give for it,
// with nullopt where a span is refused.
struct Edge {
    const char* label;
    AccessPoint ap;
    Channels occupied;
    Channels overlapping;
    FreqSpan frequencies;
    ChanSpan channels;
};

TEST(WifiChannels, EdgesOfEachBandAndWidth)
{
    const auto none = std::nullopt;
    const auto f = [](float lo, float hi) { return FreqSpan(std::make_pair(lo, hi)); };
    const auto c = [](uint16_t lo, uint16_t hi) { return ChanSpan(std::make_pair(lo, hi)); };
    // Frequency spans run from the outer channel centres ± 10 MHz: channel 1 is centred at 2412,
    // so 2402 to 2422. On 2.4 GHz the overlap list holds every channel whose 20 MHz meets the
    // span, edges included. So channel 6 (2427 to 2447) overlaps 2 to 10, and channel 14 (2474 to
    // 2494) only 12 to 14. The channel span can reach further: channel 11's runs to 14 while its
    // overlap stops at 13. On 5 and 6 GHz the overlap and occupied lists coincide.
    const Edge edges[] = {
        // 2.4 GHz, 20 MHz
        {"ch 1", network(0, 20, 0, 1), {1}, stepping(1, 5, 1), f(2402, 2422), c(1, 5)},
        {"ch 6", network(0, 20, 0, 6), {6}, stepping(2, 10, 1), f(2427, 2447), c(2, 10)},
        {"ch 11", network(0, 20, 0, 11), {11}, stepping(7, 13, 1), f(2452, 2472), c(7, 14)},
        {"ch 12", network(0, 20, 0, 12), {12}, stepping(8, 14, 1), f(2457, 2477), c(8, 14)},
        {"ch 13", network(0, 20, 0, 13), {13}, stepping(9, 14, 1), f(2462, 2482), c(9, 14)},
        {"ch 14", network(0, 20, 0, 14), {14}, {12, 13, 14}, f(2474, 2494), c(12, 14)},
        {"ch 15", network(0, 20, 0, 15), {}, {}, none, none},
        {"ch 0", network(0, 20, 0, 0), {}, {}, none, none},
        // 2.4 GHz, 40 MHz
        {"40 above ch 1", network(0, 40, 1, 1), {1, 5}, stepping(1, 9, 1), f(2402, 2442), c(1, 9)},
        {"40 above ch 9", network(0, 40, 1, 9), {9, 13}, stepping(5, 13, 1), f(2442, 2482), c(5, 14)},
        {"40 above ch 10", network(0, 40, 1, 10), {}, {}, none, none},
        {"40 below ch 5", network(0, 40, 2, 5), {1, 5}, stepping(1, 9, 1), f(2402, 2442), c(1, 9)},
        {"40 below ch 13", network(0, 40, 2, 13), {9, 13}, stepping(5, 13, 1), f(2442, 2482), c(5, 14)},
        {"40 below ch 4", network(0, 40, 2, 4), {}, {}, none, none},
        // No secondary stated: one channel, and no channel span.
        {"40 none ch 6", network(0, 40, 0, 6), {6}, stepping(2, 10, 1), f(2427, 2447), none},
        {"40 none ch 14", network(0, 40, 0, 14), {}, {}, none, none},
        {"40 odd secondary", network(0, 40, 3, 6), {}, {}, none, none},
        {"2.4 GHz 80", network(0, 80, 0, 6), {}, {}, none, none},
        {"2.4 GHz 10", network(0, 10, 0, 6), {}, {}, none, none},
        // 5 GHz, 20 MHz
        {"5 GHz ch 36", network(1, 20, 0, 36), {36}, {36}, f(5170, 5190), c(36, 36)},
        {"5 GHz ch 165", network(1, 20, 0, 165), {165}, {165}, f(5815, 5835), c(165, 165)},
        {"5 GHz ch 38 at 20", network(1, 20, 0, 38), {}, {}, none, none},
        // 5 GHz, 40 MHz without segments
        {"40 above 36", network(1, 40, 1, 36), {36, 40}, {36, 40}, f(5170, 5210), c(36, 40)},
        {"40 below 40", network(1, 40, 2, 40), {36, 40}, {36, 40}, f(5170, 5210), c(36, 40)},
        {"40 none 36", network(1, 40, 0, 36), {36}, {36}, f(5170, 5190), c(36, 36)},
        {"40 centre 38", network(1, 40, 0, 38), {36, 40}, {36, 40}, f(5170, 5210), c(36, 40)},
        {"40 centre 159", network(1, 40, 1, 159), {157, 161}, {157, 161}, f(5775, 5815), c(157, 161)},
        {"40 above 165", network(1, 40, 1, 165), {}, {}, none, c(0, 0)},
        {"40 below 36", network(1, 40, 2, 36), {}, {}, none, c(0, 0)},
        {"40 odd secondary", network(1, 40, 3, 36), {}, {}, none, c(0, 0)},
        {"40 above 64 into the gap", network(1, 40, 1, 64), {}, {}, none, c(0, 0)},
        {"40 not a channel", network(1, 40, 1, 37), {}, {}, none, none},
        {"40 segment 255 is absent", network(1, 40, 1, 36, 255, 0), {36, 40}, {36, 40}, f(5170, 5210), c(36, 40)},
        // 5 GHz, 40 MHz with segments
        {"40 S0 an 80 centre", network(1, 40, 1, 36, 42), {36, 40, 44, 48}, {36, 40, 44, 48}, f(5170, 5250),
         c(36, 48)},
        {"40 S0 a 160 centre", network(1, 40, 1, 36, 50), stepping(36, 64, 4), stepping(36, 64, 4), f(5170, 5330),
         c(36, 64)},
        {"40 S0 equal 40 centre", network(1, 40, 0, 38, 38), {36, 40}, {36, 40}, f(5170, 5210), c(36, 40)},
        {"40 S0 another 40 centre", network(1, 40, 0, 38, 46), {}, {}, f(5170, 5250), none},
        {"40 S0 and S1 present", network(1, 40, 1, 36, 42, 50), {}, {}, none, none},
        {"40 only S1 present", network(1, 40, 1, 36, 0, 42), {}, {}, none, none},
        {"40 S0 a 20 channel", network(1, 40, 1, 36, 36), {}, {}, none, none},
        // 5 GHz, 80 and 160 MHz
        {"80 by S0", network(1, 80, 0, 36, 42), {36, 40, 44, 48}, {36, 40, 44, 48}, f(5170, 5250), c(36, 48)},
        {"80 by primary", network(1, 80, 0, 155, 0), {149, 153, 157, 161}, {149, 153, 157, 161}, f(5735, 5815),
         c(149, 161)},
        {"80 no centre", network(1, 80, 0, 36, 38), {}, {}, none, none},
        {"160 by S0", network(1, 160, 0, 36, 50), stepping(36, 64, 4), stepping(36, 64, 4), f(5170, 5330), c(36, 64)},
        {"160 at 114", network(1, 160, 0, 100, 114), stepping(100, 128, 4), stepping(100, 128, 4), f(5490, 5650),
         c(100, 128)},
        {"160 newer signalling", network(1, 160, 0, 36, 42, 50), {}, {}, none, none},
        {"5 GHz 10", network(1, 10, 0, 36), {}, {}, none, none},
        // 6 GHz
        {"6 GHz 80 at 7", network(2, 80, 0, 7), {1, 5, 9, 13}, {1, 5, 9, 13}, f(5945, 6025), c(1, 13)},
        {"6 GHz 80 by S0", network(2, 80, 0, 1, 7), {1, 5, 9, 13}, {1, 5, 9, 13}, f(5945, 6025), c(1, 13)},
        {"6 GHz 80 at 215", network(2, 80, 0, 209, 215), {209, 213, 217, 221}, {209, 213, 217, 221},
         f(6985, 7065), c(209, 221)},
        {"6 GHz 160 at 15", network(2, 160, 0, 15), stepping(1, 29, 4), stepping(1, 29, 4), f(5945, 6105), c(1, 29)},
        {"6 GHz 160 at 207", network(2, 160, 0, 193, 207), stepping(193, 221, 4), stepping(193, 221, 4),
         f(6905, 7065), c(193, 221)},
        {"6 GHz 80 not a centre", network(2, 80, 0, 5, 9), {}, {}, none, none},
        {"6 GHz 20", network(2, 20, 0, 1), {}, {}, none, none},
        {"6 GHz 40", network(2, 40, 1, 1), {}, {}, none, none},
        {"unknown band", network(3, 20, 0, 1), {}, {}, none, none},
    };
    // The rows show the four results need not agree. A 2.4 GHz 40 MHz network with no secondary
    // occupies one channel but has no channel span. A 5 GHz 40 MHz secondary that falls off the
    // channel list leaves nothing occupied, yet gives a channel span of (0, 0). Centre 38 with a
    // different 40 MHz centre in the first segment keeps a frequency span of 5170 to 5250 with
    // nothing occupied.
    for (const Edge& e : edges) {
        // The label is attached to every failure message inside this iteration.
        SCOPED_TRACE(e.label);
        EXPECT_EQ(e.ap.occupiedChannels(), e.occupied);
        EXPECT_EQ(e.ap.overlappingChannels(), e.overlapping);
        EXPECT_EQ(frequencySpan(e.ap), e.frequencies);
        EXPECT_EQ(channelSpan(e.ap), e.channels);
    }
}

// The For variants take primary and segments as arguments and use them instead of the record's
// own, while band, width and secondary still come from the record. The record's primary is 36, yet
// asking for 44 with an above secondary gives 44 and 48.
TEST(WifiChannels, CandidateChannelIsUsedEverywhere)
{
    const AccessPoint ap = network(1, 40, 1, 36);
    EXPECT_EQ(ap.occupiedChannelsFor(44, 0, 0), (Channels{44, 48}));
    EXPECT_EQ(ap.overlappingChannelsFor(44, 0, 0), (Channels{44, 48}));
    float low = 0, high = 0;
    ASSERT_TRUE(ap.frequencySpanFor(44, 0, 0, &low, &high));
    EXPECT_EQ(low, 5210.0f);
    EXPECT_EQ(high, 5250.0f);
    uint16_t first = 0, last = 0;
    ASSERT_TRUE(ap.channelSpanFor(44, 0, 0, &first, &last));
    EXPECT_EQ(first, 44);
    EXPECT_EQ(last, 48);
    // The candidate's own neighbour decides the secondary case.
    EXPECT_TRUE(ap.occupiedChannelsFor(165, 0, 0).empty());
    EXPECT_FALSE(ap.frequencySpanFor(165, 0, 0, &low, &high));
    // 151 is the middle of the 149/153 pair, so, like centre 159 in the table, it gives that pair
    // even with the secondary marked above.
    EXPECT_EQ(ap.occupiedChannelsFor(151, 0, 0), (Channels{149, 153}));
    const AccessPoint wide = network(1, 80, 0, 36, 42);
    // Segment 106 as an 80 MHz centre spans 100 to 112, replacing the record's own 42.
    EXPECT_EQ(wide.occupiedChannelsFor(100, 106, 0), stepping(100, 112, 4));
}

TEST(WifiChannels, SpanOutputsAreOptionalAndUntouchedOnFailure)
{
    // Either output pointer may be null on its own, but a call with both null reports failure.
    const AccessPoint ap = network(0, 20, 0, 6);
    EXPECT_FALSE(ap.frequencySpan(nullptr, nullptr));
    EXPECT_FALSE(ap.channelSpan(nullptr, nullptr));
    float high = 0;
    ASSERT_TRUE(ap.frequencySpan(nullptr, &high));
    EXPECT_EQ(high, 2447.0f);
    uint16_t low = 0;
    ASSERT_TRUE(ap.channelSpan(&low, nullptr));
    EXPECT_EQ(low, 2);

    // The outputs are seeded with 7 and 8 to show that a refused call writes neither.
    float untouchedLow = 7, untouchedHigh = 8;
    EXPECT_FALSE(network(0, 20, 0, 15).frequencySpan(&untouchedLow, &untouchedHigh));
    EXPECT_EQ(untouchedLow, 7.0f);
    EXPECT_EQ(untouchedHigh, 8.0f);
    uint16_t first = 7, last = 8;
    EXPECT_FALSE(network(1, 80, 0, 0, 42).channelSpan(&first, &last)); // channel 0
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 8);
    // The free function refuses two null outputs too, though the same description (5 GHz, 40 MHz,
    // centre 38) succeeds with outputs in the next test.
    EXPECT_FALSE(wifiChannelFrequencySpan(1, 40, 0, 38, nullptr, nullptr));
}

// The free function sees one channel and no segments. On 5 GHz an 80 or 160 MHz network must
// therefore be given by its centre (42, 114), and a 40 MHz one by its centre 38 with no secondary;
// 36 with a secondary above is refused. On 2.4 GHz, 40 MHz with no secondary covers just 20 MHz:
// 2462 to 2482 for channel 13.
TEST(WifiChannels, FrequencySpanOfOneDescription)
{
    const struct {
        int band, width, secondary;
        uint16_t channel;
        FreqSpan expected;
    } cases[] = {
        {0, 20, 0, 1, std::make_pair(2402.0f, 2422.0f)},   {0, 20, 0, 14, std::make_pair(2474.0f, 2494.0f)},
        {0, 40, 1, 1, std::make_pair(2402.0f, 2442.0f)},   {0, 40, 2, 5, std::make_pair(2402.0f, 2442.0f)},
        {0, 40, 0, 13, std::make_pair(2462.0f, 2482.0f)},  {0, 40, 1, 10, std::nullopt},
        {0, 20, 0, 0, std::nullopt},                       {1, 20, 0, 36, std::make_pair(5170.0f, 5190.0f)},
        {1, 20, 0, 38, std::nullopt},                      {1, 40, 0, 38, std::make_pair(5170.0f, 5210.0f)},
        {1, 40, 1, 36, std::nullopt},                      {1, 80, 0, 42, std::make_pair(5170.0f, 5250.0f)},
        {1, 80, 0, 36, std::nullopt},                      {1, 160, 0, 114, std::make_pair(5490.0f, 5650.0f)},
        {1, 160, 0, 42, std::nullopt},                     {1, 10, 0, 36, std::nullopt},
        {2, 80, 0, 7, std::make_pair(5945.0f, 6025.0f)},   {2, 160, 0, 15, std::make_pair(5945.0f, 6105.0f)},
        {2, 160, 0, 7, std::nullopt},                      {2, 20, 0, 1, std::nullopt},
        {2, 40, 0, 3, std::nullopt},                       {3, 20, 0, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.band << "/" << c.width << "/" << c.secondary << "/" << c.channel);
        float low = -1, high = -1;
        const bool ok = wifiChannelFrequencySpan(c.band, c.width, c.secondary, c.channel, &low, &high);
        EXPECT_EQ(ok ? FreqSpan(std::make_pair(low, high)) : FreqSpan(), c.expected);
    }
}

// The expected 20 MHz channels per band are 1 to 14 on 2.4 GHz and the listed ones on 5 GHz. On 6
// GHz every fourth number from 1 counts, so 233 qualifies but 3 does not.
bool isTwentyMhzChannel(int band, uint16_t c)
{
    switch (band) {
    case 0: return c >= 1 && c <= 14;
    case 1: return WifiChannels::contains(WifiChannels::Channels5GHz20, c);
    default: return c >= 1 && c <= 233 && (c - 1) % 4 == 0;
    }
}

// Every description the lists allow: the occupied channels are real 20-MHz
// channels, the frequency span is exactly their edges, the channel span and
// the overlap list contain them, and a span exists only with occupied
// channels (but for the two 40-MHz centres signalled apart).
TEST(WifiChannels, OperationsAgreeOverEveryBandWidthAndChannel)
{
    // Segment values mix absent ones (0 and 255), 80 and 160 MHz centres on 5 and 6 GHz, and 40
    // MHz centres (38, 46). With 256 primaries the loops try 3 × 5 × 4 × 256 × 11 × 2 = 337,920
    // descriptions.
    const int32_t segments[] = {0, 7, 15, 38, 42, 46, 50, 114, 155, 207, 255};
    // Counts descriptions that occupy channels. The closing check needs over 1000, so the
    // agreement checks cannot pass by running on nothing.
    int described = 0;
    for (int32_t band : {0, 1, 2})
        for (int32_t width : {10, 20, 40, 80, 160})
            for (int32_t secondary : {0, 1, 2, 3})
                for (unsigned primary = 0; primary <= 255; ++primary)
                    for (int32_t s0 : segments)
                        for (int32_t s1 : {0, 50}) {
                            const AccessPoint ap = network(band, width, secondary, uint16_t(primary), s0, s1);
                            const Channels occupied = ap.occupiedChannels();
                            const Channels overlapping = ap.overlappingChannels();
                            const FreqSpan frequencies = frequencySpan(ap);
                            const ChanSpan channels = channelSpan(ap);
                            SCOPED_TRACE(::testing::Message() << band << "/" << width << "/" << secondary << "/"
                                                              << primary << "/" << s0 << "/" << s1);
                            if (primary == 0) { // no span for channel 0, whatever the segments
                                ASSERT_FALSE(frequencies);
                                ASSERT_FALSE(channels);
                                continue;
                            }
                            if (occupied.empty()) {
                                // The one exception to "no frequency span without occupied
                                // channels" is a 5 GHz 40 MHz description whose primary and first
                                // segment are both 40 MHz centres and whose second segment is 0,
                                // as in the table's row for another 40 MHz centre.
                                const bool apart = band == 1 && width == 40 && s1 == 0
                                                   && WifiChannels::contains(WifiChannels::Centres5GHz40, primary)
                                                   && WifiChannels::contains(WifiChannels::Centres5GHz40, s0);
                                if (!apart) {
                                    ASSERT_FALSE(frequencies);
                                }
                                ASSERT_TRUE(overlapping.empty());
                                continue;
                            }
                            ++described;
                            // Sorted order is needed because std::includes below requires sorted
                            // ranges.
                            ASSERT_TRUE(std::is_sorted(occupied.begin(), occupied.end()));
                            for (uint16_t c : occupied)
                                ASSERT_TRUE(isTwentyMhzChannel(band, c)) << c;
                            ASSERT_TRUE(frequencies);
                            // Both edges come from centreFrequency ± 10 MHz and are compared
                            // exactly, so the span must use the same centres.
                            const float lowest = WifiChannels::centreFrequency(band, occupied.front()) - 10;
                            const float highest = WifiChannels::centreFrequency(band, occupied.back()) + 10;
                            ASSERT_EQ(frequencies->first, lowest);
                            ASSERT_EQ(frequencies->second, highest);
                            ASSERT_TRUE(std::includes(overlapping.begin(), overlapping.end(), occupied.begin(),
                                                      occupied.end()));
                            // On 5 and 6 GHz the overlap list equals the occupied list, and the
                            // channel span is its first and last. On 2.4 GHz a channel span, when
                            // present, need only cover the overlap list.
                            if (band != 0) {
                                ASSERT_EQ(overlapping, occupied);
                                ASSERT_EQ(channels, std::make_pair(occupied.front(), occupied.back()));
                            } else if (channels) {
                                ASSERT_LE(channels->first, overlapping.front());
                                ASSERT_GE(channels->second, overlapping.back());
                            } else {
                                // On 2.4 GHz a missing channel span is allowed only for 40 MHz
                                // with no secondary stated.
                                ASSERT_EQ(width, 40); // no channel span without a stated secondary
                                ASSERT_EQ(secondary, 0);
                            }
                        }
    EXPECT_GT(described, 1000);
}

} // namespace
