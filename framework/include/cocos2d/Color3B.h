/*
 * An RGB colour with one byte per channel, comparable channel by channel and convertible from the
 * alpha colour types.
 */
#pragma once
// An opaque colour with byte channels.
#include <cstdint>

namespace cocos2d {

// Only declared here, as the conversion constructors below take them by reference.
struct Color4B;
struct Color4F;

struct Color3B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B BLUE;
    static const Color3B GREEN;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;

    // All channels 0: black.
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t rr, uint8_t gg, uint8_t bb) : r(rr), g(gg), b(bb) {}
    // Explicit, so a colour with alpha never silently loses it.
    explicit Color3B(const Color4B& c);
    explicit Color3B(const Color4F& c);

    // Exact comparison of all three channels.
    bool equals(const Color3B& c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator==(const Color3B& c) const { return equals(c); }
    bool operator!=(const Color3B& c) const { return !equals(c); }
};

} // namespace cocos2d
