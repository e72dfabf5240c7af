// The power trace without a display: the spline fit, the vertex lists built
// from captures and rolling samples, fading and dropping over stepped
// frames, the stretch of the preview and of the reference, the cursor
// readouts, and what the layer queues and rebuilds frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AppState.h"
#include "CubicSpline.h"
#include "PowerLayer.h"
#include "PowerTracePass.h"
#include "PowerVertexBuilder.h"
#include "support/HeadlessLayerFixture.h"

using namespace cocos2d;

namespace {

// A quiet NaN, fed where a persistence, a cursor position or a range limit is expected, to check
// that each function falls back instead of passing NaN on.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Gives each level its index as x, so every spline interval is one unit wide and a segment's
// parameter w runs from 0 at its left point to 1 at its right.
std::vector<SplinePoint> indexed(const std::vector<float>& levels)
{
    std::vector<SplinePoint> points;
    for (std::size_t i = 0; i < levels.size(); ++i)
        points.push_back({static_cast<float>(i), levels[i]});
    return points;
}

// Second derivative of a segment with respect to w.
float curvature(const CubicSegment& s, float w)
{
    // Differentiating a + b·w + c·w² + d·w³ twice gives 2c + 6d·w; a natural spline makes this
    // zero at the first and last points.
    return 2.0f * s.c + 6.0f * s.d * w;
}

} // namespace

TEST(CubicSplineTest, FitsThroughThePointsWithNaturalEnds)
{
    struct Case {
        std::string name;
        std::vector<float> levels;
    };
    const Case cases[] = {
        {"two points", {-30.0f, -10.0f}},
        {"equal levels", {-20.0f, -20.0f, -20.0f, -20.0f}},
        {"a wave", {-40.0f, -25.0f, -31.0f, -12.0f, -18.0f, -35.0f}},
        {"a step between flat stretches", {0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CubicSegment> fit = fitCubicSpline(indexed(c.levels));
        // n points give n − 1 segments, one for each interval between neighbours.
        ASSERT_EQ(fit.size(), c.levels.size() - 1);
        for (std::size_t j = 0; j < fit.size(); ++j) {
            // Each segment must start exactly on its own level and end, to within rounding, on the
            // next one, so the curve passes through every sample.
            EXPECT_FLOAT_EQ(fit[j].at(0.0f), c.levels[j]) << j;
            EXPECT_NEAR(fit[j].end(), c.levels[j + 1], 1e-4f) << j;
        }
        // The end tolerance is looser because rounding builds up along the segments before the
        // last one.
        EXPECT_NEAR(curvature(fit.front(), 0.0f), 0.0f, 1e-4f);
        EXPECT_NEAR(curvature(fit.back(), 1.0f), 0.0f, 1e-3f);
    }
    // Two points: the straight line between them.
    const std::vector<CubicSegment> line = fitCubicSpline(indexed({-30.0f, -10.0f}));
    // Over a unit interval from −30 to −10, the slope is −10 − (−30) = 20, with no curvature left
    // over.
    EXPECT_FLOAT_EQ(line[0].b, 20.0f);
    EXPECT_EQ(line[0].c, 0.0f);
    EXPECT_EQ(line[0].d, 0.0f);
    // Equal levels: flat everywhere.
    for (const CubicSegment& s : fitCubicSpline(indexed({-20.0f, -20.0f, -20.0f, -20.0f}))) {
        EXPECT_EQ(s.b, 0.0f);
        EXPECT_EQ(s.c, 0.0f);
        EXPECT_EQ(s.d, 0.0f);
    }
    // Fewer than two points: nothing to fit.
    EXPECT_TRUE(fitCubicSpline(indexed({-3.0f})).empty());
}

TEST(CubicSplineTest, RingsNextToAStepWithoutLimit)
{
    // The flat stretch after a step bulges above it: the fit itself does not
    // limit overshoot.
    const std::vector<CubicSegment> fit = fitCubicSpline(indexed({0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10.0f}));
    // Segment 3 joins the two 10s after the step and segment 1 joins two 0s before it; their
    // midpoints bulge above 10 and dip below 0, so the ringing shows on both sides.
    EXPECT_GT(fit[3].at(0.5f), 10.01f);
    EXPECT_LT(fit[1].at(0.5f), -0.01f);
}

TEST(PowerVertexBuilderTest, CaptureVertexCounts)
{
    struct Case {
        std::size_t samples;
        std::size_t vertices;
    };
    // Up to 400 samples, the counts are four vertices for each interval plus one for the last
    // point: 2 → 5, 3 → 9 and 400 → 4·399 + 1 = 1597. From 401 samples on, there is one vertex for
    // each sample.
    const Case cases[] = {{0, 0}, {1, 0}, {2, 5}, {3, 9}, {400, 1597}, {401, 401}, {2000, 2000}};
    for (const Case& c : cases) {
        std::vector<float> samples(c.samples);
        for (std::size_t i = 0; i < c.samples; ++i)
            samples[i] = -30.0f + 10.0f * std::sin(static_cast<float>(i) * 0.1f);
        std::vector<float> vertices;
        PowerVertexBuilder::buildCapture(samples, 400.0f, vertices);
        // The vertices are stored as interleaved x, y floats, so the list is twice the vertex
        // count.
        ASSERT_EQ(vertices.size(), 2 * c.vertices) << c.samples;
        if (c.vertices == 0)
            continue;
        EXPECT_EQ(vertices.front(), 0.0f);
        EXPECT_NEAR(vertices[vertices.size() - 2], 400.0f, 1e-3f) << "the capture spans the width";
        EXPECT_NEAR(vertices.back(), samples.back(), 1e-3f);
        if (c.samples > PowerVertexBuilder::kMaxSmoothedSamples) // straight: the samples themselves
            for (std::size_t i = 0; i < c.samples; i += 97) {
                // Unsmoothed samples sit evenly spaced: sample i lands at i·400/(n − 1) and keeps
                // its level exactly.
                EXPECT_NEAR(vertices[2 * i], static_cast<float>(i) * 400.0f / (c.samples - 1), 1e-3f);
                EXPECT_EQ(vertices[2 * i + 1], samples[i]);
            }
    }
}

TEST(PowerVertexBuilderTest, OvershootingIntervalsAreStraightenedFlatOnesKept)
{
    // A step, then a small rise to a flat top: the spline overshoots the
    // rise by far more than 10 % of it, and rings on the flat top.
    const std::vector<float> samples = {0.0f, 0.0f, 0.0f, 10.0f, 10.01f, 10.01f, 10.01f};
    const std::vector<CubicSegment> raw = fitCubicSpline(indexed(samples));
    std::vector<float> vertices;
    PowerVertexBuilder::buildCapture(samples, 60.0f, vertices); // 10 points an interval
    // Vertex k of an interval has index 4·interval + k, and its y value is at odd offset 2·index +
    // 1.
    auto y = [&](std::size_t interval, int k) { return vertices[2 * (4 * interval + k) + 1]; };

    // Interval 3 (10 → 10.01) overshot and is now the straight line.
    EXPECT_GT(raw[3].at(0.5f), 10.01f + 0.001f) << "the fit itself overshoots here";
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(y(3, k), 10.0f + 0.01f * k / 4.0f, 1e-5f) << k;
    // Interval 2 (the step itself) stays within its ends and keeps its cubic.
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(y(2, k), raw[2].at(k / 4.0f)) << k;
    // A straightened step would put its quarter point at 0 + 10/4 = 2.5, so a different value
    // shows the cubic was kept.
    EXPECT_NE(y(2, 1), 2.5f);
    // The flat intervals keep their cubics, ringing included.
    for (std::size_t interval : {0u, 1u, 4u, 5u})
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(y(interval, k), raw[interval].at(k / 4.0f)) << interval << " " << k;
    // A value other than 10.01 here shows that the ringing on the flat top survives.
    EXPECT_NE(y(4, 2), 10.01f);
    // x runs evenly, four vertices an interval.
    for (std::size_t i = 0; i < vertices.size() / 2; ++i)
        EXPECT_NEAR(vertices[2 * i], 2.5f * i, 1e-4f);
}

TEST(PowerVertexBuilderTest, RollingTraceEndsAtTheRightEdge)
{
    struct Case {
        std::size_t samples;
        int rollPoints;
        std::size_t vertices;
    };
    // The vertex count is min(samples, roll points) when both are at least 2; for example, 600
    // samples at 240 points keep only the last 240.
    const Case cases[] = {{0, 240, 0}, {1, 240, 0}, {2, 240, 2}, {100, 240, 100}, {240, 240, 240}, {600, 240, 240},
                          // Fewer than two points across the pane: nothing to spread.
                          {100, 1, 0}, {100, 0, 0}, {100, -5, 0}};
    for (const Case& c : cases) {
        std::vector<float> samples(c.samples);
        for (std::size_t i = 0; i < c.samples; ++i)
            samples[i] = static_cast<float>(i);
        std::vector<float> vertices;
        PowerVertexBuilder::buildRoll(samples.data(), samples.size(), c.rollPoints, 400.0f, vertices);
        ASSERT_EQ(vertices.size(), 2 * c.vertices) << c.samples << " / " << c.rollPoints;
        if (c.vertices == 0)
            continue;
        // The newest samples, oldest first.
        EXPECT_EQ(vertices[1], static_cast<float>(c.samples - c.vertices));
        EXPECT_EQ(vertices.back(), static_cast<float>(c.samples - 1));
    }
}

TEST(PowerVertexBuilderTest, ProcessesOnlyWhatArrivedOnce)
{
    PowerTrace trace;
    trace.history = {{-10.0f, -20.0f}, {-30.0f}};
    // Without the needsProcessing flag, process does nothing and returns false, even though some
    // captures have not yet been processed.
    EXPECT_FALSE(PowerVertexBuilder::process(trace, false, 240, 400.0f)) << "nothing was appended";
    trace.needsProcessing = true;
    EXPECT_TRUE(PowerVertexBuilder::process(trace, false, 240, 400.0f));
    EXPECT_FALSE(trace.needsProcessing);
    ASSERT_EQ(trace.processedHistory.size(), 2u);
    // Two samples give 5 vertices, so 10 floats; each capture also gets an opacity of 1.
    EXPECT_EQ(trace.processedHistory[0].size(), 10u);
    EXPECT_TRUE(trace.processedHistory[1].empty()) << "one sample is no trace";
    EXPECT_EQ(trace.alpha, (std::vector<float>{1.0f, 1.0f}));

    // A new capture: only it is processed; the older lists stay as they are.
    trace.processedHistory[0][1] = 99.0f;
    trace.alpha[0] = 0.5f;
    trace.history.push_back({-1.0f, -2.0f, -3.0f});
    trace.needsProcessing = true;
    PowerVertexBuilder::process(trace, false, 240, 400.0f);
    ASSERT_EQ(trace.processedHistory.size(), 3u);
    EXPECT_EQ(trace.processedHistory[0][1], 99.0f);
    // Three samples give 4·2 + 1 = 9 vertices, so 18 floats.
    EXPECT_EQ(trace.processedHistory[2].size(), 18u);
    EXPECT_EQ(trace.alpha, (std::vector<float>{0.5f, 1.0f, 1.0f}));

    // Roll mode rebuilds the rolling list and leaves the captures.
    trace.rollingHistory = {-5.0f, -6.0f, -7.0f};
    trace.needsProcessing = true;
    PowerVertexBuilder::process(trace, true, 240, 400.0f);
    // Three rolling samples fit within 240 points, giving 3 vertices and 6 floats.
    EXPECT_EQ(trace.processedRollingHistory.size(), 6u);
    EXPECT_EQ(trace.processedHistory.size(), 3u);
}

TEST(PowerTracePassTest, CapturesFadeAndExpiredOnesAreDroppedWithAllOlder)
{
    PowerTrace trace;
    const std::vector<float> drawn = {0, -10, 400, -10}; // two vertices
    trace.processedHistory = {drawn, drawn, {}, drawn};
    trace.history.resize(4, {-10.0f, -10.0f});
    // One capture alone never fades.
    PowerTrace single;
    single.processedHistory = {drawn};
    // Each fade call returns how many captures it dropped.
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_EQ(PowerTracePass::fade(single, 0.5f), 0u);
    EXPECT_EQ(single.alpha, (std::vector<float>{1.0f}));

    // A step of 0.4 a frame: the older captures reach 0.2, then -0.2.
    EXPECT_EQ(PowerTracePass::fade(trace, 0.4f), 0u);
    EXPECT_EQ(trace.alpha.size(), 4u) << "opacities matched to the processed captures";
    EXPECT_FLOAT_EQ(trace.alpha[0], 0.6f);
    EXPECT_FLOAT_EQ(trace.alpha[1], 0.6f);
    EXPECT_EQ(trace.alpha[2], 1.0f) << "a capture with no vertices keeps its opacity";
    EXPECT_EQ(trace.alpha[3], 1.0f) << "the newest stays opaque";
    PowerTracePass::fade(trace, 0.4f);
    // After two passes, both older captures are at 0.2. Raising the oldest to 0.9 means the third
    // pass leaves it at 0.5 and the second capture at −0.2.
    trace.alpha[0] = 0.9f; // the oldest still shows when the second expires
    PowerTracePass::fade(trace, 0.4f);
    EXPECT_LT(trace.alpha[1], 0.0f);
    EXPECT_EQ(trace.processedHistory.size(), 4u) << "faded out, but only dropped on the next pass";
    // The next pass finds the second capture expired and drops it with the
    // older one; the vertex-less capture is the oldest left.
    EXPECT_EQ(PowerTracePass::fade(trace, 0.4f), 2u);
    EXPECT_EQ(trace.processedHistory.size(), 2u);
    EXPECT_EQ(trace.history.size(), 2u);
    EXPECT_EQ(trace.alpha.size(), 2u);
    EXPECT_EQ(trace.droppedCaptures, 2u);
}

TEST(PowerTracePassTest, FadeTimeIsThePersistenceButNeverBelowOnePeriod)
{
    EXPECT_FLOAT_EQ(PowerTracePass::fadeTime(2.0f, 1, 0.1f), 2.0f);
    // The floor is the second argument times the period plus 0.00001: with 6 and 0.1, that is 0.6
    // + 0.00001, which beats a persistence of 0.1. At 2 s and one period, the persistence itself
    // wins.
    EXPECT_FLOAT_EQ(PowerTracePass::fadeTime(0.1f, 6, 0.1f), 0.6f + 0.00001f);
    // A NaN persistence yields the floor.
    EXPECT_FLOAT_EQ(PowerTracePass::fadeTime(kNaN, 1, 0.1f), 0.1f + 0.00001f);
    EXPECT_GT(PowerTracePass::fadeTime(0.0f, 0, 0.0f), 0.0f);
}

TEST(PowerTracePassTest, StretchOfThePreviewAndOfTheReference)
{
    // Index 3 holds a zero scale, for the cases that must not divide by it.
    const std::vector<float> scales = {0.001f, 0.01f, 0.02f, 0.0f};
    struct Case {
        std::string name;
        bool reference;
        int32_t referenceIndex;
        PowerTracePass::Preview preview;
        float current;
        float t;
        float s;
    };
    const float W = 400.0f;
    // The stretch t is the old scale over the new one, so 10 ms shown at 20 ms gives 0.5. For a
    // drag, 0.01 s at 10 ms a division is one division, a tenth of the 400 points, so s = 40.
    // Every out-of-range index or zero scale falls back to t = 1, s = 0.
    const Case cases[] = {
        {"no preview", false, -1, {false, 0, 1, 0, 2}, 0.01f, 1.0f, 0.0f},
        {"zoom out from 10 to 20 ms", false, -1, {true, 0, 1, 0, 2}, 0.01f, 0.5f, 0.0f},
        {"a position drag of one division right", false, -1, {true, 0.01f, 1, 0.0f, 1}, 0.01f, 1.0f, 40.0f},
        {"start index negative", false, -1, {true, 0, -1, 0, 2}, 0.01f, 1.0f, 0.0f},
        {"index past the end of the list", false, -1, {true, 0, 1, 0, 4}, 0.01f, 1.0f, 0.0f},
        {"start index past the end", false, -1, {true, 0.01f, 7, 0, 1}, 0.01f, 1.0f, 0.0f},
        {"a time scale of 0", false, -1, {true, 0.01f, 1, 0, 3}, 0.01f, 1.0f, 0.0f},
        {"reference of 10 ms at 20 ms", true, 1, {false, 0, -1, 0, -1}, 0.02f, 0.5f, 0.0f},
        {"reference of 10 ms in a preview at 1 ms", true, 1, {true, 0.01f, 2, 0.0f, 0}, 0.02f, 10.0f, 40.0f},
        {"reference without a recorded scale", true, -1, {false, 0, -1, 0, -1}, 0.02f, 1.0f, 0.0f},
        {"reference index past the list (another accessory's)", true, 9, {false, 0, -1, 0, -1}, 0.02f, 1.0f, 0.0f},
        {"reference recorded at a zero scale", true, 3, {false, 0, -1, 0, -1}, 0.02f, 1.0f, 0.0f},
        {"reference with a current scale of 0", true, 1, {false, 0, -1, 0, -1}, 0.0f, 1.0f, 0.0f},
        {"reference, preview index past the list", true, 1, {true, 0, 1, 0, 8}, 0.02f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const PowerTracePass::Stretch got =
            c.reference ? PowerTracePass::referenceStretch(scales, c.referenceIndex, c.preview, c.current, W)
                        : PowerTracePass::liveStretch(scales, c.preview, W);
        EXPECT_FLOAT_EQ(got.t, c.t) << c.name;
        EXPECT_NEAR(got.s, c.s, 1e-3f) << c.name;
    }
    EXPECT_FLOAT_EQ(PowerTracePass::liveStretch({}, {true, 0, 0, 0, 0}, W).t, 1.0f) << "no scales at all";
}

TEST(PowerTracePassTest, CursorReadoutsFollowTheTraceAsDrawn)
{
    // Levels 0, -10, -20, -30, -40 across 400 points: 100 points a step.
    const std::vector<float> levels = {0.0f, -10.0f, -20.0f, -30.0f, -40.0f};
    struct Case {
        std::string name;
        PowerTracePass::Stretch stretch;
        float firstX;
        float cursors[2];
        int bins[2];
        float levels[2];
    };
    // Cursors are fractions of the pane. The trace x read is (screen − 200)/t + 200 − s; in the
    // stretched-and-shifted case, 0.5 → 200 → 0 + 200 − 50 = 150, halfway between bins 1 and 2, so
    // the level is −15. The bin is the sample at or before x, and the level is interpolated toward
    // the next. Out-of-range and NaN cursors read the nearest end.
    const Case cases[] = {
        {"plain", {1, 0}, 0, {0.25f, 0.375f}, {1, 1}, {-10.0f, -15.0f}},
        {"ends clamp", {1, 0}, 0, {-0.5f, 1.5f}, {0, 4}, {0.0f, -40.0f}},
        {"stretched by 2 about the centre", {2, 0}, 0, {0.5f, 0.75f}, {2, 2}, {-20.0f, -25.0f}},
        {"compressed to half", {0.5f, 0}, 0, {0.25f, 0.75f}, {0, 4}, {0.0f, -40.0f}},
        {"shifted right by 100 points", {1, 100}, 0, {0.25f, 0.5f}, {0, 1}, {0.0f, -10.0f}},
        {"stretched and shifted", {2, 50}, 0, {0.5f, 0.125f}, {1, 0}, {-15.0f, -7.5f}},
        {"drawn from x = 200 (a partly filled roll)", {1, 0}, 200, {0.5f, 0.75f}, {0, 2}, {0.0f, -20.0f}},
        {"a cursor that is no number", {1, 0}, 0, {kNaN, 1.0f}, {0, 4}, {0.0f, -40.0f}},
    };
    for (const Case& c : cases) {
        const PowerTracePass::Readout r =
            PowerTracePass::readCursors(levels, c.firstX, 400.0f, c.stretch, 400.0f, c.cursors, -40.0f, 5.0f, 12.0f);
        ASSERT_EQ(r.count, 5) << c.name;
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(r.bins[k], c.bins[k]) << c.name << " " << k;
            EXPECT_NEAR(r.levels[k], c.levels[k], 1e-4f) << c.name << " " << k;
            EXPECT_NEAR(r.heights[k], (c.levels[k] + 40.0f) * 5.0f + 12.0f, 1e-3f) << c.name << " " << k;
        }
    }
    const float cursors[2] = {0.5f, 0.5f};
    // A single level, or a trace starting at the right edge, leaves nothing to read, so the count
    // is 0.
    EXPECT_EQ(PowerTracePass::readCursors({-3.0f}, 0, 400, {1, 0}, 400, cursors, -40, 5, 0).count, 0);
    EXPECT_EQ(PowerTracePass::readCursors(levels, 400, 400, {1, 0}, 400, cursors, -40, 5, 0).count, 0);
}

TEST(PowerTracePassTest, VerticalScaleNeverDividesByZero)
{
    // The scale is height over span: 200 / (0 − (−40)) = 5 points a dB. A zero span, a NaN limit
    // or a zero height gives 0.
    EXPECT_FLOAT_EQ(PowerTracePass::verticalScale(200.0f, -40.0f, 0.0f), 5.0f);
    EXPECT_EQ(PowerTracePass::verticalScale(200.0f, -20.0f, -20.0f), 0.0f);
    EXPECT_EQ(PowerTracePass::verticalScale(200.0f, kNaN, 0.0f), 0.0f);
    EXPECT_EQ(PowerTracePass::verticalScale(0.0f, -40.0f, 0.0f), 0.0f);
}
