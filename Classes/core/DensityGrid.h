#pragma once

#include <cstdint>
#include <vector>

// How often each level row was hit per bin over the newest sweeps of a band
// (rows × bins counts, row-major from row 0). Guarded by
// AppState::sweepMutex.
struct DensityGrid {
    std::vector<int16_t> counts;
    // The density image built from the counts with them (DensityCodes):
    // one code a cell, bins × rows, row 0 first; empty for an empty grid.
    std::vector<uint8_t> image;
    int32_t counter = 0;
    int32_t bins = 0;
    int32_t rows = 0;             // the band's densityLevels when last sized
    bool rebuild = false;         // raised by every reset and rebuild
    bool densityChanged = true;   // the density image and the waterfall must redraw

    // Empties the counts and the image, the three int32 fields 0,
    // rebuild and densityChanged raised.
    void reset();
};
