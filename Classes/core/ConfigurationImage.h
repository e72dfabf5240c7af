#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a configuration slot stores, encoded as the key-value store keeps it,
// taken from the application state at one moment (AppState::configurationImage):
// compared with an earlier one to tell whether a setting changed, and written
// into a slot (AppState::writeConfiguration).
struct ConfigurationImage {
    using Bytes = std::vector<uint8_t>;

    int32_t graticule = 0;
    int32_t alerts = 0;
    Bytes cursors;
    Bytes common;
    Bytes spectrum;
    Bytes power;
    Bytes powerChannel;
    Bytes referenceChannel;
    Bytes referenceHistory;
    Bytes referenceProcessedHistory;
    Bytes referenceAlpha;
    Bytes referenceRollingHistory;
    Bytes referenceProcessedRollingHistory;
    int32_t referenceMaxRollPointsNeeded = 0;
    int32_t referenceTimeScaleIndex = 0;
    int32_t referenceAmplitudeScaleIndex = 0;
    bool referenceValid = false;
    Bytes demo;
    std::string accountName;
    std::string accountAddress;
    // Orders the images of one process: a later one has a larger number.
    // Not a setting: sameSettings leaves it out.
    uint64_t taken = 0;

    bool sameSettings(const ConfigurationImage& other) const;
};
