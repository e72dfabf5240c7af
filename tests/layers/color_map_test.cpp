// Palettes and hsvToRgb as tables.
#include <gtest/gtest.h>

#include <string>

#include "ColorMapBuilders.h"

namespace {

// Plain ints, so a failed check prints numbers instead of characters.
struct Rgb {
    int r, g, b;
};

Rgb hsv(float hue, float s, float v)
{
    // Zero start values mean any channel hsvToRgb leaves unset reads as 0.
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

// Hue is in degrees, and saturation and value run from 0 to 1. Components are scaled by 255 and
// truncated: hue 120 at saturation 0.5 gives 255 × 0.5 = 127.5, which becomes 127.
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
    // Hue 360 gives the same red as a hue just below it, so the top of the range doesn't wrap to
    // another colour.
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
    // The heat map runs from dark red at entry 0, through red at 85 and orange at 128, to white at
    // 255.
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

    // The rainbow runs from hue 300 down to 0. Entry 153 has hue 300 − 153 × 300 / 255 = 120.
    makeRainbowColorMap(map, 256);
    expectEntry(map, 0, {255, 0, 255});  // violet
    expectEntry(map, 153, {0, 255, 0});  // hue 120
    expectEntry(map, 255, {255, 0, 0});  // red
    makeSineRainbowColorMap(map, 256);
    expectEntry(map, 0, {63, 0, 255});
    expectEntry(map, 255, {255, 0, 0});
}

// The whole 256-entry rainbow, entry i as rrggbb: hsvToRgb of the hue
// 300 − i × 300 / 255 computed in single precision, product before quotient.
TEST(ColorMaps, RainbowTable)
{
    const char* const golden =
        "ff00fff900fff500ffef00ffeb00ffe600ffe000ffdc00ffd700ffd200ffcd00ffc800ffc300ffbd00ffb800ffb300ff"
        "af00ffa900ffa400ff9f00ff9a00ff9600ff9000ff8b00ff8700ff8100ff7d00ff7700ff7300ff6e00ff6800ff6400ff"
        "5f00ff5a00ff5500ff4f00ff4b00ff4600ff4000ff3b00ff3700ff3100ff2c00ff2700ff2200ff1e00ff1800ff1400ff"
        "0f00ff0900ff0500ff0000ff0004ff0009ff000fff0013ff0018ff001dff0023ff0028ff002cff0032ff0037ff003bff"
        "0041ff0045ff004bff004fff0054ff0059ff005eff0064ff0068ff006eff0073ff0077ff007dff0081ff0087ff008bff"
        "0090ff0096ff009aff00a0ff00a5ff00aaff00afff00b3ff00b9ff00bdff00c3ff00c7ff00ccff00d2ff00d6ff00dbff"
        "00e1ff00e6ff00ebff00efff00f5ff00faff00ffff00fffa00fff500ffef00ffeb00ffe600ffe100ffdb00ffd700ffd1"
        "00ffcc00ffc700ffc300ffbe00ffb900ffb300ffaf00ffaa00ffa500ffa000ff9a00ff9500ff9000ff8b00ff8700ff82"
        "00ff7c00ff7700ff7300ff6e00ff6900ff6400ff5e00ff5900ff5400ff4f00ff4b00ff4500ff4000ff3b00ff3700ff32"
        "00ff2d00ff2700ff2300ff1d00ff1800ff1300ff0f00ff0900ff0400ff0004ff0009ff000fff0014ff0019ff001dff00"
        "22ff0027ff002dff0032ff0037ff003bff0040ff0045ff004bff0050ff0055ff0059ff005eff0064ff0069ff006dff00"
        "73ff0077ff007cff0082ff0087ff008bff0091ff0095ff009aff00a0ff00a5ff00a9ff00aeff00b3ff00b9ff00beff00"
        "c3ff00c7ff00ccff00d1ff00d7ff00dcff00e1ff00e5ff00eaff00efff00f5ff00faff00ffff00fffa00fff500ffef00"
        "ffea00ffe500ffe100ffdc00ffd700ffd100ffcc00ffc800ffc300ffbe00ffb900ffb300ffaf00ffaa00ffa400ffa000"
        "ff9a00ff9600ff9000ff8b00ff8700ff8100ff7d00ff7700ff7300ff6e00ff6800ff6400ff5e00ff5a00ff5500ff4f00"
        "ff4b00ff4500ff4100ff3b00ff3600ff3200ff2c00ff2800ff2200ff1e00ff1900ff1300ff0f00ff0900ff0500ff0000";
    ColorMap map;
    makeRainbowColorMap(map, 256);
    ASSERT_EQ(map.count(), 256);
    // Each entry takes six hex digits from the golden string and splits them into r, g and b by
    // shifts and masks.
    for (int i = 0; i < 256; ++i) {
        const unsigned long rgb = std::stoul(std::string(golden + 6 * i, 6), nullptr, 16);
        expectEntry(map, i, {static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                             static_cast<int>(rgb & 0xFF)});
    }
}

TEST(ColorMaps, CodesAndSmallPalettes)
{
    ColorMap a, b;
    // Code 0 gives the rainbow for density and the sine rainbow for waterfall, matching entry by
    // entry at 16 entries.
    makeDensityColorMap(a, 0, 16);
    makeRainbowColorMap(b, 16);
    expectEntry(a, 7, {b[7].r, b[7].g, b[7].b});
    makeWaterfallColorMap(a, 0, 16);
    makeSineRainbowColorMap(b, 16);
    expectEntry(a, 7, {b[7].r, b[7].g, b[7].b});
    // The other codes tried, including negative and 255, each give entry 200 as (200, 200, 200),
    // the same value the grey map gives.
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
    // Reading past an empty map returns a zero colour rather than failing.
    EXPECT_EQ(a.at(3).r, 0);
    // Copies are deep.
    makeGreyColorMap(a, 4);
    // The copy keeps grey entry 1 of 4, 1 × 255 / 3 = 85, after the source entry changes.
    ColorMap copy(a);
    a[1].r = 9;
    EXPECT_EQ(copy[1].r, 85);
    EXPECT_EQ(ColorMap::bytesPerEntry(), 3);
}
