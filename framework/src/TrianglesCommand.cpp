/*
 * A render command that holds its own copy of a triangle list, along with its texture, blend
 * function, transform and optional program state. init fills it each frame. execute transforms the
 * vertices to scene space on the CPU, unrolls the indices and draws plain triangles with OpenGL,
 * using a shared default program when none was given. The command keeps a reference to its texture
 * and program state until they are replaced or the command is destroyed.
 */
#include "cocos2d/TrianglesCommand.h"

#include "cocos2d/Director.h"
#include "cocos2d/Macros.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/backend/Program.h"
#include "cocos2d/backend/ProgramState.h"
#include "cocos2d/backend/TextureBackend.h"

#include <epoxy/gl.h>

#include <cstddef>

namespace cocos2d {

namespace {

const backend::VertexLayout& spriteLayout()
{
    // Built once: position as three floats, colour as four bytes normalised to 0..1, and texture
    // coordinates as two floats. Each sits at its offset within V3F_C4B_T2F, with the struct's
    // size as the stride.
    static const backend::VertexLayout layout = [] {
        backend::VertexLayout l;
        l.setAttribute(backend::ATTRIBUTE_NAME_POSITION, backend::ATTRIBUTE_POSITION, backend::VertexFormat::FLOAT3,
                       offsetof(V3F_C4B_T2F, vertices), false);
        l.setAttribute(backend::ATTRIBUTE_NAME_COLOR, backend::ATTRIBUTE_COLOR, backend::VertexFormat::UBYTE4,
                       offsetof(V3F_C4B_T2F, colors), true);
        l.setAttribute(backend::ATTRIBUTE_NAME_TEXCOORD, backend::ATTRIBUTE_TEXCOORD, backend::VertexFormat::FLOAT2,
                       offsetof(V3F_C4B_T2F, texCoords), false);
        l.setLayout(sizeof(V3F_C4B_T2F));
        return l;
    }();
    return layout;
}

backend::ProgramState* defaultSpriteState()
{
    // One state for every command without its own, never freed; execute sets its uniforms again
    // each time.
    static auto* state = new backend::ProgramState(
        backend::Program::getBuiltinProgram(backend::ProgramType::POSITION_TEXTURE_COLOR));
    return state;
}

} // namespace

TrianglesCommand::TrianglesCommand() : RenderCommand(Type::TRIANGLES_COMMAND)
{
}

TrianglesCommand::~TrianglesCommand()
{
    CC_SAFE_RELEASE(_texture);
    CC_SAFE_RELEASE(_programState);
}

void TrianglesCommand::setTexture(Texture2D* texture)
{
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(_texture);
    _texture = texture;
}

void TrianglesCommand::setProgramState(backend::ProgramState* state)
{
    CC_SAFE_RETAIN(state);
    CC_SAFE_RELEASE(_programState);
    _programState = state;
}

void TrianglesCommand::init(float globalOrder, Texture2D* texture, const BlendFunc& blendFunc,
                            const Triangles& triangles, const Mat4& modelView, backend::ProgramState* programState)
{
    _globalOrder = globalOrder;
    setTexture(texture);
    setProgramState(programState);
    _blendFunc = blendFunc;
    _modelView = modelView;
    // A null pointer gives an empty list, whatever the count.
    _vertices.assign(triangles.verts, triangles.verts + (triangles.verts ? triangles.vertCount : 0));
    _indices.assign(triangles.indices, triangles.indices + (triangles.indices ? triangles.indexCount : 0));
}

std::vector<V3F_C4B_T2F> TrianglesCommand::getSceneVertices() const
{
    std::vector<V3F_C4B_T2F> out;
    // One output vertex per index: a quad's four vertices and six indices give six.
    out.reserve(_indices.size());
    for (unsigned short index : _indices) {
        // Indices past the end of the vertices are skipped.
        if (index >= _vertices.size())
            continue;
        V3F_C4B_T2F vertex = _vertices[index];
        // Positions are moved into scene space here, so the default program needs only the
        // projection.
        _modelView.transformPoint(&vertex.vertices);
        out.push_back(vertex);
    }
    return out;
}

void TrianglesCommand::execute(Renderer* /*renderer*/)
{
    const std::vector<V3F_C4B_T2F> vertices = getSceneVertices();
    if (vertices.empty() || !_texture)
        return;
    backend::ProgramState* state = _programState;
    if (!state) {
        state = defaultSpriteState();
        const Mat4& projection = Director::getInstance()->getMatrix(Director::MATRIX_STACK_PROJECTION);
        // The projection alone, since the vertices already carry the model-view transform; a
        // program state given by the caller is used as it is set.
        state->setUniform(state->getUniformLocation("u_MVPMatrix"), projection.m, sizeof projection.m);
        state->setTexture(state->getUniformLocation("u_texture"), 0, _texture->getBackendTexture());
    }
    if (!state->apply())
        return;
    // When the state has no texture bound, the command's texture goes to unit 0.
    if (!state->getTexture(0))
        _texture->getBackendTexture()->apply(0);
    // The same factors apply to colour and alpha; BlendFunc::DISABLE turns blending off.
    backend::setBlending(_blendFunc != BlendFunc::DISABLE, _blendFunc.src, _blendFunc.dst, _blendFunc.src,
                         _blendFunc.dst);
    _buffer.upload(vertices.data(), vertices.size() * sizeof(V3F_C4B_T2F));
    spriteLayout().apply(*state->getProgram());
    // Drawn without indices, since getSceneVertices has already unrolled them.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
}

} // namespace cocos2d
