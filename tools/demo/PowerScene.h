#pragma once

#include <cstdint>
#include <vector>

// Synthetic RF power over time, as the accessory's power meter captures it
// one block at a time: a detector noise level, and bursts whose envelope
// and timing follow the signal kind:
//   Wifi  OFDM frames: a calmer preamble, then a noise-like envelope with
//         deep dips and peaks, short gaps between frames;
//   Dsss  802.11b frames: a smooth envelope, long frames;
//   Dect  TDMA bursts: a constant envelope with sharp ramps;
//   None  the noise level only, never triggered.
// Most blocks of a signal are triggered captures: their rising edge crosses
// the trigger level at the trigger point, and they carry the trigger flag.
// A block is a pure function of its index.
class PowerScene {
public:
    enum class Kind { None, Wifi, Dect, Dsss };

    struct Block {
        std::vector<float> samples; // dBm
        bool triggered = false;
    };

    PowerScene(Kind kind, int samplesPerBlock, float noiseLevel, float burstLevel, float triggerLevel, uint64_t seed);

    Block block(int index) const;
    // The sample at which a triggered block's edge crosses the trigger level.
    int triggerSample() const { return _samples * 2 / 5; }

private:
    void addBurst(std::vector<float>& samples, int from, int to, float mean, class SceneRandom& random) const;

    Kind _kind;
    int _samples;
    float _noise;
    float _burst;
    float _trigger;
    uint64_t _seed;
};
