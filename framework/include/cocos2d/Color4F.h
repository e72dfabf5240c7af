/*
 * An RGBA colour with float channels, convertible from the byte colours by dividing each channel
 * by 255.
 */
#pragma once
// A colour with alpha, float channels in 0..1.
#include "cocos2d/Color3B.h"
#include "cocos2d/Color4B.h"

namespace cocos2d {

struct Color4F {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F BLUE;
    static const Color4F GREEN;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;

    // All four channels 0: transparent black.
    constexpr Color4F() = default;
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Each byte becomes c / 255: 128 gives about 0.502, 255 gives 1; alpha defaults to 1, fully
    // opaque.
    explicit Color4F(const Color3B& c, float aa = 1.0f) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(aa) {}
    // Alpha is scaled like the colour channels, so a byte alpha of 51 gives 0.2.
    explicit Color4F(const Color4B& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

    // Exact float comparison with no tolerance, so values reached by different arithmetic may
    // compare unequal.
    bool operator==(const Color4F& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const Color4F& c) const { return !(*this == c); }
};

} // namespace cocos2d
