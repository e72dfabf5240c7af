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

namespace {

// One row's codes for columns [0, n): each column's running sum taken one
// row further down, the code of (sum, own count) on 16-bit lanes, the top
// set where a column is first reached. Branch-free, so that a run of a
// fixed length vectorizes.
inline void codeRow(const int16_t* __restrict counts, uint16_t* __restrict sums, uint8_t* __restrict codes,
                    int16_t* __restrict tops, int32_t n, int16_t row)
{
    for (int32_t c = 0; c < n; ++c) {
        const auto own = static_cast<uint16_t>(counts[c]);
        const auto total = static_cast<uint16_t>(sums[c] + own);
        sums[c] = total;
        const uint16_t m = total < DensityCodes::kCap ? total : static_cast<uint16_t>(DensityCodes::kCap);
        const uint16_t o = own < m ? own : m;
        codes[c] = static_cast<uint8_t>(m * (m + 1) / 2 + o);
        const int16_t top = tops[c];
        tops[c] = top < 0 && total != 0 ? row : top;
    }
}

} // namespace

void DensityCodes::build(DensityGrid& grid)
{
    const int32_t width = grid.bins;
    const int32_t height = grid.rows;
    const std::size_t cells = width > 0 && height > 0 ? static_cast<std::size_t>(width) * height : 0;
    if (cells == 0 || grid.counts.size() < cells) {
        grid.image.clear();
        grid.columnTops.clear();
        return;
    }
    grid.image.resize(cells);
    grid.columnTops.assign(static_cast<std::size_t>(width), -1);
    // Row by row from the top, each column's running sum kept aside: the
    // grid is read and written in memory order, in runs of 16 columns.
    constexpr int32_t kRun = 16;
    std::vector<uint16_t> totals(static_cast<std::size_t>(width), 0);
    for (int32_t r = height - 1; r >= 0; --r) {
        const std::size_t at = static_cast<std::size_t>(r) * width;
        const int16_t* counts = grid.counts.data() + at;
        uint8_t* codes = grid.image.data() + at;
        const auto row = static_cast<int16_t>(r);
        int32_t c = 0;
        for (; c + kRun <= width; c += kRun)
            codeRow(counts + c, totals.data() + c, codes + c, grid.columnTops.data() + c, kRun, row);
        codeRow(counts + c, totals.data() + c, codes + c, grid.columnTops.data() + c, width - c, row);
    }
}
