#pragma once

#include <cstdint>

// One APP_STATE row read back: the settings snapshot that the events
// recorded after it name through their appstate_index. The two digital
// sources come before the two slopes here, unlike the column order.
struct StoredAppState {
    int64_t id = -1;          // -1: no row found
    int64_t hardware_id = -1; // -1: no row found
    uint8_t internal_atten_index = 0;
    float external_atten = 0.0f;
    bool display_mode = false; // true: spectrum mode
    uint8_t spectrum_band = 0; // band code 0..10
    uint8_t power_time_index = 0;      // low byte: a stored -1 reads as 255
    uint8_t power_amplitude_index = 0; // likewise
    float power_trigger_position = 0.0f;
    uint8_t power_trigger_mode = 0; // 1: normal (the setting's triggerAuto is 0)
    uint8_t power_trigger_type = 0; // 1: digital (the setting's triggerPower is 0)
    float power_analog_level = 0.0f;
    uint8_t power_analog_slope = 0;
    uint8_t power_digital_type = 0;
    uint8_t power_digital_source1 = 0;
    uint8_t power_digital_source2 = 0;
    uint8_t power_digital_slope1 = 0;
    uint8_t power_digital_slope2 = 0;
};
