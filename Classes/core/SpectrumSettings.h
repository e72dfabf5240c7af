#pragma once

#include <cstdint>

// The spectrum settings record (`AppState::spectrum_settings`), saved as the
// 100-byte "spectrum_settings" value of a configuration slot.
struct SpectrumSettings {
    // Sort columns of the access-point and utilization tables (one byte).
    enum SSIDSortCriteria : uint8_t {
        BSSID = 1,
        SSID = 2,
        RSSI = 3,
        CHANNEL = 4,
        MODE = 5,
        FREQUENCY = 6,
        COUNT = 7,
        SECURITY = 8,
    };
    // Trace kinds of `traceKinds`.
    enum TraceKind : uint8_t { None = 0, Raw = 1, Decay = 2, Average = 3, MaxHold = 4, MinHold = 5, HeatMap = 6 };

    uint8_t paneLayout = 2;          // 0 real-time spectrum, 1 waterfall, 2 both
    int32_t band = 0;                // 0 2.4 GHz, 1 5 GHz, 2 sub-1 GHz, 3 6 GHz
    uint8_t subBand = 0;             // sub-1-GHz region 0..7
    bool ssidScanOn = true;
    bool utilizationOn = false;
    uint8_t traceKinds[3] = {HeatMap, None, None};
    float holdTime = 1.0f;           // s
    float decayAmount = 2.0f;        // dB per update
    float averageTime = 1.0f;        // s
    int32_t colorMap = 0;
    int32_t waterfallColorMap = 0;
    int32_t reserved = 0;
    float waterfallTop = -37.0f;     // dBm
    float waterfallBottom = -85.0f;  // dBm
    uint8_t traceColors[5][3] = {{63, 63, 213}, {255, 0, 0}, {0, 255, 255}, {0, 255, 0}, {255, 0, 255}};
    uint8_t peakMode = 0;
    uint8_t peakCounts[5] = {5, 5, 5, 5, 5};
    uint8_t waterfallPeakCounts[2] = {5, 5};
    int32_t guide2_4GHz = 3;
    int32_t guide5GHz = 8;
    int32_t guide6GHz = 13;
    bool guideVisible = false;
    bool autoScale = false;
    float ssidScanInterval = 30.0f;  // s; 0 = continuous
    uint8_t ssidSortColumn = RSSI;
    uint8_t ssidSortDescending = 1;
    uint8_t utilizationSortColumn = 11;
    uint8_t utilizationSortDescending = 1;
    uint8_t ssidInfoMode = 1;
};
