/*
 * Turns each grid code's two counts into a palette texture for the density shader. Code k's summed
 * count chooses the RGB through paletteIndex, and its own count chooses the alpha through
 * alphaForCount.
 */
#include "DensityImage.h"

#include <cstring>

#include "DensityCodes.h"

uint8_t DensityImage::alphaForCount(int count)
{
    if (count <= 0)
        return 0;
    if (count >= 20)
        return 255;
    // The value is truncated, not rounded. Count 1 gives 0.35 × 255 = 89.25, so 89. Count 10 gives
    // (9 × 0.65 / 19 + 0.35) × 255 ≈ 167.8, so 167.
    return static_cast<uint8_t>((((count - 1) * 0.65 / 19) + 0.35) * 255);
}

int DensityImage::paletteIndex(int count, int height)
{
    if (count <= 0 || height <= 0)
        return -1;
    if (count >= 20)
        return height - 1;
    // (height − 1) / 19 is integer division. With 256 rows the step is 13, so count 19 lands on
    // entry 234, and only counts of 20 or more reach entry 255.
    return (count - 1) * ((height - 1) / 19);
}

void DensityImage::buildPalette(const ColorMap& palette, int height, bool densityHidden, uint8_t* rgba)
{
    std::memset(rgba, 0, kPaletteSize * 4);
    for (int code = 1; code < DensityCodes::kCodeCount; ++code) {
        const auto byte = static_cast<uint8_t>(code);
        const int index = paletteIndex(DensityCodes::summedOf(byte), height);
        if (index < 0 || index >= palette.count())
            continue;
        const ColorMap::Entry e = palette.at(index);
        uint8_t* p = rgba + code * 4;
        p[0] = e.r;
        p[1] = e.g;
        p[2] = e.b;
        p[3] = densityHidden ? 0 : alphaForCount(DensityCodes::ownOf(byte));
    }
}
