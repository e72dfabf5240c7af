// Palettes and hsvToRgb as tables.
#include <gtest/gtest.h>

#include "ColorMapBuilders.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb hsv(float hue, float s, float v)
{
    uint8_t r = 0, g = 0, b = 0;
    hsvToRgb(hue, s, v, r, g, b);
    return {r, g, b};
}

void expectEntry(const ColorMap& map, int i, Rgb rgb)
{
    EXPECT_EQ(map[i].r, rgb.r) << "entry " << i;
    EXPECT_EQ(map[i].g, rgb.g) << "entry " << i;
    EXPECT_EQ(map[i].b, rgb.b) << "entry " << i;
}

} // namespace

TEST(HsvToRgb, Table)
{
    struct Case {
        float hue, s, v;
        Rgb rgb;
    };
    for (const Case& c : {
             Case{0, 1, 1, {255, 0, 0}},
             Case{60, 1, 1, {255, 255, 0}},
             Case{120, 1, 1, {0, 255, 0}},
             Case{180, 1, 1, {0, 255, 255}},
             Case{240, 1, 1, {0, 0, 255}},
             Case{300, 1, 1, {255, 0, 255}},
             Case{120, 0.5f, 1, {127, 255, 127}},
             Case{-10, 1, 1, {0, 0, 0}},        // below 0: black at full saturation
             Case{400, 0.5f, 0.8f, {102, 102, 102}}, // above 360: grey value − s × value
             Case{720, 0, 1, {255, 255, 255}},
         }) {
        const Rgb got = hsv(c.hue, c.s, c.v);
        EXPECT_EQ(got.r, c.rgb.r) << c.hue;
        EXPECT_EQ(got.g, c.rgb.g) << c.hue;
        EXPECT_EQ(got.b, c.rgb.b) << c.hue;
    }
    const Rgb at360 = hsv(360, 1, 1);
    const Rgb below = hsv(359.99f, 1, 1);
    EXPECT_EQ(at360.r, below.r);
    EXPECT_EQ(at360.g, below.g);
    EXPECT_EQ(at360.b, below.b);
    EXPECT_EQ(at360.r, 255);
}

TEST(ColorMaps, EntriesOf256)
{
    ColorMap map;
    makeHeatColorMap(map, 256);
    ASSERT_EQ(map.count(), 256);
    expectEntry(map, 0, {85, 0, 0});
    expectEntry(map, 85, {255, 0, 0});
    expectEntry(map, 128, {255, 129, 0});
    expectEntry(map, 255, {255, 255, 255});

    makeGreyColorMap(map, 256);
    expectEntry(map, 100, {100, 100, 100});
    makeGreenColorMap(map, 256);
    expectEntry(map, 0, {0, 50, 0});
    expectEntry(map, 255, {0, 255, 0});
    makeBlueGreyColorMap(map, 256);
    expectEntry(map, 0, {86, 93, 84});
    expectEntry(map, 255, {174, 246, 235});

    makeRainbowColorMap(map, 256);
    expectEntry(map, 0, {255, 0, 255});  // violet
    expectEntry(map, 153, {0, 255, 0});  // hue 120
    expectEntry(map, 255, {255, 0, 0});  // red
    makeSineRainbowColorMap(map, 256);
    expectEntry(map, 0, {63, 0, 255});
    expectEntry(map, 255, {255, 0, 0});
}

TEST(ColorMaps, CodesAndSmallPalettes)
{
    ColorMap a, b;
    makeDensityColorMap(a, 0, 16);
    makeRainbowColorMap(b, 16);
    expectEntry(a, 7, {b[7].r, b[7].g, b[7].b});
    makeWaterfallColorMap(a, 0, 16);
    makeSineRainbowColorMap(b, 16);
    expectEntry(a, 7, {b[7].r, b[7].g, b[7].b});
    for (int code : {4, 7, 255, -1}) {
        makeDensityColorMap(a, code, 256);
        expectEntry(a, 200, {200, 200, 200});
        makeWaterfallColorMap(a, code, 256);
        expectEntry(a, 200, {200, 200, 200});
    }
    // One entry: the palette's first colour, no division by zero.
    makeHeatColorMap(a, 1);
    ASSERT_EQ(a.count(), 1);
    expectEntry(a, 0, {85, 0, 0});
    makeRainbowColorMap(a, 1);
    expectEntry(a, 0, {255, 0, 255});
    makeGreyColorMap(a, 0);
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.at(3).r, 0);
    // Copies are deep.
    makeGreyColorMap(a, 4);
    ColorMap copy(a);
    a[1].r = 9;
    EXPECT_EQ(copy[1].r, 85);
    EXPECT_EQ(ColorMap::bytesPerEntry(), 3);
}
