/*
 * Builds accessory descriptions whose calibrations start unknown, and maps spectrum band settings
 * to per-band array indices.
 */
#include "HardwareInfo.h"

#include <limits>

HardwareInfo::HardwareInfo()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Calibration& c : calibration)
        c = {nan, nan};
}

int HardwareInfo::bandIndex(int band)
{
    switch (band) {
    case 1: return Band5GHz;
    case 2: return Sub1GHz;
    case 3: return Band6GHz;
    default: return Band2_4GHz;
    }
}
