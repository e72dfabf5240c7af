/*
 * Builds a program state that draws a sprite in greyscale, and keeps its projection uniform in
 * step with the director's projection.
 */
#include "GrayProgram.h"

#include "cocos2d/Director.h"
#include "cocos2d/backend/Program.h"
#include "cocos2d/backend/ProgramState.h"

namespace cocos2d {
namespace ui {

namespace {

// The fragment stage reduces the tinted texel to the standard luma weighting and keeps its alpha.
const char* const GRAY_FRAG = R"(#version 330 core
in vec2 v_texCoord;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 fragColor;
void main()
{
    vec4 c = v_color * texture(u_texture, v_texCoord);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    fragColor = vec4(grey, grey, grey, c.a);
}
)";

} // namespace

backend::ProgramState* createGrayProgramState()
{
    // The sprite program's vertex stage with a grey fragment stage.
    const std::string& vertex =
        backend::Program::getBuiltinProgram(backend::ProgramType::POSITION_TEXTURE_COLOR)->getVertexSource();
    auto* state = new backend::ProgramState(vertex, GRAY_FRAG);
    // The projection is set at once, so the state can draw in the frame it is created.
    updateGrayProjection(state);
    return state;
}

void updateGrayProjection(backend::ProgramState* state)
{
    const Mat4& projection = Director::getInstance()->getMatrix(Director::MATRIX_STACK_PROJECTION);
    // The whole 4x4 projection matrix goes into u_MVPMatrix.
    state->setUniform(state->getUniformLocation("u_MVPMatrix"), projection.m, sizeof projection.m);
}

} // namespace ui
} // namespace cocos2d
