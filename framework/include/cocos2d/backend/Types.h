#pragma once
// Enumerations shared by textures, programs and render commands.
#include <cstdint>

namespace cocos2d {
namespace backend {

// RGBA8888: four bytes a pixel, straight alpha. I8: one byte a pixel, read
// by shaders as (v, v, v, 1) (an intensity); a shader that stores codes in
// it reads them from the red channel.
enum class PixelFormat { RGBA8888, I8 };

enum class BlendFactor {
    ZERO,
    ONE,
    SRC_COLOR,
    ONE_MINUS_SRC_COLOR,
    SRC_ALPHA,
    ONE_MINUS_SRC_ALPHA,
    DST_COLOR,
    ONE_MINUS_DST_COLOR,
    DST_ALPHA,
    ONE_MINUS_DST_ALPHA,
};

enum class BlendOperation { ADD, SUBTRACT, RESERVE_SUBTRACT };

enum class PrimitiveType { POINT, LINE, LINE_STRIP, TRIANGLE, TRIANGLE_STRIP };

enum class VertexFormat { FLOAT4, FLOAT3, FLOAT2, FLOAT, UBYTE4 };

enum class BufferUsage { STATIC, DYNAMIC };

enum class SamplerFilter { NEAREST, LINEAR };

// Attribute locations every program is linked with. Shader files use these
// names (locations need not be written in the shader):
//   a_position  location 0  vec2/vec3/vec4, scene coordinates for sprites
//   a_color     location 1  vec4, straight (non-premultiplied) alpha
//   a_texCoord  location 2  vec2, (0,0) = first pixel of the texture data
constexpr int ATTRIBUTE_POSITION = 0;
constexpr int ATTRIBUTE_COLOR = 1;
constexpr int ATTRIBUTE_TEXCOORD = 2;
constexpr const char* ATTRIBUTE_NAME_POSITION = "a_position";
constexpr const char* ATTRIBUTE_NAME_COLOR = "a_color";
constexpr const char* ATTRIBUTE_NAME_TEXCOORD = "a_texCoord";

// Unsigned GL enum for a factor or primitive.
unsigned int toGLBlendFactor(BlendFactor factor);
unsigned int toGLPrimitive(PrimitiveType type);
// Sets the GL blend state (needs a GL context).
void setBlending(bool enabled, BlendFactor srcRGB, BlendFactor dstRGB, BlendFactor srcAlpha, BlendFactor dstAlpha);

} // namespace backend
} // namespace cocos2d
