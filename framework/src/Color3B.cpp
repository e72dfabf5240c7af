/*
 * Defines the named opaque RGB constants and the conversions from the four-channel types, which
 * drop alpha.
 */
#include "cocos2d/Color3B.h"

#include "cocos2d/Color4B.h"
#include "cocos2d/Color4F.h"

namespace cocos2d {

const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

Color3B::Color3B(const Color4B& c) : r(c.r), g(c.g), b(c.b) {}

// Going through Color4B gives float channels its clamping and rounding, so 0.5 becomes 128.
Color3B::Color3B(const Color4F& c) : Color3B(Color4B(c)) {}

} // namespace cocos2d
