#pragma once

#include "HardwareInfo.h"

class AppState;
struct StoredAppState;
struct StoredHardwareInfo;

// Makes the application state look as it did when replayed events were
// recorded: an accessory description rebuilt from a stored hardware row
// (what the row does not hold is filled in per product), and the display
// settings copied back from a stored settings snapshot.
class ReplayRestoration {
public:
    // Product ids of the accessory models.
    enum Product : uint8_t {
        Zentrix = 2,
        Zentrix2 = 6,
        Zentrix25 = 7,
        Zentrix25_v2 = 10,
        ZentrixS1G = 11,
        Zentrix6E = 12,
    };

    // A complete description built from `row`; products without a table of
    // their own keep the defaults for the product-specific fields.
    static HardwareInfo hardwareInfoFrom(const StoredHardwareInfo& row);

    // Attenuation, display mode, and the band (spectrum mode) or the scales
    // and trigger (power mode) from `row`, but for the settings in
    // AppState::replayKeeps, which stay as the user picked them. Raises
    // displayModeChanged when the display mode changes. The caller holds
    // AppState::sweepMutex.
    static void applySettings(const StoredAppState& row, AppState& state);
};
