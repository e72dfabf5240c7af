/*
 * An RGBA colour with one byte per channel, built from channel values, from a Color3B plus alpha,
 * or from a Color4F.
 */
#pragma once
// A colour with alpha, byte channels.
#include <cstdint>

#include "cocos2d/Color3B.h"

namespace cocos2d {

struct Color4F;

struct Color4B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B BLUE;
    static const Color4B GREEN;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;

    // All four channels 0: transparent black.
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t rr, uint8_t gg, uint8_t bb, uint8_t aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Alpha defaults to fully opaque: Color3B(10, 20, 30) becomes (10, 20, 30, 255).
    explicit Color4B(const Color3B& c, uint8_t aa = 255) : r(c.r), g(c.g), b(c.b), a(aa) {}
    // Declared here, with Color4F only forward-declared; defined elsewhere.
    explicit Color4B(const Color4F& c);

    // Equal only when all four bytes match, alpha included.
    bool operator==(const Color4B& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const Color4B& c) const { return !(*this == c); }
};

} // namespace cocos2d
