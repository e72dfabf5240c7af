// Channel-guide plans: the channel lists, the frequency span of each plan's
// channels in kHz with its validity ranges, and the covered 20-MHz channels.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/ChannelGuidePlans.h"
#include "core/WifiChannels.h"

namespace {

using Channels = std::vector<uint16_t>;

Channels stepping(uint16_t first, uint16_t last, uint16_t step = 1)
{
    // The counter is unsigned rather than uint16_t, so c += step can pass last without wrapping
    // back below it; stepping(7, 215, 16) gives 7, 23, …, 215, fourteen values, and first > last
    // gives an empty list.
    Channels out;
    for (unsigned c = first; c <= last; c += step)
        out.push_back(uint16_t(c));
    return out;
}

TEST(ChannelGuidePlans, ChannelsOfEveryPlan)
{
    using W = WifiChannels;
    // The index is the plan number. Plan 0 has no channels, plans 1 to 7 are plain ranges, and
    // plans 8 to 13 are taken from the WifiChannels tables, so the lines after the loop pin those
    // tables down on their own.
    const Channels expected[] = {
        {},
        stepping(1, 14),
        stepping(1, 13),
        stepping(1, 13),
        stepping(1, 9),
        stepping(5, 13),
        stepping(11, 26),
        stepping(0, 10),
        W::list(W::Channels5GHz20),
        W::list(W::Centres5GHz40),
        W::list(W::Centres5GHz80),
        W::list(W::Centres5GHz160),
        W::list(W::Centres6GHz80),
        W::list(W::Centres6GHz160),
    };
    // Plans are checked 0 to 13 only, because plan 14 and -1 have no entry in the array and are
    // tested for an empty list below.
    for (int plan = 0; plan < 14; ++plan) {
        SCOPED_TRACE(plan);
        EXPECT_EQ(channelGuideChannels(plan), expected[plan]);
    }
    // These lines do not depend on the WifiChannels tables: plan 12 is every 16th channel from 7
    // to 215 (14 values), and plan 13 is every 32nd from 15 to 207 (7 values).
    EXPECT_EQ(channelGuideChannels(8).size(), 25u);
    EXPECT_EQ(channelGuideChannels(12), stepping(7, 215, 16));
    EXPECT_EQ(channelGuideChannels(13), stepping(15, 207, 32));
    EXPECT_TRUE(channelGuideChannels(14).empty());
    EXPECT_TRUE(channelGuideChannels(-1).empty());
}

TEST(ChannelGuidePlans, FrequencySpanInKilohertz)
{
    // Edges are in kHz, and 0, 0 is expected for an unknown plan or a channel outside its plan.
    // Traced: plan 12 channel 7 has centre 5950 + 5 × 7 = 5985 MHz, and ±40 gives 5945000 to
    // 6025000; plan 8 channel 37 is accepted although it is not in the list, 5185 ± 10.
    const struct {
        int plan;
        uint16_t channel;
        float low, high;
    } cases[] = {
        {0, 1, 0, 0},
        {1, 1, 2401000, 2423000},    {1, 13, 2461000, 2483000},   {1, 14, 2473000, 2495000},
        {1, 0, 0, 0},                {1, 15, 0, 0},
        {2, 1, 2402000, 2422000},    {2, 13, 2462000, 2482000},   {2, 14, 0, 0},
        {3, 6, 2427000, 2447000},    {3, 14, 0, 0},
        {4, 1, 2402000, 2442000},    {4, 9, 2442000, 2482000},    {4, 10, 0, 0},
        {5, 5, 2402000, 2442000},    {5, 13, 2442000, 2482000},   {5, 4, 0, 0},  {5, 14, 0, 0},
        {6, 11, 2403500, 2406500},   {6, 26, 2478500, 2481500},   {6, 10, 0, 0}, {6, 27, 0, 0},
        {7, 0, 2403699, 2404699},    {7, 3, 2424344, 2425344},    {7, 10, 2478930, 2479930}, {7, 11, 0, 0},
        // Plans 8 to 11 apply the formula to any channel from 36 to 165.
        {8, 36, 5170000, 5190000},   {8, 37, 5175000, 5195000},   {8, 165, 5815000, 5835000},
        {8, 35, 0, 0},               {8, 166, 0, 0},
        {9, 38, 5170000, 5210000},   {9, 36, 5160000, 5200000},
        {10, 42, 5170000, 5250000},  {11, 50, 5170000, 5330000},  {11, 165, 5745000, 5905000},
        {11, 166, 0, 0},
        // Plans 12 and 13 from 1 to 233.
        {12, 7, 5945000, 6025000},   {12, 1, 5915000, 5995000},   {12, 233, 7075000, 7155000},
        {12, 0, 0, 0},               {12, 234, 0, 0},
        {13, 15, 5945000, 6105000},  {13, 207, 6905000, 7065000}, {13, 234, 0, 0},
        {14, 1, 0, 0},               {-1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "plan " << c.plan << " channel " << c.channel);
        // Both outputs start at -1, so a call that left one untouched would fail even where 0 is
        // expected.
        float low = -1, high = -1;
        channelGuideFrequencySpan(c.plan, c.channel, &low, &high);
        EXPECT_FLOAT_EQ(low, c.low);
        EXPECT_FLOAT_EQ(high, c.high);
    }
    // Only high is asked for; a null low pointer must be skipped while high is still written.
    float high = -1;
    channelGuideFrequencySpan(2, 1, nullptr, &high);
    EXPECT_EQ(high, 2422000.0f);
}

TEST(ChannelGuidePlans, CoveredChannels)
{
    // A channel the plan does not know gives an empty list, even where a span exists: plan 8
    // channel 37 has a span but covers nothing. Plan 8 also rejects 68 and 148, which fall in the
    // gaps after 64 and 144.
    const struct {
        int plan;
        uint16_t channel;
        Channels covered;
    } cases[] = {
        {1, 1, {1}},        {1, 14, {14}},          {1, 15, {}},           {2, 13, {13}},
        {2, 14, {}},        {3, 0, {}},             {4, 1, {1, 5}},        {4, 9, {9, 13}},
        {4, 10, {}},        {5, 5, {1, 5}},         {5, 13, {9, 13}},      {5, 4, {}},
        {6, 11, {}},        {7, 0, {}},             {0, 1, {}},            {14, 36, {}},
        {8, 36, {36}},      {8, 64, {64}},          {8, 68, {}},           {8, 100, {100}},
        {8, 144, {144}},    {8, 148, {}},           {8, 149, {149}},       {8, 165, {165}},
        {8, 37, {}},        {8, 169, {}},
        {9, 38, {36, 40}},  {9, 62, {60, 64}},      {9, 70, {}},           {9, 102, {100, 104}},
        {9, 142, {140, 144}}, {9, 150, {}},         {9, 151, {149, 153}},  {9, 159, {157, 161}},
        {9, 167, {}},       {9, 39, {}},
        {10, 42, {36, 40, 44, 48}}, {10, 155, {149, 153, 157, 161}}, {10, 50, {}},
        {11, 50, stepping(36, 64, 4)}, {11, 114, stepping(100, 128, 4)}, {11, 42, {}},
        // No range check on 6 GHz plans.
        {12, 7, {1, 5, 9, 13}}, {12, 231, {225, 229, 233, 237}}, {12, 247, {241, 245, 249, 253}}, {12, 8, {}},
        {13, 15, stepping(1, 29, 4)}, {13, 239, stepping(225, 253, 4)}, {13, 31, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "plan " << c.plan << " channel " << c.channel);
        // Plan 12 channel 247 covers 241 to 253, past the last listed 6 GHz channel 233, because
        // the 6 GHz plans apply the formula without a range check.
        EXPECT_EQ(channelGuideCoveredChannels(c.plan, c.channel), c.covered);
    }
}

// Every listed channel of the 2.4 GHz 20/40, 5 GHz and 6 GHz plans covers
// 20-MHz channels whose edges are its span's.
TEST(ChannelGuidePlans, SpanMatchesCoveredChannelsForEveryListedChannel)
{
    const struct {
        int plan;
        // band is the first argument passed to WifiChannels::centreFrequency, matched with each
        // plan's channels: 0 for the 2.4 GHz plans, 1 for 5 GHz, 2 for 6 GHz.
        int band;
    } plans[] = {{2, 0}, {3, 0}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 2}, {13, 2}};
    for (const auto& p : plans) {
        for (uint16_t channel : channelGuideChannels(p.plan)) {
            SCOPED_TRACE(::testing::Message() << "plan " << p.plan << " channel " << channel);
            const Channels covered = channelGuideCoveredChannels(p.plan, channel);
            // An empty list would make front() and back() undefined, so the case stops here.
            ASSERT_FALSE(covered.empty());
            float low = 0, high = 0;
            channelGuideFrequencySpan(p.plan, channel, &low, &high);
            // The span edges, in kHz, are 10 MHz outside the first and last covered centres.
            // Traced: plan 10 channel 42 covers 36 to 48, giving (5180 − 10) × 1000 = 5170000 and
            // (5240 + 10) × 1000 = 5250000.
            EXPECT_FLOAT_EQ(low, (WifiChannels::centreFrequency(p.band, covered.front()) - 10) * 1000);
            EXPECT_FLOAT_EQ(high, (WifiChannels::centreFrequency(p.band, covered.back()) + 10) * 1000);
        }
    }
    // The 40-MHz plans, capped at 2482 MHz.
    for (int plan : {4, 5})
        for (uint16_t channel : channelGuideChannels(plan)) {
            // Each 40-MHz channel covers exactly two 20-MHz channels; for plan 4 channel 9 these
            // are 9 and 13. The high edge is the lesser of 2482 MHz and the last centre plus 10.
            SCOPED_TRACE(::testing::Message() << "plan " << plan << " channel " << channel);
            const Channels covered = channelGuideCoveredChannels(plan, channel);
            ASSERT_EQ(covered.size(), 2u);
            float low = 0, high = 0;
            channelGuideFrequencySpan(plan, channel, &low, &high);
            EXPECT_FLOAT_EQ(low, (WifiChannels::centreFrequency(0, covered.front()) - 10) * 1000);
            EXPECT_FLOAT_EQ(high, 1000 * std::min(2482.0f, WifiChannels::centreFrequency(0, covered.back()) + 10));
        }
}

TEST(ChannelGuidePlans, SpanInChannels)
{
    // The index is the plan: 5 for plans 1 to 3, 9 for plans 4 and 5, and 1 for every other plan,
    // including 14 and -1.
    const int expected[] = {1, 5, 5, 5, 9, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int plan = 0; plan <= 14; ++plan) {
        SCOPED_TRACE(plan);
        EXPECT_EQ(channelGuideSpanInChannels(plan), expected[plan]);
    }
    EXPECT_EQ(channelGuideSpanInChannels(-1), 1);
}

} // namespace
