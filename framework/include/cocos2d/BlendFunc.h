#pragma once
// Source and destination blend factors of a drawing node.
//
// The framework keeps straight (non-premultiplied) alpha everywhere: PNG
// textures, glyph atlases and vertex colours. ALPHA_NON_PREMULTIPLIED
// (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) is therefore the default of sprites,
// labels and draw nodes, and a node told to use it explicitly looks the same.
#include "cocos2d/backend/Types.h"

namespace cocos2d {

struct BlendFunc {
    backend::BlendFactor src = backend::BlendFactor::SRC_ALPHA;
    backend::BlendFactor dst = backend::BlendFactor::ONE_MINUS_SRC_ALPHA;

    static const BlendFunc DISABLE;
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;

    bool operator==(const BlendFunc& other) const { return src == other.src && dst == other.dst; }
    bool operator!=(const BlendFunc& other) const { return !(*this == other); }
};

} // namespace cocos2d
