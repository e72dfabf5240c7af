// The density image as codes (one byte a cell, built with the grid) and
// the palette texture that colours them: the alpha table, running sums,
// the palette rule, unreached cells and the hidden density.
#include <gtest/gtest.h>

#include <vector>

#include "ColorMapBuilders.h"
#include "DensityCodes.h"
#include "DensityGrid.h"
#include "DensityImage.h"

namespace {

DensityGrid grid(int bins, int rows, std::vector<int16_t> counts)
{
    DensityGrid g;
    g.bins = bins;
    g.rows = rows;
    g.counts = std::move(counts);
    g.rebuild = true;
    return g;
}

// The palette texture's entry for a code.
struct Lut {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(DensityImage::kPaletteSize * 4, 0xEE);
    const uint8_t* at(uint8_t code) const { return &rgba[code * 4]; }
};

} // namespace

TEST(DensityImage, AlphaTable)
{
    const int expected[] = {0,   89,  97,  106, 115, 124, 132, 141, 150, 159, 167,
                            176, 185, 193, 202, 211, 220, 228, 237, 246, 255, 255};
    for (int m = 0; m < 22; ++m)
        EXPECT_EQ(DensityImage::alphaForCount(m), expected[m]) << "count " << m;
    EXPECT_EQ(DensityImage::alphaForCount(30000), 255);
}

TEST(DensityImage, PaletteIndexRule)
{
    struct Case {
        int count, height, index;
    };
    for (const Case& c : {Case{0, 256, -1}, Case{1, 256, 0}, Case{2, 256, 13}, Case{19, 256, 234}, Case{20, 256, 255},
                          Case{200, 256, 255}, Case{5, 10, 0}, Case{20, 10, 9}, Case{3, 1, 0}, Case{25, 1, 0}})
        EXPECT_EQ(DensityImage::paletteIndex(c.count, c.height), c.index) << c.count << " of " << c.height;
}

TEST(DensityCodes, EveryPairUpToTheCapRoundTripsInAByte)
{
    for (int m = 0; m <= 25; ++m)
        for (int c = 0; c <= m; ++c) {
            const uint8_t code = DensityCodes::code(m, c);
            EXPECT_LT(code, DensityCodes::kCodeCount);
            EXPECT_EQ(DensityCodes::summedOf(code), std::min(m, 20)) << m << "/" << c;
            EXPECT_EQ(DensityCodes::ownOf(code), std::min(c, 20)) << m << "/" << c;
        }
    EXPECT_EQ(DensityCodes::code(0, 0), 0);
}

TEST(DensityCodes, RunningSumsFromTheTopRowLeaveTheCounts)
{
    // Two columns, three rows (row 0 first): sums 6 5 / 5 5 / 3 0.
    DensityGrid g = grid(2, 3, {1, 0, 2, 5, 3, 0});
    DensityCodes::build(g);
    using C = DensityCodes;
    EXPECT_EQ(g.image, (std::vector<uint8_t>{C::code(6, 1), C::code(5, 0), C::code(5, 2), C::code(5, 5), C::code(3, 3),
                                             C::code(0, 0)}));
    EXPECT_EQ(g.counts, (std::vector<int16_t>{1, 0, 2, 5, 3, 0}));
    EXPECT_EQ(g.columnTops, (std::vector<int16_t>{2, 1})); // the highest reached rows
    DensityGrid unreached = grid(2, 2, {0, 4, 0, 0});
    DensityCodes::build(unreached);
    EXPECT_EQ(unreached.columnTops, (std::vector<int16_t>{-1, 0}));
    const std::vector<uint8_t> first = g.image;
    DensityCodes::build(g); // built again (a re-upload): the same image
    EXPECT_EQ(g.image, first);
}

// A grid wider than one run of columns, with sums past the cap: each cell
// is the code of its column's sum from the top and its own count.
TEST(DensityCodes, EveryCellOfAWideGridMatchesItsSums)
{
    const int bins = 37;
    const int rows = 6;
    std::vector<int16_t> counts(bins * rows);
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] = static_cast<int16_t>((i * 7919) % 13 < 5 ? 0 : (i * 104729) % 17);
    DensityGrid g = grid(bins, rows, counts);
    DensityCodes::build(g);
    ASSERT_EQ(g.image.size(), counts.size());
    for (int c = 0; c < bins; ++c) {
        int sum = 0;
        int top = -1;
        for (int r = rows - 1; r >= 0; --r) {
            const int own = counts[r * bins + c];
            sum += own;
            if (top < 0 && sum > 0)
                top = r;
            EXPECT_EQ(g.image[r * bins + c], DensityCodes::code(sum, own)) << "column " << c << " row " << r;
        }
        EXPECT_EQ(g.columnTops[c], top) << "column " << c;
    }
}

TEST(DensityCodes, EmptyOrShortGridsGiveNoImage)
{
    for (DensityGrid g : {grid(0, 256, {}), grid(768, 0, {}), grid(4, 4, std::vector<int16_t>(3, 1))}) {
        g.image.assign(5, 7);
        g.columnTops.assign(5, 1);
        DensityCodes::build(g);
        EXPECT_TRUE(g.image.empty());
        EXPECT_TRUE(g.columnTops.empty());
    }
}

TEST(DensityImage, ColoursFromSumsAlphaFromRawCounts)
{
    // One column, 20 rows: 1 sweep at row 19 (the top), 1 at row 18,
    // 18 at row 0. Summed: rows 19, 18 → 1, 2; rows 1..17 → 2; row 0 → 20.
    std::vector<int16_t> counts(20, 0);
    counts[19] = 1;
    counts[18] = 1;
    counts[0] = 18;
    DensityGrid g = grid(1, 20, counts);
    DensityCodes::build(g);
    ColorMap palette;
    makeHeatColorMap(palette, 20);
    Lut lut;
    DensityImage::buildPalette(palette, 20, false, lut.rgba.data());

    const auto expectEntry = [&](int row, int index, int alpha) {
        const ColorMap::Entry e = palette[index];
        const uint8_t* p = lut.at(g.image[static_cast<size_t>(row)]);
        EXPECT_EQ(p[0], e.r) << row;
        EXPECT_EQ(p[1], e.g) << row;
        EXPECT_EQ(p[2], e.b) << row;
        EXPECT_EQ(p[3], alpha) << row;
    };
    expectEntry(19, 0, 89);  // sum 1, raw 1
    expectEntry(18, 1, 89);  // sum 2, raw 1
    expectEntry(5, 1, 0);    // sum 2, no sweep here: coloured, no density alpha
    expectEntry(0, 19, 237); // sum 20 → last entry; raw 18
}

TEST(DensityImage, UnreachedCellsAreTransparentAndAHiddenDensityKeepsTheColours)
{
    ColorMap palette;
    makeGreyColorMap(palette, 256);
    Lut shown, hidden;
    DensityImage::buildPalette(palette, 256, false, shown.rgba.data());
    DensityImage::buildPalette(palette, 256, true, hidden.rgba.data());
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(shown.at(0)[k], 0) << "no sweep reached it";
        EXPECT_EQ(shown.at(255)[k], 0) << "no cell has this code";
    }
    const uint8_t code = DensityCodes::code(20, 20);
    EXPECT_EQ(shown.at(code)[0], palette[255].r);
    EXPECT_EQ(shown.at(code)[3], 255);
    EXPECT_EQ(hidden.at(code)[0], palette[255].r);
    EXPECT_EQ(hidden.at(code)[3], 0);
}
