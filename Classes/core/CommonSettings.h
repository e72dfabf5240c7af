#pragma once

#include <cstdint>

// The common settings record (`AppState::common_settings`), saved as the
// 12-byte "common_settings" value of a configuration slot.
struct CommonSettings {
    float external_atten = 0.0f;     // dB added to every level
    uint8_t internal_atten_index = 0;
    uint8_t reserved[2] = {0, 0};
    uint8_t traceStyle = 0;          // 0 lines, 1 dots
    uint8_t display_mode = 1;        // 0 power, any other spectrum (AppState::isSpectrumMode)
    uint8_t unitsWatts = 0;          // 1 levels in watts, 0 in dBm
    uint8_t axisLegends = 1;
};
