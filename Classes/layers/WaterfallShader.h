#pragma once

namespace cocos2d {
namespace backend {
class ProgramState;
}
} // namespace cocos2d

// The program that draws the density image and the waterfall's rows: each
// fragment takes exactly the texel under it (no blending between cells),
// tinted by the vertex colour. Uniforms: u_MVPMatrix (the projection: the
// sprite vertices are in scene coordinates), u_texture, and textureSize
// (the texture's width and height in pixels, two floats).
namespace WaterfallShader {

constexpr const char* kVertexShaderFile = "shaders/WaterfallShader.vsh";
constexpr const char* kFragmentShaderFile = "shaders/WaterfallShader.fsh";

// A new program state from the two files, owned by the caller (release
// it); null when either file is missing or empty.
cocos2d::backend::ProgramState* createProgramState();

} // namespace WaterfallShader
