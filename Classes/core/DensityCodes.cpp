#include "DensityCodes.h"

#include <algorithm>

#include "DensityGrid.h"

uint8_t DensityCodes::code(int summed, int own)
{
    const int m = std::min(std::max(summed, 0), kCap);
    const int c = std::min(std::max(own, 0), m);
    return static_cast<uint8_t>(m * (m + 1) / 2 + c);
}

int DensityCodes::summedOf(uint8_t code)
{
    int m = 0;
    while (m < kCap && (m + 1) * (m + 2) / 2 <= code)
        ++m;
    return m;
}

int DensityCodes::ownOf(uint8_t code)
{
    const int m = summedOf(code);
    return std::min(code - m * (m + 1) / 2, m);
}

void DensityCodes::build(DensityGrid& grid)
{
    const int32_t width = grid.bins;
    const int32_t height = grid.rows;
    const std::size_t cells = width > 0 && height > 0 ? static_cast<std::size_t>(width) * height : 0;
    if (cells == 0 || grid.counts.size() < cells) {
        grid.image.clear();
        return;
    }
    grid.image.resize(cells);
    for (int32_t c = 0; c < width; ++c) {
        uint16_t total = 0;
        for (int32_t r = height - 1; r >= 0; --r) {
            const std::size_t at = static_cast<std::size_t>(r) * width + c;
            const auto own = static_cast<uint16_t>(grid.counts[at]);
            total = static_cast<uint16_t>(total + own);
            grid.image[at] = code(total, own);
        }
    }
}
