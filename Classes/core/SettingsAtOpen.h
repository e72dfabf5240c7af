#pragma once

#include <cstdint>

class AppState;

// The settings that a replay restores from its file and that the user can
// change while the file is being opened: the band (with its sub-1-GHz
// region) and the internal and external attenuation. The display mode and
// the power view's settings cannot change meanwhile: Switch, a
// configuration loaded or reset and another demo stop the open instead.
//
// Taken when an open begins and compared with the settings when its result
// arrives, it tells what the user changed meanwhile; that replay then keeps
// those settings as the user set them (AppState::replayKeeps) instead of
// restoring the file's. Main thread.
class SettingsAtOpen {
public:
    // Bits of AppState::replayKeeps.
    enum Setting : uint8_t {
        Band = 1,
        InternalAttenuation = 2,
        ExternalAttenuation = 4,
    };

    // The settings as they are now.
    explicit SettingsAtOpen(const AppState& state);

    // The Setting bits of those that differ in `state` now.
    uint8_t changedIn(const AppState& state) const;

private:
    int32_t _band;
    uint8_t _subBand;
    uint8_t _internalAttenuation;
    float _externalAttenuation;
};
