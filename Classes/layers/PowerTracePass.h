#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PowerTrace;

// The per-frame arithmetic of the power trace layer, apart from drawing:
// how far a channel is stretched and shifted, how captures fade, and what
// the vertical cursors read. No display needed.
class PowerTracePass {
public:
    // Traces are drawn stretched by `t` along x about the pane's centre line
    // and shifted by `s` points (before the stretch): x' = t·(x + (1/t − 1)·W/2 + s).
    struct Stretch {
        float t = 1.0f;
        float s = 0.0f;
    };

    // The zoom and drag preview of the power view, as the touch layer
    // publishes it.
    struct Preview {
        bool active = false;
        float startPosition = 0.0f; // s
        int32_t startTimeIndex = -1;
        float position = 0.0f;      // s
        int32_t timeIndex = -1;
    };

    // The live channel: the preview's time-scale ratio and position drag
    // while a preview runs; else none. An index outside the list (negative,
    // or from another accessory's longer list) or a zero time scale gives
    // no stretch.
    static Stretch liveStretch(const std::vector<float>& timeScales, const Preview& preview, float width);
    // The reference, recorded at time-scale index `referenceIndex`, shown at
    // the preview's scale while one runs, else at `currentTimeScale` (the
    // clamped scale of the settings); the same bounds as the live channel.
    static Stretch referenceStretch(const std::vector<float>& timeScales, int32_t referenceIndex,
                                    const Preview& preview, float currentTimeScale, float width);

    // Seconds over which a capture fades out: the persistence, but never
    // shorter than one power period (segments × period) plus 10 µs.
    static float fadeTime(float persistenceSeconds, int segmentCount, float powerPeriod);
    // After a frame was drawn: the newest capture back to opacity 1, every
    // older one with at least 2 vertices `step` fainter. When some capture
    // had faded out before this step (opacity ≤ 0), it and every older one
    // are dropped. Returns the number dropped. Opacities are first matched
    // to the processed captures (new ones at 1).
    static std::size_t fade(PowerTrace& trace, float step);

    // What the two vertical cursors read on a drawn vertex list.
    struct Readout {
        int32_t count = 0;      // vertices measured; 0 = nothing read
        int32_t bins[2] = {0, 0};
        float levels[2] = {0.0f, 0.0f}; // dBm
        float heights[2] = {0.0f, 0.0f}; // points in the pane
    };
    // `levels` holds the y of `count` vertices drawn evenly from x = firstX
    // to x = lastX (points, before the stretch); each cursor (0..1 of the
    // width) reads the level interpolated at the point drawn under it,
    // clamped to the ends. Height = (level − bottom) × scale + groundOffset.
    static Readout readCursors(const std::vector<float>& levels, float firstX, float lastX, const Stretch& stretch,
                               float width, const float cursorPositions[2], float bottom, float scale,
                               float groundOffset);

    // Points per dB for a pane `height` points tall showing bottom..top dBm;
    // 0 (everything on the bottom edge) for an empty or undefined range.
    static float verticalScale(float height, float bottom, float top);
};
