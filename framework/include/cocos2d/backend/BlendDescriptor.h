#pragma once
// Blend state of one draw: off, or on with separate colour and alpha factors.
#include "cocos2d/backend/Types.h"

namespace cocos2d {
namespace backend {

struct BlendDescriptor {
    bool blendEnabled = false;
    BlendOperation rgbBlendOperation = BlendOperation::ADD;
    BlendOperation alphaBlendOperation = BlendOperation::ADD;
    BlendFactor sourceRGBBlendFactor = BlendFactor::ONE;
    BlendFactor destinationRGBBlendFactor = BlendFactor::ZERO;
    BlendFactor sourceAlphaBlendFactor = BlendFactor::ONE;
    BlendFactor destinationAlphaBlendFactor = BlendFactor::ZERO;
};

} // namespace backend
} // namespace cocos2d
