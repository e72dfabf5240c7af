/*
 * Defines the four named source/destination factor pairs; DISABLE is the pair that
 * CustomCommand::init compares against to turn blending off.
 */
#include "cocos2d/BlendFunc.h"

namespace cocos2d {

using backend::BlendFactor;

const BlendFunc BlendFunc::DISABLE{BlendFactor::ONE, BlendFactor::ZERO};
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{BlendFactor::ONE, BlendFactor::ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{BlendFactor::SRC_ALPHA, BlendFactor::ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ADDITIVE{BlendFactor::SRC_ALPHA, BlendFactor::ONE};

} // namespace cocos2d
