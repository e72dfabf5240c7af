#pragma once

#include <cstdint>
#include <vector>

struct DensityGrid;

// The density image as one byte per grid cell, built by the data step so
// that the display only uploads it. A cell's byte encodes two counts, each
// capped at 20 (beyond that every image looks the same): its summed count
// M (the sweeps at its level or above, which picks the palette entry) and
// its own count c (the sweeps at exactly its level, which gives the density
// alpha). Since c never exceeds M the pairs fit a byte:
// code = M (M + 1) / 2 + c, 0 for an empty cell, at most 230.
class DensityCodes {
public:
    static constexpr int kCap = 20;
    static constexpr int kCodeCount = kCap * (kCap + 1) / 2 + kCap + 1; // 231

    static uint8_t code(int summed, int own);
    static int summedOf(uint8_t code);
    static int ownOf(uint8_t code);

    // Fills grid.image (bins × rows, row 0 first) from its counts, summing
    // each column from the top row down in 16 bits as the counts are, and
    // grid.columnTops. An empty grid gets an empty image and no tops. The
    // caller holds the sweep mutex.
    static void build(DensityGrid& grid);
};
