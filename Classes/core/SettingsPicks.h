#pragma once

#include <cstdint>

class AppState;

// The settings that a replay restores from its file and that the user can
// set while a capture file is being opened: the band (with its sub-1-GHz
// region) and the internal and external attenuation. The menus note here
// each value the user picks, when it is picked; a replay that plays
// meanwhile changes the same settings by itself, and only what the user
// picked stands in the replay of the file being opened. The display mode
// and the power view's settings cannot change meanwhile: Switch, a
// configuration loaded or reset and another demo stop the open instead.
//
// Main thread.
class SettingsPicks {
public:
    // Bits of AppState::replayKeeps.
    enum Setting : uint8_t {
        Band = 1,
        InternalAttenuation = 2,
        ExternalAttenuation = 4,
    };

    // The user set the band to one other than the one shown.
    void pickBand(int32_t band, uint8_t subBand);
    // The user sets an attenuation: stored in `state`, and noted as a pick
    // when it differs from the one shown.
    void setInternalAttenuation(AppState& state, uint8_t index);
    void setExternalAttenuation(AppState& state, float decibels);

    // The picks made so far: an open notes it as it begins.
    uint32_t count() const { return _count; }
    // The Setting bits of those picked since `count`.
    uint8_t pickedSince(uint32_t count) const;
    // The band and region picked last.
    int32_t band() const { return _band; }
    uint8_t subBand() const { return _subBand; }
    // The settings of the `settings` bits in `state` back to the values
    // picked last.
    void restore(uint8_t settings, AppState& state) const;

private:
    uint32_t _count = 0;
    // The count each was last picked at; 0 for never.
    uint32_t _bandPicked = 0;
    uint32_t _internalPicked = 0;
    uint32_t _externalPicked = 0;
    int32_t _band = 0;
    uint8_t _subBand = 0;
    uint8_t _internalAttenuation = 0;
    float _externalAttenuation = 0.0f;
};
