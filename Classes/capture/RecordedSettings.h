#pragma once

#include <cstdint>

// The values of one settings row (APP_STATE) as the application state held
// them at one moment. The live store takes them when a change of the
// settings is handed to it, and its writer writes them later, in order: a
// row written after the settings moved on still says what the sweeps
// recorded before the move were taken with.
struct RecordedSettings {
    int64_t internalAttenIndex = 0;
    double externalAtten = 0.0;
    bool spectrumMode = true;
    // The band code (BandCode) in spectrum mode, 0 in power mode.
    int64_t spectrumBand = 0;
    // The power view's settings; -1 and 0 in spectrum mode.
    int64_t powerTimeIndex = -1;
    int64_t powerAmplitudeIndex = -1;
    double powerTriggerPosition = 0.0;
    int64_t powerTriggerMode = 0;
    int64_t powerTriggerType = 0;
    double powerAnalogLevel = 0.0;
    int64_t powerAnalogSlope = 0;
    int64_t powerDigitalType = 0;
    int64_t powerDigitalSource1 = 0;
    int64_t powerDigitalSlope1 = 0;
    int64_t powerDigitalSource2 = 0;
    int64_t powerDigitalSlope2 = 0;

    // The application state's settings now. They are single words that
    // menus write on other threads, read one by one; no lock is needed.
    static RecordedSettings ofAppState();
};
