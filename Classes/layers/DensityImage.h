#pragma once

#include <cstddef>
#include <cstdint>

#include "ColorMap.h"

// The colours of the spectrum trace layer's density image. The image itself
// is one code a grid cell (DensityCodes, built by the data step); this turns
// codes into colours through a small palette texture that the density
// shader looks up: entry k holds the palette colour of code k's summed
// count and, in alpha, the density alpha of its own count. The shader adds
// the soft fill (alpha kFillAlpha wherever a sweep reached) itself.
class DensityImage {
public:
    static constexpr int kTextureWidth = 1024;
    static constexpr int kTextureHeight = 256;
    static constexpr int kPaletteSize = 256;
    static constexpr uint8_t kFillAlpha = 85;

    // Alpha of the density image for a raw count: 0 for none, the integer
    // part of (((M − 1) × 0.65 / 19) + 0.35) × 255 for 1..19, 255 from 20.
    static uint8_t alphaForCount(int count);
    // Palette entry for a summed count M of a palette of `height` entries:
    // -1 (transparent) for 0, (M − 1) × ((height − 1) div 19) for 1..19,
    // the last entry from 20 on.
    static int paletteIndex(int count, int height);

    // Fills `rgba` (kPaletteSize × 4 bytes) for a grid of `height` rows with
    // `palette` (at least one entry): code k gets the colour of its summed
    // count and the density alpha of its own count (0 when `densityHidden`);
    // code 0 and the codes no cell uses are transparent black.
    static void buildPalette(const ColorMap& palette, int height, bool densityHidden, uint8_t* rgba);
};
