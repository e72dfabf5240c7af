#pragma once

#include <cstdint>

#include "ColorMap.h"

// Palette builders. Each fills `map` with `count` entries and returns it.
// For entry i of N, a = the integer part of i × 255 / (N − 1); a palette of
// one entry takes a = 0 (its only entry is the palette's first colour), and
// a count below 1 gives an empty palette.
ColorMap& makeRainbowColorMap(ColorMap& map, int32_t count);
ColorMap& makeSineRainbowColorMap(ColorMap& map, int32_t count);
ColorMap& makeHeatColorMap(ColorMap& map, int32_t count);
ColorMap& makeGreyColorMap(ColorMap& map, int32_t count);
ColorMap& makeGreenColorMap(ColorMap& map, int32_t count);
ColorMap& makeBlueGreyColorMap(ColorMap& map, int32_t count);

// The density image's palette for a colour-map code (ColorMap::Code; any
// other code is grey).
ColorMap& makeDensityColorMap(ColorMap& map, int32_t code, int32_t count);
// The waterfall's palette: as the density image's, but code 0 is the sine
// rainbow.
ColorMap& makeWaterfallColorMap(ColorMap& map, int32_t code, int32_t count);

// Hue in degrees (360 counts as 359.99; outside 0..360 the pre-sum is
// black, leaving the grey level value − saturation × value), saturation and
// value 0..1; each output is the integer part of (component + m) × 255.
void hsvToRgb(float hue, float saturation, float value, uint8_t& red, uint8_t& green, uint8_t& blue);
