#pragma once

#include <cstdint>

// The demo choice (`AppState::demo`), saved as the 4-byte "demo" value.
struct DemoSettings {
    uint8_t demoModel = 6;
    uint8_t demoSignal = 1;
    uint8_t demoSsidReplay = 1;
    uint8_t demoInternalHardware = 0;
};
