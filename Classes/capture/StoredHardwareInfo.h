#pragma once

#include <cstdint>
#include <string>

// One HARDWARE_INFO row read back. A NULL calibration column reads as 0,
// not NaN. The attenuation words are the raw IEEE-754 patterns of the
// stored floats; how many of them are valid is not stored.
struct StoredHardwareInfo {
    int64_t id = -1; // -1: no row found
    uint8_t product = 0;
    uint8_t version = 0;
    uint8_t candidate = 0;
    uint8_t fpga_protocol = 0;
    uint8_t fpga_version = 0;
    std::string silicon_id;
    uint8_t support_2p4GHz = 0;
    uint8_t support_5GHz = 0;
    uint8_t support_6E = 0;
    uint8_t support_900MHz = 0;
    uint8_t support_315MHz = 0;
    uint8_t support_433MHz = 0;
    uint8_t support_ssid = 0;
    uint8_t support_power = 0;
    uint8_t support_rssi_zoom = 0;
    uint32_t calib_attenuation[8] = {};
    float calib_2p4GHz_multiplier = 0.0f;
    float calib_2p4GHz_offset = 0.0f;
    float calib_2p4GHz_noise_floor = 0.0f;
    float calib_5GHz_multiplier = 0.0f;
    float calib_5GHz_offset = 0.0f;
    float calib_5GHz_noise_floor = 0.0f;
    float calib_900MHz_multiplier = 0.0f;
    float calib_900MHz_offset = 0.0f;
    float calib_900MHz_noise_floor = 0.0f;
    float calib_315MHz_multiplier = 0.0f;
    float calib_315MHz_offset = 0.0f;
    float calib_315MHz_noise_floor = 0.0f;
    float calib_433MHz_multiplier = 0.0f;
    float calib_433MHz_offset = 0.0f;
    float calib_433MHz_noise_floor = 0.0f;
    float calib_power_multiplier = 0.0f;
    float calib_power_offset = 0.0f;
};
