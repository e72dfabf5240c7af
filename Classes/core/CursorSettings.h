#pragma once

#include <cstdint>

// The cursor settings record (`AppState::cursors`), saved as the 52-byte
// "cursors" value of a configuration slot.
struct CursorSettings {
    // One cursor pair: normalised positions 0..1.
    struct Pair {
        float first;
        float second;
    };
    // Indices of `positions`, in stored order: the vertical cursors (x), the
    // level (amplitude) cursors (y), the time cursors of a waterfall pane
    // (y); then the reference intervals of the ratio readouts: of the level
    // cursors' amplitude ratio, and of the vertical cursors' phase and time
    // ratio. Each reference holds the smaller position first.
    enum PairIndex { Vertical = 0, Level = 1, Time = 2, LevelReference = 3, VerticalReference = 4 };

    uint8_t on = 0;
    uint8_t tracking = 0;            // 1 = both cursors move together
    uint8_t verticalPair = 1;        // orientation A active
    uint8_t horizontalPair = 0;      // orientation B active
    uint8_t verticalUnitType = 0;    // orientation A readout unit type 0, 1, 2
    uint8_t verticalUnitOption = 0;
    uint8_t horizontalUnitType = 0;  // orientation B
    uint8_t horizontalUnitOption = 0;
    uint8_t cursorColor[3] = {0, 255, 0};
    uint8_t selected = 0;            // cursor selection state of the cursor layer
    Pair positions[5] = {{0.25f, 0.75f}, {0.25f, 0.75f}, {0.25f, 0.75f}, {0.25f, 0.75f}, {0.25f, 0.75f}};
};
