#pragma once

#include <cstdint>

// One power trace's channel (`AppState::power_channel`,
// `AppState::reference_channel`), saved as a 12-byte value.
struct PowerChannel {
    bool visible = true;
    float groundOffset = 0.0f;       // points above the pane's bottom edge where the channel's 0 lies
    uint8_t color[3] = {255, 255, 255};

    static PowerChannel liveDefault() { return {true, 0.0f, {0, 255, 0}}; }
    static PowerChannel referenceDefault() { return {false, 0.0f, {255, 255, 255}}; }
};
