/*
 * Maps the renderer's blend-factor and primitive enums to GL constants and sets the blend state;
 * an unlisted value falls back to GL_ONE or GL_TRIANGLES.
 */
#include "cocos2d/backend/Types.h"

#include <epoxy/gl.h>

namespace cocos2d {
namespace backend {

unsigned int toGLBlendFactor(BlendFactor factor)
{
    switch (factor) {
    case BlendFactor::ZERO: return GL_ZERO;
    case BlendFactor::ONE: return GL_ONE;
    case BlendFactor::SRC_COLOR: return GL_SRC_COLOR;
    case BlendFactor::ONE_MINUS_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SRC_ALPHA: return GL_SRC_ALPHA;
    case BlendFactor::ONE_MINUS_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DST_COLOR: return GL_DST_COLOR;
    case BlendFactor::ONE_MINUS_DST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DST_ALPHA: return GL_DST_ALPHA;
    case BlendFactor::ONE_MINUS_DST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

unsigned int toGLPrimitive(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::POINT: return GL_POINTS;
    case PrimitiveType::LINE: return GL_LINES;
    case PrimitiveType::LINE_STRIP: return GL_LINE_STRIP;
    case PrimitiveType::TRIANGLE: return GL_TRIANGLES;
    case PrimitiveType::TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    }
    return GL_TRIANGLES;
}

// With blending on, colour and alpha take separate factors combined by addition; with it off, the
// GL factors are left unchanged.
void setBlending(bool enabled, BlendFactor srcRGB, BlendFactor dstRGB, BlendFactor srcAlpha, BlendFactor dstAlpha)
{
    if (!enabled) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // The equation is reset to addition every time, so a subtract or min/max equation set
    // elsewhere does not carry over.
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(toGLBlendFactor(srcRGB), toGLBlendFactor(dstRGB), toGLBlendFactor(srcAlpha),
                        toGLBlendFactor(dstAlpha));
}

} // namespace backend
} // namespace cocos2d
