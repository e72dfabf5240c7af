// The density image's alpha table, running sums, palette rule and the
// re-upload of an already summed grid.
#include <gtest/gtest.h>

#include <vector>

#include "ColorMapBuilders.h"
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

struct Buffers {
    std::vector<uint8_t> fill = std::vector<uint8_t>(DensityImage::kBufferBytes, 0xEE);
    std::vector<uint8_t> density = std::vector<uint8_t>(DensityImage::kBufferBytes, 0xEE);
    const uint8_t* fillAt(int bins, int r, int c) const { return &fill[(r * bins + c) * 4]; }
    const uint8_t* densityAt(int bins, int r, int c) const { return &density[(r * bins + c) * 4]; }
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

TEST(DensityImage, RunningSumsFromTheTopRow)
{
    // Two columns, three rows (row 0 first).
    DensityGrid g = grid(2, 3, {1, 0, 2, 5, 3, 0});
    DensityImage::accumulate(g);
    EXPECT_EQ(g.counts, (std::vector<int16_t>{6, 5, 5, 5, 3, 0}));
    EXPECT_TRUE(g.accumulated);
    DensityImage::accumulate(g); // already sums: unchanged
    EXPECT_EQ(g.counts, (std::vector<int16_t>{6, 5, 5, 5, 3, 0}));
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
    ColorMap palette;
    makeHeatColorMap(palette, 20);
    Buffers b;
    ASSERT_EQ(DensityImage::build(g, palette, b.fill.data(), b.density.data()), DensityImage::Result::Filled);

    const auto expectEntry = [&](int row, int index, int alpha) {
        const ColorMap::Entry e = palette[index];
        const uint8_t* f = b.fillAt(1, row, 0);
        const uint8_t* d = b.densityAt(1, row, 0);
        EXPECT_EQ(f[0], e.r) << row;
        EXPECT_EQ(f[1], e.g) << row;
        EXPECT_EQ(f[2], e.b) << row;
        EXPECT_EQ(f[3], DensityImage::kFillAlpha) << row;
        EXPECT_EQ(d[0], e.r) << row;
        EXPECT_EQ(d[3], alpha) << row;
    };
    expectEntry(19, 0, 89);  // sum 1, raw 1
    expectEntry(18, 1, 89);  // sum 2, raw 1
    expectEntry(5, 1, 0);    // sum 2, no sweep here: coloured, no density alpha
    expectEntry(0, 19, 237); // sum 20 → last entry; raw 18
}

TEST(DensityImage, UnreachedCellsAreTransparentInBothImages)
{
    DensityGrid g = grid(2, 2, {0, 3, 0, 0});
    ColorMap palette;
    makeGreyColorMap(palette, 2);
    Buffers b;
    DensityImage::build(g, palette, b.fill.data(), b.density.data());
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(b.fillAt(2, r, 0)[3], 0);
        EXPECT_EQ(b.densityAt(2, r, 0)[3], 0);
        EXPECT_EQ(b.densityAt(2, r, 0)[0], 0);
    }
    EXPECT_EQ(b.fillAt(2, 0, 1)[3], DensityImage::kFillAlpha);
}

TEST(DensityImage, EmptyGridClearsEverything)
{
    for (DensityGrid g : {grid(0, 256, {}), grid(768, 0, {})}) {
        Buffers b;
        ColorMap palette;
        EXPECT_EQ(DensityImage::build(g, palette, b.fill.data(), b.density.data()), DensityImage::Result::Cleared);
        EXPECT_EQ(std::vector<uint8_t>(DensityImage::kBufferBytes, 0), b.fill);
        EXPECT_EQ(std::vector<uint8_t>(DensityImage::kBufferBytes, 0), b.density);
    }
}

TEST(DensityImage, GridLargerThanTheTexturesIsLeftAlone)
{
    for (DensityGrid g : {grid(1025, 2, std::vector<int16_t>(2050, 1)), grid(2, 257, std::vector<int16_t>(514, 1)),
                          grid(4, 4, std::vector<int16_t>(3, 1))}) {
        Buffers b;
        ColorMap palette;
        makeGreyColorMap(palette, 4);
        const std::vector<int16_t> before = g.counts;
        EXPECT_EQ(DensityImage::build(g, palette, b.fill.data(), b.density.data()), DensityImage::Result::TooLarge);
        EXPECT_EQ(g.counts, before);
        EXPECT_EQ(b.fill[0], 0xEE);
    }
}

TEST(DensityImage, ReuploadOfASummedGridGivesTheSameImage)
{
    // A resize marks an uploaded grid dirty again: the second build must
    // neither sum again nor lose the raw-count alpha.
    DensityGrid g = grid(3, 4, {4, 0, 1, 2, 0, 0, 0, 7, 0, 1, 1, 25});
    ColorMap palette;
    makeRainbowColorMap(palette, 4);
    Buffers first, second;
    DensityImage::build(g, palette, first.fill.data(), first.density.data());
    const std::vector<int16_t> summed = g.counts;
    EXPECT_TRUE(g.accumulated);
    DensityImage::build(g, palette, second.fill.data(), second.density.data());
    EXPECT_EQ(g.counts, summed);
    EXPECT_EQ(first.fill, second.fill);
    EXPECT_EQ(first.density, second.density);
}
