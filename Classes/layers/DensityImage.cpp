#include "DensityImage.h"

#include <algorithm>
#include <cstring>

#include "DensityGrid.h"

uint8_t DensityImage::alphaForCount(int count)
{
    if (count <= 0)
        return 0;
    if (count >= 20)
        return 255;
    return static_cast<uint8_t>((((count - 1) * 0.65 / 19) + 0.35) * 255);
}

int DensityImage::paletteIndex(int count, int height)
{
    if (count <= 0 || height <= 0)
        return -1;
    if (count >= 20)
        return height - 1;
    return (count - 1) * ((height - 1) / 19);
}

void DensityImage::accumulate(DensityGrid& grid)
{
    if (grid.accumulated)
        return;
    const int32_t width = grid.bins;
    const int32_t height = grid.rows;
    if (width > 0 && height > 0 &&
        grid.counts.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        for (int32_t c = 0; c < width; ++c) {
            uint16_t total = 0;
            for (int32_t r = height - 1; r >= 0; --r) {
                int16_t& cell = grid.counts[static_cast<std::size_t>(r) * width + c];
                total = static_cast<uint16_t>(total + static_cast<uint16_t>(cell));
                cell = static_cast<int16_t>(total);
            }
        }
    }
    grid.accumulated = true;
}

DensityImage::Result DensityImage::build(DensityGrid& grid, const ColorMap& palette, uint8_t* fill, uint8_t* density)
{
    const int32_t width = grid.bins;
    const int32_t height = grid.rows;
    if (width <= 0 || height <= 0) {
        std::memset(fill, 0, kBufferBytes);
        std::memset(density, 0, kBufferBytes);
        return Result::Cleared;
    }
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (width > kTextureWidth || height > kTextureHeight || cells * 4 > kBufferBytes || grid.counts.size() < cells)
        return Result::TooLarge;

    auto cellAt = [&grid, width](int32_t r, int32_t c) -> int {
        return static_cast<uint16_t>(grid.counts[static_cast<std::size_t>(r) * width + c]);
    };
    // Density alpha from the raw counts.
    const bool summed = grid.accumulated;
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c) {
            int raw = cellAt(r, c);
            if (summed && r + 1 < height)
                raw = static_cast<uint16_t>(raw - cellAt(r + 1, c));
            density[(static_cast<std::size_t>(r) * width + c) * 4 + 3] = alphaForCount(raw);
        }

    accumulate(grid);

    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c) {
            const std::size_t p = (static_cast<std::size_t>(r) * width + c) * 4;
            const int index = paletteIndex(cellAt(r, c), height);
            if (index < 0) {
                fill[p] = fill[p + 1] = fill[p + 2] = fill[p + 3] = 0;
                density[p] = density[p + 1] = density[p + 2] = 0;
                continue;
            }
            const ColorMap::Entry e = palette.at(index);
            fill[p] = density[p] = e.r;
            fill[p + 1] = density[p + 1] = e.g;
            fill[p + 2] = density[p + 2] = e.b;
            fill[p + 3] = kFillAlpha;
        }
    return Result::Filled;
}
