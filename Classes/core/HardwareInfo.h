#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Description of the connected, replayed or demo accessory. The model
// protocols fill it from the discovery packet; it is replaced whole (copy
// assignment) only while holding AppState::sweepMutex, and every reader of
// its vectors or string holds that mutex too.
//
// Per-band arrays are ordered sub-1 GHz, 2.4 GHz, 5 GHz, 6 GHz (index k of
// HardwareInfo::bandIndex).
struct HardwareInfo {
    // Indices of the per-band arrays.
    enum BandIndex { Sub1GHz = 0, Band2_4GHz = 1, Band5GHz = 2, Band6GHz = 3 };
    // Indices of `calibration` and `segmentCounts`.
    enum CalibrationIndex { CalPower = 0, CalSub1GHz = 1, Cal2_4GHz = 2, Cal5GHz = 3, Cal6GHz = 4 };

    struct Range {
        float bottom;
        float top;
    };
    struct Calibration {
        float multiplier;
        float offset;
    };

    HardwareInfo();

    // Per-band array index for the spectrum setting `band` (0 2.4 GHz,
    // 1 5 GHz, 2 sub-1 GHz, 3 6 GHz); other values give the 2.4 GHz index.
    static int bandIndex(int band);

    uint8_t product = 0;
    uint8_t version = 0;
    uint8_t candidate = 0;
    uint8_t reserved = 0;
    uint8_t triggerCount = 0;
    uint8_t samplesPerMicrosecond = 0;
    uint8_t fpga_protocol = 0;
    uint8_t fpga_version = 0;
    bool requiresAuthentication = false;
    bool supportsStatus = false;
    bool supportSubGHz = false;
    bool support_900MHz = false;
    bool support_433MHz = false;
    bool support_315MHz = false;
    bool support_2p4GHz = false;
    bool support_5GHz = false;
    bool support_6E = false;
    // Access-point scanning capabilities (sub-1 GHz, 2.4 GHz, 5 GHz).
    bool supportSsid[3] = {false, false, false};
    bool modelCapability = false; // model-specific
    bool support_power = false;
    bool supportsAttenuation = false;
    bool support_rssi_zoom = false;
    bool scansWhileSweeping = true;
    std::string silicon_id; // hexadecimal text
    uint8_t modelByte = 0;  // model-specific
    float calib_attenuation[8] = {};
    int32_t attenuationStepCount = 0; // valid entries of calib_attenuation, 0..8
    uint32_t discoveryWord = 0;
    // Packets per power block and per sweep of sub-1 GHz, 2.4, 5 and 6 GHz.
    uint8_t segmentCounts[5] = {1, 1, 1, 1, 1};
    bool polled = false;
    int32_t sweepPointsPerSpan[4] = {100, 100, 1000, 1000};
    int32_t powerSamplesPerBlock = 240;
    int32_t loggedBins[4] = {95, 95, 1000, 1000};
    int32_t densityLevels[4] = {256, 256, 256, 256};
    float sweepPeriod[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    float powerPeriod = 0.1f;
    float ssidFirstListDelay = 0.0f;
    float ssidListPeriod = 2.0f;
    std::vector<float> timeScales;
    int32_t fastTimeScaleCount = -1;
    int32_t decimationReferenceScale = -1;
    std::vector<float> amplitudeScales;
    Range powerRange = {-40.0f, 0.0f};
    Range displayRange[4] = {{-90.0f, -10.0f}, {-90.0f, -10.0f}, {-90.0f, -10.0f}, {-90.0f, -10.0f}};
    Calibration calibration[5];      // all NaN until the accessory reports them
    uint8_t noiseFloor[4] = {0, 0, 0, 0};

    // True when any of the three scan capabilities is set.
    bool supportsAnySsid() const { return supportSsid[0] || supportSsid[1] || supportSsid[2]; }
};
