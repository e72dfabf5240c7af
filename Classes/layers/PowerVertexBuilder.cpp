/*
 * Turns power samples into flat (x, y) vertex lists for the power trace: buildCapture for one
 * triggered capture, buildRoll for the rolling history, and process to pick between them. A
 * capture of up to kMaxSmoothedSamples samples is fitted with a cubic spline over sample indices
 * and sampled kSamplesPerInterval times per interval. A non-flat interval that overshoots is
 * replaced by a straight segment. process runs only while trace.needsProcessing is set and then
 * clears it; in capture mode it extends processedHistory and alpha together, one entry per new
 * capture.
 */
#include "PowerVertexBuilder.h"

#include <algorithm>
#include <cmath>

#include "CubicSpline.h"
#include "PowerTrace.h"

namespace {

// Whether the cubic leaves the band between its end values by more than the
// allowance anywhere it is sampled.
bool overshoots(const CubicSegment& segment)
{
    // The band is judged against both end values, whichever is larger, so rising and falling
    // intervals are treated alike.
    const float a = segment.a;
    const float u = segment.end();
    const float span = std::fabs(a - u);
    float highest = segment.at(0.0f);
    float lowest = highest;
    // Samples run from w = 0 up to but not including w = 1; the end value enters only through
    // max(a, u) and min(a, u). For example, a = 0 and u = 10 give an allowance of 1, so any sample
    // above 11 or below −1 counts as an overshoot.
    for (int k = 1; k < PowerVertexBuilder::kSamplesPerInterval; ++k) {
        const float y = segment.at(static_cast<float>(k) / PowerVertexBuilder::kSamplesPerInterval);
        highest = std::max(highest, y);
        lowest = std::min(lowest, y);
    }
    const float allowance = PowerVertexBuilder::kOvershootAllowance * span;
    return highest - std::max(a, u) > allowance || std::min(a, u) - lowest > allowance;
}

} // namespace

void PowerVertexBuilder::buildCapture(const std::vector<float>& samples, float width, std::vector<float>& vertices)
{
    vertices.clear();
    const std::size_t m = samples.size();
    if (m < 2)
        return;
    // The x spacing between samples. With m = 5 and width 200, step is 50 and the last sample
    // lands at x = 200.
    const float step = width / static_cast<float>(m - 1);
    if (m > kMaxSmoothedSamples) {
        vertices.reserve(2 * m);
        for (std::size_t i = 0; i < m; ++i) {
            vertices.push_back(static_cast<float>(i) * step);
            vertices.push_back(samples[i]);
        }
        return;
    }

    // Points are placed at x = sample index, so a segment's parameter w in [0, 1) is the fraction
    // of its interval, and the pane position is (j − 1 + w) · step.
    std::vector<SplinePoint> points(m);
    for (std::size_t i = 0; i < m; ++i)
        points[i] = {static_cast<float>(i), samples[i]};
    std::vector<CubicSegment> segments = fitCubicSpline(points);
    // Each of the m − 1 intervals gives kSamplesPerInterval vertices, plus one closing vertex. For
    // m = 3 that is 9 (x, y) pairs, or 18 floats.
    vertices.reserve(2 * (kSamplesPerInterval * (m - 1) + 1));
    for (std::size_t j = 1; j < m; ++j) {
        CubicSegment& segment = segments[j - 1];
        const float u = segment.end();
        // A flat interval (ends within kFlatTolerance) keeps its cubic even if it bulges; only
        // intervals with a real step are tested and flattened.
        if (std::fabs(segment.a - u) > kFlatTolerance && overshoots(segment))
            segment = {segment.a, u - segment.a, 0.0f, 0.0f};
        for (int k = 0; k < kSamplesPerInterval; ++k) {
            const float w = static_cast<float>(k) / kSamplesPerInterval;
            vertices.push_back((static_cast<float>(j - 1) + w) * step);
            vertices.push_back(segment.at(w));
        }
        // Only the last interval adds its end point; every earlier end point is the w = 0 vertex
        // of the next interval.
        if (j == m - 1) {
            vertices.push_back(static_cast<float>(j) * step);
            vertices.push_back(u);
        }
    }
}

void PowerVertexBuilder::buildRoll(const float* samples, std::size_t n, int rollPointCount, float width,
                                   std::vector<float>& vertices)
{
    vertices.clear();
    // A negative rollPointCount counts as 0, which leaves count below 2 and an empty list.
    const std::size_t count = std::min(n, static_cast<std::size_t>(std::max(rollPointCount, 0)));
    if (count < 2)
        return;
    const float step = width / static_cast<float>(count - 1);
    // rollPointCount is at least count here, so the difference cannot wrap. It shifts x by one
    // step for each sample short of rollPointCount.
    const float offset = static_cast<float>(static_cast<std::size_t>(rollPointCount) - count) * step;
    vertices.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        vertices.push_back(static_cast<float>(i) * step + offset);
        // The newest count samples are the tail of the buffer.
        vertices.push_back(samples[n - count + i]);
    }
}

bool PowerVertexBuilder::process(PowerTrace& trace, bool roll, int rollPointCount, float width)
{
    if (!trace.needsProcessing)
        return false;
    if (roll) {
        buildRoll(trace.rollingHistory.data(), trace.rollingHistory.size(), rollPointCount, width,
                  trace.processedRollingHistory);
    } else {
        // Only captures appended since the last run are built. processedHistory's length is how
        // far the work has got, and alpha grows alongside it, one entry per capture.
        for (std::size_t L = trace.processedHistory.size(); L < trace.history.size(); ++L) {
            std::vector<float> vertices;
            buildCapture(trace.history[L], width, vertices);
            trace.processedHistory.push_back(std::move(vertices));
            trace.alpha.push_back(1.0f);
        }
    }
    trace.needsProcessing = false;
    return true;
}
