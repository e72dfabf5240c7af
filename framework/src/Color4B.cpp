/*
 * Defines the named byte colours with full alpha and converts float colours to bytes one channel
 * at a time.
 */
#include "cocos2d/Color4B.h"

#include <algorithm>
#include <cmath>

#include "cocos2d/Color4F.h"

namespace cocos2d {

namespace {
// Clamping to 0..1 before scaling makes out-of-range floats saturate, and the result is rounded to
// nearest: 1.2 gives 255, -0.1 gives 0 and 0.2 gives 51.
uint8_t toByte(float channel)
{
    return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}
} // namespace

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);

Color4B::Color4B(const Color4F& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)), a(toByte(c.a)) {}

} // namespace cocos2d
