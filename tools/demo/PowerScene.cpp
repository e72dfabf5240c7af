/*
 * Generates a power-meter capture one block at a time. block() seeds a generator from the scene
 * seed and the block index, and lays the noise level down on every sample. For any signal kind it
 * then places frames from the trigger sample to the block's end through addBurst. addBurst adds
 * each burst's power to what a sample already holds, so the noise must be in place before any
 * burst is drawn. Nothing is kept between calls, so the same index always gives the same block.
 */
#include "PowerScene.h"

#include <algorithm>
#include <cmath>

#include "SceneRandom.h"

PowerScene::PowerScene(Kind kind, int samplesPerBlock, float noiseLevel, float burstLevel, float triggerLevel,
                       uint64_t seed)
    : _kind(kind)
    , _samples(samplesPerBlock)
    , _noise(noiseLevel)
    , _burst(burstLevel)
    , _trigger(triggerLevel)
    , _seed(seed)
{
}

void PowerScene::addBurst(std::vector<float>& samples, int from, int to, float mean, SceneRandom& random) const
{
    // Clamping lets callers pass ranges that start before the block or run past its end; a range
    // left empty (from > to) adds nothing.
    from = std::max(0, from);
    to = std::min(_samples - 1, to);
    // Ramp width in samples: a sample fromEdge samples inside either end of a burst loses (ramp -
    // fromEdge) × 9 dB, so with the Dsss ramp of 3 the edge sample is 27 dB down, the next 18 dB
    // and the next 9 dB.
    const int ramp = _kind == Kind::Dect ? 1 : _kind == Kind::Dsss ? 3 : 2;
    // For 120 samples per block the Wifi preamble is 10 samples; small blocks still get two.
    const int preamble = _kind == Kind::Wifi ? std::max(2, _samples / 12) : 0;
    const float level = mean + static_cast<float>(1.5 * random.gaussian());
    double smooth = 0.0;
    for (int i = from; i <= to; ++i) {
        double envelope;
        switch (_kind) {
        case Kind::Wifi:
            if (i - from < preamble) {
                envelope = 0.8 * random.gaussian();
            } else {
                // Rayleigh-faded OFDM: the power of each sample is
                // exponentially distributed around the mean, seen through
                // a detector that averages about two samples.
                const double power = -std::log(1.0 - random.uniform());
                // The smoothing restarts on the first sample after the preamble, so no preamble
                // value leaks into it.
                smooth = i - from == preamble ? power : 0.5 * (smooth + power);
                envelope = std::min(8.0, std::max(-14.0, 10.0 * std::log10(std::max(1e-3, smooth))));
            }
            break;
        case Kind::Dsss:
            envelope = 1.0 * random.gaussian();
            break;
        default:
            envelope = 0.2 * random.gaussian();
            break;
        }
        const int fromEdge = std::min(i - from, to - i);
        const double rampLoss = fromEdge < ramp ? (ramp - fromEdge) * 9.0 : 0.0;
        // Noise and burst are summed as powers, not in dB: two equal parts of -90 dBm give about
        // -87 dBm.
        const double noise = std::pow(10.0, samples[static_cast<size_t>(i)] / 10.0);
        const double signal = std::pow(10.0, (level + envelope - rampLoss) / 10.0);
        samples[static_cast<size_t>(i)] = static_cast<float>(10.0 * std::log10(noise + signal));
    }
}

PowerScene::Block PowerScene::block(int index) const
{
    SceneRandom random = SceneRandom::of(_seed, static_cast<uint64_t>(index), 7);
    Block block;
    block.samples.resize(static_cast<size_t>(_samples));
    for (float& sample : block.samples)
        sample = _noise + static_cast<float>(0.8 * random.gaussian());
    if (_kind == Kind::None)
        return block;

    const int edge = triggerSample();
    const int n = _samples;
    // Kind-specific frame lengths and gaps, as shares of a block.
    double frameMin = 0.15, frameMax = 0.5, gapMin = 0.04, gapMax = 0.12;
    if (_kind == Kind::Dsss) {
        frameMin = 0.5;
        frameMax = 1.5;
        gapMin = 0.08;
        gapMax = 0.2;
    } else if (_kind == Kind::Dect) {
        frameMin = 0.3;
        frameMax = 0.9;
        gapMin = 0.1;
        gapMax = 0.3;
    }
    // About 85% of blocks are triggered captures; the rest stay below the trigger level, or hold
    // only noise.
    block.triggered = random.chance(0.85);
    if (block.triggered) {
        // The tail of an earlier frame may still be on screen before the
        // edge, ending a gap before it.
        if (random.chance(0.35)) {
            const int end = edge - static_cast<int>(random.uniform(gapMin, gapMax) * n);
            addBurst(block.samples, 0, end, _burst, random);
        }
        int start = edge;
        while (start < n) {
            // Frames are at least four samples and gaps at least two, so the loop always advances;
            // a Dsss frame can be longer than the block, and addBurst cuts it at the end.
            const int length = std::max(4, static_cast<int>(random.uniform(frameMin, frameMax) * n));
            addBurst(block.samples, start, start + length - 1, _burst, random);
            start += length + std::max(2, static_cast<int>(random.uniform(gapMin, gapMax) * n));
        }
        // The edge crosses the trigger level at the trigger point.
        block.samples[static_cast<size_t>(edge - 1)] = std::min(block.samples[static_cast<size_t>(edge - 1)], _trigger - 3.0f);
        block.samples[static_cast<size_t>(edge)] = std::max(block.samples[static_cast<size_t>(edge)], _trigger + 1.0f);
    } else if (random.chance(0.5)) {
        // A distant station, below the trigger level.
        SceneRandom weak = SceneRandom::of(_seed, static_cast<uint64_t>(index), 8);
        const int start = weak.below(n / 2);
        addBurst(block.samples, start, start + static_cast<int>(weak.uniform(frameMin, frameMax) * n),
                 _trigger - 14.0f, weak);
    }
    return block;
}
