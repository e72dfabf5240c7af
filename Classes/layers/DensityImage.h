#pragma once

#include <cstddef>
#include <cstdint>

#include "ColorMap.h"

struct DensityGrid;

// Turns a band's density grid into the two RGBA images of the spectrum
// trace layer: a soft fill (alpha 85 wherever a sweep reached) and the
// density image whose alpha grows with how many sweeps sat at that level.
// Colours come from the running sums down each column (a cell counts the
// sweeps at its level or above). CPU only; the layer uploads the result.
// The caller holds AppState::sweepMutex.
class DensityImage {
public:
    static constexpr int kTextureWidth = 1024;
    static constexpr int kTextureHeight = 256;
    static constexpr std::size_t kBufferBytes = static_cast<std::size_t>(kTextureWidth) * kTextureHeight * 4;
    static constexpr uint8_t kFillAlpha = 85;

    enum class Result {
        Cleared,  // empty grid: both buffers zeroed, the whole texture is to be uploaded
        Filled,   // the width × height rectangle at the origin is to be uploaded
        TooLarge, // the grid does not fit the textures: nothing changed
    };

    // Alpha of the density image for a raw count: 0 for none, the integer
    // part of (((M − 1) × 0.65 / 19) + 0.35) × 255 for 1..19, 255 from 20.
    static uint8_t alphaForCount(int count);
    // Palette entry for a summed count M of a palette of `height` entries:
    // -1 (transparent) for 0, (M − 1) × ((height − 1) div 19) for 1..19,
    // the last entry from 20 on.
    static int paletteIndex(int count, int height);

    // Makes every column of the grid a running sum from the top row down
    // (16-bit), unless the grid already holds sums (its accumulated flag);
    // marks it accumulated.
    static void accumulate(DensityGrid& grid);

    // Fills `fill` and `density` (kBufferBytes each) from the grid with the
    // given palette (at least one entry, or the grid's height), summing the
    // grid first when needed. Raw counts, for the density alpha, are taken
    // from the grid before summing, or recovered from the sums when the grid
    // was summed already, so every upload of one grid gives the same image.
    // Does not touch the grid's dirty flag.
    static Result build(DensityGrid& grid, const ColorMap& palette, uint8_t* fill, uint8_t* density);
};
