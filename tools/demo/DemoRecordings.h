#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PowerScene.h"
#include "SpectrumScene.h"

// The demo recordings: for each of the seven recording sets, every file the
// demo can reach, built from the synthetic scenes through the model's own
// device-side packet builders.
//
// Layout of a spectrum or power file: one packet per fixed-length slot of
// the set's feed length; a slot longer than its packet is filled up with
// zero bytes (never the sync byte). Spectrum files hold kSweeps sweeps,
// power files kPowerBlocks blocks, access-point files kLists lists. The set
// of the model whose power blocks come interleaved over six packets also
// holds what that model sends in the rolling display: the same blocks, the
// samples in time order, forty to a packet.
class DemoRecordings {
public:
    static constexpr int kModelCount = 7;
    static constexpr int kSweeps = 400;
    static constexpr int kPowerBlocks = 300;
    static constexpr int kLists = 6;

    struct File {
        std::string name; // relative to the resource root
        std::vector<uint8_t> bytes;
    };
    // Spectrum calibration: dBm = raw × multiplier + offset, never below
    // the noise floor raw × multiplier + offset.
    struct Calibration {
        float multiplier;
        float offset;
        uint8_t rawNoise;
        float noiseFloor() const { return rawNoise * multiplier + offset; }
    };

    // "packets/.../<model>_" of a recording set.
    static std::string prefix(int model);
    // Every file of a set; empty for a set that is not built.
    static std::vector<File> build(int model);

    // What a set's spectrum recording of HardwareInfo band index `band` (0
    // sub-1 GHz, 1 2.4 GHz, 2 5 GHz, 3 6 GHz) and demo signal (0..11) holds,
    // and the calibration its packets were made with.
    static SpectrumScene spectrumScene(int model, int band, int signal);
    static Calibration calibration(int model, int band);
    // What a set's power recordings of demo signal 0..3 hold, block by
    // block in the order they were measured.
    static PowerScene powerScene(int model, int signal);
    // The product id that a set's discovery packet names.
    static int product(int model);
};
