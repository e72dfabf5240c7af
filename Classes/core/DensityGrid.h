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
    // Built with the image: per column the highest row whose code is not
    // 0, -1 for a column with none (every cell at or below it is
    // reached, none above it), so the display covers only those rows.
    std::vector<int16_t> columnTops;
    int32_t counter = 0;
    int32_t bins = 0;
    int32_t rows = 0;             // the band's densityLevels when last sized
    bool rebuild = false;         // raised by every reset and rebuild
    bool densityChanged = true;   // the density image and the waterfall must redraw

    // Empties the counts, the image and the column tops, the three int32 fields 0,
    // rebuild and densityChanged raised.
    void reset();
};
