#pragma once

#include <cstdint>

#include "PowerTrace.h"

// A captured reference power trace, saved with the configuration slots.
struct PowerReference : PowerTrace {
    int32_t maxRollPointsNeeded = 0;
    int32_t timeScaleIndex = -1;
    int32_t amplitudeScaleIndex = -1;
    bool isValid = false;

    // Empties the lists, maxRollPointsNeeded 0, both indices -1, not valid.
    void reset();
};
