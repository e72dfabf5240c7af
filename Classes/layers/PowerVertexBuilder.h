#pragma once

#include <cstddef>
#include <vector>

struct PowerTrace;

// Turns power samples into the vertex lists the power trace layer draws:
// flat lists of (x, y) pairs, x in points across a pane `width` wide, y the
// level in dBm. No display needed.
//
// A triggered capture spans the whole width. Captures of up to
// kMaxSmoothedSamples samples are smoothed with a cubic spline sampled four
// times an interval; an interval whose cubic overshoots its end values by
// more than kOvershootAllowance of their difference (a step between two
// flat stretches would ring) is drawn straight instead. Longer captures are
// drawn as their plain polyline.
//
// The rolling trace holds the newest rollPointCount samples, the newest at
// the right edge.
class PowerVertexBuilder {
public:
    static constexpr std::size_t kMaxSmoothedSamples = 400;
    static constexpr int kSamplesPerInterval = 4;
    // End values closer than this make a flat interval, which keeps its cubic.
    static constexpr float kFlatTolerance = 0.000001f;
    static constexpr float kOvershootAllowance = 0.1f;

    // The vertex list of one capture: empty below 2 samples, 4 × (m − 1) + 1
    // smoothed vertices for m up to kMaxSmoothedSamples, else m straight ones.
    static void buildCapture(const std::vector<float>& samples, float width, std::vector<float>& vertices);
    // The rolling trace's list: the newest min(n, rollPointCount) samples;
    // empty when that leaves fewer than 2.
    static void buildRoll(const float* samples, std::size_t count, int rollPointCount, float width,
                          std::vector<float>& vertices);
    // Processes what the parser appended since the last call: nothing unless
    // trace.needsProcessing, which it clears. In roll mode the rolling list
    // is rebuilt; otherwise every capture without a vertex list gets one and
    // an opacity of 1. True when it ran. The caller holds the trace's lock.
    static bool process(PowerTrace& trace, bool roll, int rollPointCount, float width);
};
