#pragma once

#include <cstdint>

#include "HardwareInfo.h"

// One band's conversion of raw bytes to dBm, as a discovery packet gives it:
// level = raw × multiplier + offset, never below the band's noise floor
// (the raw noise byte through the same pair).
struct BandCalibration {
    float multiplier = 1.0f;
    float offset = 1.0f;
    float noiseFloor = -100.0f;
    uint8_t rawNoise = 0;

    // Reads the big-endian float pair at `pairAt` and the raw noise byte at
    // `noiseAt` of a discovery packet.
    void read(const uint8_t* packet, int pairAt, int noiseAt);
    // One raw bin in dBm, raised to the noise floor.
    float level(uint8_t raw) const;
    // (max(noise floor, min(M × 255 + b, b)), max(M × 255 + b, b)).
    HardwareInfo::Range displayRange() const;
    // A power meter's range: low = min(M × 255 + b, b), high = max(...), and
    // high 0 when the range straddles 0 dBm.
    HardwareInfo::Range powerRange() const;
    // 256 − (noise floor − offset) / multiplier, truncated.
    int32_t densityLevels() const;
    // displayRange, calibration and noiseFloor of one band of `info`; with
    // supported false they read NaN, NaN and 0.
    void describe(HardwareInfo& info, int bandIndex, int calibrationIndex, bool supported) const;
};
