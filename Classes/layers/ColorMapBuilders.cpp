/*
 * Builds palettes entry by entry through fill, which reallocates the map to count entries. Each
 * entry comes from its place in the palette: a hue passed through hsvToRgb, a level a = i × 255 /
 * (N − 1) mapped piecewise, or a blend between two fixed colours. The density and waterfall
 * selectors choose a builder from the colour-map code.
 */
#include "ColorMapBuilders.h"

#include <cmath>

namespace {

// Integer part of a non-negative component, as a byte.
uint8_t toByte(float v)
{
    // Written as !(v > 0) so that NaN also gives 0.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    // Truncates: 127.9 gives 127.
    return static_cast<uint8_t>(v);
}

// The fraction i / (N − 1) of the palette, 0 for a one-entry palette.
float position(int32_t i, int32_t count)
{
    return count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
}

// a = the integer part of i × 255 / (N − 1), as a byte.
uint8_t level(int32_t i, int32_t count)
{
    // N = 4: i = 1 gives 255 / 3 = 85, and i = 2 gives 170.
    return count > 1 ? toByte(static_cast<float>(i) * 255.0f / static_cast<float>(count - 1)) : 0;
}

template <typename Fn>
ColorMap& fill(ColorMap& map, int32_t count, Fn entryFor)
{
    // Assigning a fresh map drops the old entries; a count below 1 leaves it empty and the loop
    // does not run.
    map = ColorMap(count);
    for (int32_t i = 0; i < map.count(); ++i)
        map[i] = entryFor(i);
    return map;
}

ColorMap::Entry fromHsv(float hue)
{
    ColorMap::Entry e;
    hsvToRgb(hue, 1.0f, 1.0f, e.r, e.g, e.b);
    return e;
}

float mix(float from, float to, float x)
{
    return from * (1.0f - x) + to * x;
}

} // namespace

void hsvToRgb(float hue, float saturation, float value, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    // At 360, h would be 6 and match no range below, giving black instead of red.
    if (hue == 360.0f)
        hue = 359.99f;
    const float c = value * saturation;
    const float h = hue / 60.0f;
    // x is the middle component: hue 90 gives h = 1.5, |fmod − 1| = 0.5 and x = 0.5 × c.
    const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    const float m = value - c;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    if (h >= 0.0f && h < 1.0f) {
        r = c; g = x;
    } else if (h >= 1.0f && h < 2.0f) {
        r = x; g = c;
    } else if (h >= 2.0f && h < 3.0f) {
        g = c; b = x;
    } else if (h >= 3.0f && h < 4.0f) {
        g = x; b = c;
    } else if (h >= 4.0f && h < 5.0f) {
        r = x; b = c;
    } else if (h >= 5.0f && h < 6.0f) {
        r = c; b = x;
    }
    red = toByte((r + m) * 255.0f);
    green = toByte((g + m) * 255.0f);
    blue = toByte((b + m) * 255.0f);
}

ColorMap& makeRainbowColorMap(ColorMap& map, int32_t count)
{
    // i × 300 first, then the division: 300 × (i / (N − 1)) rounds
    // differently and moves a sixth of the entries by one step.
    return fill(map, count, [count](int32_t i) {
        // Hue runs down from 300 at the first entry to 0 at the last: with N = 7, i = 3 gives 300
        // − 900 / 6 = 150.
        return fromHsv(count > 1 ? 300.0f - static_cast<float>(i) * 300.0f / static_cast<float>(count - 1) : 300.0f);
    });
}

ColorMap& makeSineRainbowColorMap(ColorMap& map, int32_t count)
{
    return fill(map, count, [count](int32_t i) {
        const float x = 1.0f - position(i, count);
        // 6.283 is about 2π, so the sine term is near zero at both ends: the hue goes from about
        // 255 at the first entry to 0 at the last, bent in between.
        return fromHsv((x - 0.1f * std::sin(6.283f * x)) * 255.0f);
    });
}

ColorMap& makeHeatColorMap(ColorMap& map, int32_t count)
{
    return fill(map, count, [count](int32_t i) {
        const uint8_t a = level(i, count);
        ColorMap::Entry e;
        // Three bands: red rises alone up to a = 85, then green rises, and above 170 blue rises,
        // ending at white.
        if (a <= 85) {
            // Red starts at 85 rather than at black: a = 0 gives (85, 0, 0), and a = 85 gives
            // (255, 0, 0).
            const float t = a / 85.0f;
            e.r = toByte(85.0f * (1.0f - t) + 255.0f * t);
        } else if (a <= 170) {
            e.r = 255;
            e.g = toByte(255.0f * ((a - 85) / 85.0f));
        } else {
            e.r = 255;
            e.g = 255;
            e.b = toByte(255.0f * ((a - 170) / 85.0f));
        }
        return e;
    });
}

ColorMap& makeGreyColorMap(ColorMap& map, int32_t count)
{
    return fill(map, count, [count](int32_t i) {
        const uint8_t a = level(i, count);
        return ColorMap::Entry{a, a, a};
    });
}

ColorMap& makeGreenColorMap(ColorMap& map, int32_t count)
{
    return fill(map, count, [count](int32_t i) {
        // Green goes from 50 at the first entry to 255 at the last.
        const float x = level(i, count) / 255.0f;
        return ColorMap::Entry{0, toByte(mix(50.0f, 255.0f, x)), 0};
    });
}

ColorMap& makeBlueGreyColorMap(ColorMap& map, int32_t count)
{
    return fill(map, count, [count](int32_t i) {
        // Blends from (86, 93, 84) at the first entry to (174, 246, 235) at the last.
        const float x = level(i, count) / 255.0f;
        return ColorMap::Entry{toByte(mix(86.0f, 174.0f, x)), toByte(mix(93.0f, 246.0f, x)),
                               toByte(mix(84.0f, 235.0f, x))};
    });
}

ColorMap& makeDensityColorMap(ColorMap& map, int32_t code, int32_t count)
{
    switch (code) {
    case ColorMap::Rainbow: return makeRainbowColorMap(map, count);
    case ColorMap::Heat: return makeHeatColorMap(map, count);
    case ColorMap::BlueGrey: return makeBlueGreyColorMap(map, count);
    case ColorMap::Green: return makeGreenColorMap(map, count);
    // Any unlisted code, negative ones included, gives grey.
    default: return makeGreyColorMap(map, count);
    }
}

ColorMap& makeWaterfallColorMap(ColorMap& map, int32_t code, int32_t count)
{
    // Rainbow is the only code whose waterfall palette differs from its density palette.
    if (code == ColorMap::Rainbow)
        return makeSineRainbowColorMap(map, count);
    return makeDensityColorMap(map, code, count);
}
