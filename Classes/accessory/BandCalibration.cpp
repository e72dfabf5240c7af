/*
 * Turns a band's raw bytes into dBm with the multiplier and offset read from a discovery packet.
 * From that pair it derives the display and power ranges and the number of usable levels, which
 * describe copies into HardwareInfo.
 */
#include "BandCalibration.h"

#include <algorithm>
#include <limits>

#include "BigEndian.h"

void BandCalibration::read(const uint8_t* packet, int pairAt, int noiseAt)
{
    multiplier = BigEndian::getFloat(packet + pairAt);
    offset = BigEndian::getFloat(packet + pairAt + 4);
    rawNoise = packet[noiseAt];
    // read must run before level, which clamps to this value: M 0.5, b −120 and raw noise 40 give
    // −100 dBm.
    noiseFloor = static_cast<float>(rawNoise) * multiplier + offset;
}

float BandCalibration::level(uint8_t raw) const
{
    const float value = static_cast<float>(raw) * multiplier + offset;
    return value < noiseFloor ? noiseFloor : value;
}

HardwareInfo::Range BandCalibration::displayRange() const
{
    const float end = multiplier * 255.0f + offset;
    // With M 0.5 and b −120 the end is 7.5, so a −100 noise floor gives the range (−100, 7.5).
    return { std::max(noiseFloor, std::min(end, offset)), std::max(end, offset) };
}

HardwareInfo::Range BandCalibration::powerRange() const
{
    const float end = multiplier * 255.0f + offset;
    const float low = std::min(end, offset);
    float high = std::max(end, offset);
    // With the same pair the power range (−120, 7.5) straddles 0 and becomes (−120, 0).
    if (high > 0.0f && low < 0.0f)
        high = 0.0f;
    return { low, high };
}

int32_t BandCalibration::densityLevels() const
{
    // With M 0.5, b −120 and a −100 floor this is 256 − 20 / 0.5 = 216.
    const float levels = 256.0f - (noiseFloor - offset) / multiplier;
    // A calibration that makes no number (zero multiplier) counts as the
    // full 256 levels rather than an undefined conversion.
    if (!(levels > -1.0e6f && levels < 1.0e6f))
        return 256;
    return static_cast<int32_t>(levels);
}

void BandCalibration::describe(HardwareInfo& info, int bandIndex, int calibrationIndex, bool supported) const
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (supported) {
        info.displayRange[bandIndex] = displayRange();
        info.calibration[calibrationIndex] = { multiplier, offset };
        info.noiseFloor[bandIndex] = rawNoise;
    } else {
        info.displayRange[bandIndex] = { nan, nan };
        info.calibration[calibrationIndex] = { nan, nan };
        info.noiseFloor[bandIndex] = 0;
    }
}
