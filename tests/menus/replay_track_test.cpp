// The replay bar's time axis without a display: window lengths, the window
// a recording is shown in, positions and times, the drag rules and what a
// release commits, also for stamps that come from a damaged capture file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ReplayTrack.h"

namespace {

constexpr int64_t kMinute = 60'000;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kEnd = 1'700'000'000'000;
constexpr float kLeft = 10.0f;
constexpr float kLength = 900.0f;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(ReplayTrackTest, WindowLengthIsTheFirstTableWindowLongerThanTheWholeSeconds)
{
    const struct {
        int64_t duration, window;
    } cases[] = {
        {0, 60'000},           {59'999, 60'000},         {60'000, 120'000},  {119'999, 120'000},
        {2'400'000, 2'700'000}, {10'799'999, 10'800'000}, {10'800'000, -1},  {kMax, -1},
        {-1, -1},              {kMin, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplayTrack::windowLength(c.duration), c.window) << c.duration;
}

TEST(ReplayTrackTest, RecordingsAreShownInATableWindowASixHourOneOrWhole)
{
    // 40 minutes in 45: the recorded part starts a ninth of the way along.
    const ReplayTrack forty(kLeft, kLength, kEnd - 40 * kMinute, kEnd);
    EXPECT_DOUBLE_EQ(forty.windowStart(), double(kEnd - 45 * kMinute));
    EXPECT_NEAR(forty.x(kEnd - 40 * kMinute), kLeft + kLength / 9.0, 1e-3);
    EXPECT_DOUBLE_EQ(forty.x(kEnd), kLeft + kLength);
    EXPECT_EQ(forty.windowSpan(), 45 * kMinute);

    const ReplayTrack four(kLeft, kLength, kEnd - 4 * kHour, kEnd);
    EXPECT_DOUBLE_EQ(four.windowStart(), double(kEnd - 6 * kHour));
    EXPECT_NEAR(four.x(kEnd - 4 * kHour), kLeft + kLength / 3.0, 1e-3);

    const ReplayTrack eight(kLeft, kLength, kEnd - 8 * kHour, kEnd);
    EXPECT_DOUBLE_EQ(eight.windowStart(), double(kEnd - 8 * kHour));
    EXPECT_DOUBLE_EQ(eight.x(kEnd - 8 * kHour), kLeft);

    // Times from positions are truncated to whole milliseconds and map back.
    EXPECT_EQ(forty.t(kLeft + kLength / 2), kEnd - 45 * kMinute / 2);
    EXPECT_EQ(eight.t(eight.x(kEnd - 3 * kHour)), kEnd - 3 * kHour);
    EXPECT_EQ(forty.duration(kLength / 3), 15 * kMinute);
}

TEST(ReplayTrackTest, StampsFromAnyFileNeitherOverflowNorDivideByZero)
{
    const struct {
        int64_t start, end;
    } cases[] = {{0, kMax}, {kMax, 0}, {0, 0}, {kMax, kMax}, {kMin, kMax}, {kMax, kMin}, {kEnd, kEnd - kHour}};
    for (const auto& c : cases) {
        const ReplayTrack track(kLeft, kLength, c.start, c.end);
        for (int64_t t : {c.start, c.end, int64_t(0), kMax, kMin}) {
            const double x = track.x(t);
            EXPECT_TRUE(std::isfinite(x)) << c.start << ".." << c.end << " at " << t;
        }
        // Positions map to times in order, saturating at the int64 ends.
        int64_t previous = kMin;
        for (float x : {-1e9f, kLeft, kLeft + kLength / 2, kLeft + kLength, 1e9f}) {
            const int64_t t = track.t(x);
            EXPECT_GE(t, previous) << c.start << ".." << c.end << " at " << x;
            previous = t;
        }
        EXPECT_GE(track.windowSpan(), 0);
        // The recorded part never starts outside the track.
        const float xs = track.clamp(static_cast<float>(track.x(c.start)));
        EXPECT_GE(xs, kLeft);
        EXPECT_LE(xs, kLeft + kLength);
    }
    // The whole int64 range shown whole: its end maps to the track's end.
    const ReplayTrack whole(kLeft, kLength, 0, kMax);
    EXPECT_EQ(whole.t(kLeft + kLength), kMax);
    EXPECT_DOUBLE_EQ(whole.x(kMax), kLeft + kLength);
    // Start after end: the window of the end, the start right of the track.
    const ReplayTrack backwards(kLeft, kLength, kEnd, kEnd - kHour);
    EXPECT_DOUBLE_EQ(backwards.windowStart(), double(kEnd - kHour - 6 * kHour));
    EXPECT_GT(backwards.x(kEnd), kLeft + kLength);
}

TEST(ReplayTrackTest, ATrackWithoutLengthMapsNothing)
{
    for (float length : {0.0f, -25.0f}) {
        const ReplayTrack track(kLeft, length, kEnd - kHour, kEnd);
        EXPECT_FALSE(track.usable());
        EXPECT_DOUBLE_EQ(track.x(kEnd), kLeft);
        EXPECT_EQ(track.duration(100), 0);
    }
}

class ReplayDragTest : public ::testing::Test {
protected:
    ReplayTrack track{kLeft, 400.0f, kEnd - 40 * kMinute, kEnd}; // x 10..410
    ReplayTrack::Markers m;
};

TEST_F(ReplayDragTest, TheFromAndToMarkersPushEachOtherAndStayOnTheTrack)
{
    m = {100, 200, 150};
    track.drag(ReplayTrack::FromMarker, m, 120, 80, 0);
    EXPECT_FLOAT_EQ(m.from, 180);
    EXPECT_FLOAT_EQ(m.to, 180) << "pushed";
    EXPECT_FLOAT_EQ(m.at, 200) << "the at marker never moves with them";
    track.drag(ReplayTrack::ToMarker, m, 120, -100, 0);
    EXPECT_FLOAT_EQ(m.to, 80);
    EXPECT_FLOAT_EQ(m.from, 80) << "pushed back";
    track.drag(ReplayTrack::FromMarker, m, 300, 1000, 0);
    EXPECT_FLOAT_EQ(m.from, 410) << "clamped to the track";

    // A touch off the track moves nothing.
    m = {100, 200, 150};
    for (ReplayTrack::DragMode mode : {ReplayTrack::FromMarker, ReplayTrack::AtMarker, ReplayTrack::ToMarker}) {
        track.drag(mode, m, 5, 30, 0);
        track.drag(mode, m, 411, 30, 0);
    }
    EXPECT_FLOAT_EQ(m.from, 100);
    EXPECT_FLOAT_EQ(m.at, 200);
    EXPECT_FLOAT_EQ(m.to, 150);
    track.drag(ReplayTrack::AtMarker, m, 200, -500, 0);
    EXPECT_FLOAT_EQ(m.at, 10);
}

TEST_F(ReplayDragTest, TheRangeNarrowsAgainstAnEndAndThePinnedEndWaitsForItsWidth)
{
    m = {300, 0, 380};
    const float width = 80;
    track.drag(ReplayTrack::Range, m, 0, 50, width);
    EXPECT_FLOAT_EQ(m.from, 350);
    EXPECT_FLOAT_EQ(m.to, 410) << "narrowed against the right end";
    track.drag(ReplayTrack::Range, m, 0, -10, width);
    EXPECT_FLOAT_EQ(m.from, 340);
    EXPECT_FLOAT_EQ(m.to, 410) << "waits while from + the width at the touch is past the end";
    track.drag(ReplayTrack::Range, m, 0, -10, width);
    EXPECT_FLOAT_EQ(m.from, 330);
    EXPECT_FLOAT_EQ(m.to, 400) << "moves again once from + the width reaches the end";

    // The same at the left end.
    m = {40, 0, 120};
    track.drag(ReplayTrack::Range, m, 0, -60, width);
    EXPECT_FLOAT_EQ(m.from, 10);
    EXPECT_FLOAT_EQ(m.to, 60);
    track.drag(ReplayTrack::Range, m, 0, 20, width);
    EXPECT_FLOAT_EQ(m.from, 10) << "pinned until the range is as wide as at the touch";
    EXPECT_FLOAT_EQ(m.to, 80);
    track.drag(ReplayTrack::Range, m, 0, 20, width);
    EXPECT_FLOAT_EQ(m.from, 30);
    EXPECT_FLOAT_EQ(m.to, 100);
}

TEST_F(ReplayDragTest, AReleaseCommitsAllThreeTimesWithinTheRecordingAndPinsNearTheEnds)
{
    const int64_t start = kEnd - 40 * kMinute;
    // 1 % of 400 points is 4: within it the ends pin.
    m = {13.9f, 210, 406.1f};
    ReplayTrack::Commit c = track.commit(ReplayTrack::FromMarker, m, start, kEnd);
    EXPECT_EQ(c.from, start) << "the window began before the recording";
    EXPECT_EQ(c.at, track.t(210));
    EXPECT_EQ(c.to, track.t(406.1f));
    EXPECT_TRUE(c.setsRangePins);
    EXPECT_TRUE(c.fromPinned);
    EXPECT_TRUE(c.toPinned);
    EXPECT_FALSE(c.setsAtPin);

    m = {14.1f, 406.1f, 405.9f};
    c = track.commit(ReplayTrack::Range, m, start, kEnd);
    EXPECT_FALSE(c.fromPinned);
    EXPECT_FALSE(c.toPinned);
    c = track.commit(ReplayTrack::AtMarker, m, start, kEnd);
    EXPECT_FALSE(c.setsRangePins);
    EXPECT_TRUE(c.setsAtPin);
    EXPECT_TRUE(c.atPinned);
    EXPECT_EQ(c.from, std::max(track.t(14.1f), start));

    // The to time never passes the newest recorded time of the release.
    m = {100, 200, 410};
    c = track.commit(ReplayTrack::ToMarker, m, start, kEnd - kMinute);
    EXPECT_EQ(c.to, kEnd - kMinute);

    c = track.commit(ReplayTrack::None, m, start, kEnd);
    EXPECT_FALSE(c.setsRangePins || c.setsAtPin);
}

} // namespace
