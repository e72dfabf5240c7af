// The waterfall duration table and the scale labels' values and heights.
#include <gtest/gtest.h>

#include <string>

#include "HardwareInfo.h"
#include "OverlayLayer.h"
#include "WaterfallTimeScale.h"

// Each case pairs a waterfall duration in seconds with the number of scale divisions. A duration
// between table entries takes the lower entry's count: 119 s gives 6, like 60 s, while 120 s gives
// 4. Everything from 10800 s up gives 6.
TEST(WaterfallTimeScale, DurationTableWithTheLowerEntryRule)
{
    struct Case {
        int64_t seconds;
        int divisions;
    };
    for (const Case& c : {Case{0, 6}, Case{59, 6}, Case{60, 6}, Case{119, 6}, Case{120, 4}, Case{180, 6}, Case{240, 6},
                          Case{300, 5}, Case{600, 5}, Case{900, 5}, Case{1800, 6}, Case{2700, 6}, Case{3600, 6},
                          Case{7199, 6}, Case{7200, 8}, Case{10799, 8}, Case{10800, 6}, Case{99999, 6}})
        EXPECT_EQ(WaterfallTimeScale::divisions(c.seconds), c.divisions) << c.seconds;
}

// Both steps walk the same duration table. The step from 90 s, which lies between the 60 and 120
// entries, lands on those neighbours. Inputs below the first entry or above the last are pulled
// onto that end entry both ways.
TEST(WaterfallTimeScale, DurationSteps)
{
    struct Case {
        unsigned seconds, shorter, longer;
    };
    // The ends stay; a duration off the table goes to its neighbours.
    for (const Case& c : {Case{60, 60, 120}, Case{10800, 7200, 10800}, Case{90, 60, 120}, Case{300, 180, 600},
                          Case{0, 60, 60}, Case{20000, 10800, 10800}})
    {
        EXPECT_EQ(WaterfallTimeScale::shorterDuration(c.seconds), c.shorter) << c.seconds;
        EXPECT_EQ(WaterfallTimeScale::longerDuration(c.seconds), c.longer) << c.seconds;
    }
}

TEST(OverlayScales, TimeMarks)
{
    // A span of 300000 over 500 points gives six marks 60 apart, running from 300 at y 0 down to
    // 0. Each mark sits 500 × 60 / 300 = 100 points below the one before.
    const auto marks = OverlayLayer::timeMarks(300000, 500);
    ASSERT_EQ(marks.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(marks[i].value, 300 - 60 * i);
        EXPECT_FLOAT_EQ(marks[i].y, 100 * i);
    }
    // A span of 240000 has 6 divisions, like 240 s in the duration table. That gives seven marks
    // 40 apart: 240, 200, and so on.
    const auto forty = OverlayLayer::timeMarks(240000, 600);
    ASSERT_EQ(forty.size(), 7u);
    EXPECT_FLOAT_EQ(forty[1].value, 200);
    // A span of 1000 or of zero yields no marks rather than a division by zero.
    EXPECT_TRUE(OverlayLayer::timeMarks(1000, 500).empty());
    EXPECT_TRUE(OverlayLayer::timeMarks(0, 500).empty());
}

TEST(OverlayScales, AmplitudeMarks)
{
    // The range −100 to −20 over 400 points with a step of 10 gives nine marks. Each is 400 × 10 /
    // 80 = 50 points from the last, with −100 at y 0.
    const auto marks = OverlayLayer::amplitudeMarks(-100, -20, 400, 10);
    ASSERT_EQ(marks.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(marks[i].value, -100 + 10 * i);
        EXPECT_FLOAT_EQ(marks[i].y, 50 * i);
    }
    // Marks land only on multiples of the step inside the range: −90, −70, −50, −30. The first
    // lies 5 of the 80 units above −95, so it sits at 400 × 5 / 80 = 25 points.
    const auto twenty = OverlayLayer::amplitudeMarks(-95, -15, 400, 20);
    ASSERT_EQ(twenty.size(), 4u);
    EXPECT_FLOAT_EQ(twenty[0].value, -90);
    EXPECT_FLOAT_EQ(twenty[0].y, 25);
    EXPECT_TRUE(OverlayLayer::amplitudeMarks(-50, -49.85f, 400, 10).empty());
    EXPECT_TRUE(OverlayLayer::amplitudeMarks(-50, -50, 400, 10).empty());
    EXPECT_TRUE(OverlayLayer::amplitudeMarks(-95, -91, 400, 10).empty()); // no multiple of 10 inside
}

TEST(OverlayScales, BandEdgeTexts)
{
    std::string low, high;
    // The texts depend on both the band and the second argument: Sub1GHz with 7 and with 9 gives
    // different low edges. An unknown band returns false.
    ASSERT_TRUE(OverlayLayer::bandEdgeTexts(HardwareInfo::Band5GHz, 0, low, high));
    EXPECT_EQ(low, "5.145 GHz");
    EXPECT_EQ(high, "5.865 GHz");
    ASSERT_TRUE(OverlayLayer::bandEdgeTexts(HardwareInfo::Sub1GHz, 7, low, high));
    EXPECT_EQ(low, "387 MHz");
    ASSERT_TRUE(OverlayLayer::bandEdgeTexts(HardwareInfo::Sub1GHz, 9, low, high));
    EXPECT_EQ(low, "902 MHz");
    EXPECT_EQ(high, "928 MHz");
    EXPECT_FALSE(OverlayLayer::bandEdgeTexts(-1, 0, low, high));
}
