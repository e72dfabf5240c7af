#pragma once

#include <cstdint>

// The power settings record (`AppState::power_setting`), saved as the
// 44-byte "power_setting" value of a configuration slot.
struct PowerSettings {
    // The trigger level, dBm, stays within ±this: the most the trigger
    // menu's level wheels can show, so that a drag never sets a level the
    // menu would change by merely opening and closing its picker.
    static constexpr float kAnalogLevelLimit = 99.99f;

    int32_t cursorChannel = 0;       // power-view state: 0 cursors read the live channel, 1 the reference
    float persistenceSeconds = 2.0f; // 0.1..20
    int32_t timeScaleIndex = 15;     // into HardwareInfo::timeScales, -1 = not chosen
    int32_t amplitudeScaleIndex = -1;
    float triggerPosition = 0.0f;
    float triggerHoldoff = 0.0f;     // s
    uint8_t triggerAuto = 1;         // 1 auto trigger
    uint8_t triggerPower = 1;        // 1 power trigger, 0 digital
    uint8_t triggerByte = 0;
    float analogLevel = -30.56f;     // dBm
    uint8_t analogSlope = 1;
    uint8_t digitalType = 0;
    uint8_t digitalSource1 = 0;
    uint8_t digitalSource2 = 1;
    uint8_t digitalSlope1 = 1;
    uint8_t digitalSlope2 = 0;
    uint8_t measurementSlots[6] = {255, 255, 255, 255, 255, 255}; // 255 = empty
};
