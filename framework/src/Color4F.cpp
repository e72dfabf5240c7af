/*
 * Defines the named fully opaque float colours on a 0..1 scale. Converted through Color4B,
 * ORANGE's 0.5 green becomes 128 and GRAY's 0.65 becomes 166.
 */
#include "cocos2d/Color4F.h"

namespace cocos2d {

const Color4F Color4F::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const Color4F Color4F::YELLOW(1.0f, 1.0f, 0.0f, 1.0f);
const Color4F Color4F::BLUE(0.0f, 0.0f, 1.0f, 1.0f);
const Color4F Color4F::GREEN(0.0f, 1.0f, 0.0f, 1.0f);
const Color4F Color4F::RED(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::MAGENTA(1.0f, 0.0f, 1.0f, 1.0f);
const Color4F Color4F::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::ORANGE(1.0f, 0.5f, 0.0f, 1.0f);
const Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1.0f);

} // namespace cocos2d
