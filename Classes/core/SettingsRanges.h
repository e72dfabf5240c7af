#pragma once

#include "CommonSettings.h"
#include "CursorSettings.h"
#include "PowerChannel.h"
#include "PowerSettings.h"
#include "SpectrumSettings.h"

class AppState;

// The range of every float and 32-bit integer a configuration slot stores,
// and the step that holds loaded settings inside them. The settings file is
// outside input (people edit it, and it can be damaged), while the code
// that uses a setting counts on its range: a time-cursor position of -5e16
// would make a waterfall row number that no 64-bit integer holds. A number
// outside its range takes the nearer end of it, a float that is no number
// takes the field's default, and a plan outside its band's plans takes the
// band's default plan. Single bytes are kept as stored (every use checks
// them), so are the float lists of the power reference.
class SettingsRanges {
public:
    // Seconds of the trigger delay and holdoff, either sign: the trigger
    // menu's wheels reach 99.99 s.
    static constexpr float kLongestTriggerTime = 100.0f;
    // dBm and dB the menus enter with wheels of 0 to 99.99 and a sign (the
    // trigger level's drag stops there too).
    static constexpr float kLargestLevel = PowerSettings::kAnalogLevelLimit;
    // dBm of the waterfall's colour limits, which drags move freely: far
    // beyond any level an accessory reports.
    static constexpr float kWaterfallLimit = 200.0f;
    // Scale indices stop here: no accessory lists this many steps.
    static constexpr int32_t kLastScaleIndex = 255;
    // Points either way: no pane is taller than the largest window a GL
    // driver gives.
    static constexpr float kHighestGround = 16384.0f;

    static void clamp(CursorSettings& cursors);
    static void clamp(CommonSettings& common);
    static void clamp(SpectrumSettings& spectrum);
    static void clamp(PowerSettings& power);
    static void clamp(PowerChannel& channel);
    // Every settings record of the state and the stored numbers beside them
    // (grid and alert masks, the power reference's count and indices).
    static void clampAll(AppState& state);
};
