#pragma once

#include <cstdint>

// Trace kind codes of the three trace slots (`SpectrumSettings::traceKinds`).
enum class SpectrumWave : uint8_t {
    NONE = 0,
    RAW = 1,
    DECAY = 2,
    AVERAGE = 3,
    MAX_HOLD = 4,
    MIN_HOLD = 5,
    HEAT_MAP = 6,
};
