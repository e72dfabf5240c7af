#pragma once
// Draws textured, coloured triangles (sprite and label quads). The vertices
// are given in the node's own space and transformed to scene coordinates on
// the CPU when the command runs, so the program's u_MVPMatrix is the
// director's projection alone. Without a program state of its own the
// command uses the framework's sprite program and sets u_MVPMatrix and
// u_texture itself; a custom program state gets the texture bound to slot 0
// and otherwise keeps the uniforms its owner set.
#include "cocos2d/BlendFunc.h"
#include "cocos2d/Mat4.h"
#include "cocos2d/RenderCommand.h"
#include "cocos2d/V3F_C4B_T2F.h"
#include "cocos2d/backend/VertexBuffer.h"

#include <vector>

namespace cocos2d {

class Texture2D;
namespace backend {
class ProgramState;
class TextureBackend;
}

class TrianglesCommand : public RenderCommand {
public:
    struct Triangles {
        const V3F_C4B_T2F* verts = nullptr;
        const unsigned short* indices = nullptr;
        int vertCount = 0;
        int indexCount = 0;
    };

    TrianglesCommand();
    ~TrianglesCommand() override;

    // Copies the triangles; the texture and program state are retained
    // until the next init or the command's end.
    void init(float globalOrder, Texture2D* texture, const BlendFunc& blendFunc, const Triangles& triangles,
              const Mat4& modelView, backend::ProgramState* programState = nullptr);

    // The triangle vertices in scene coordinates, three per triangle.
    std::vector<V3F_C4B_T2F> getSceneVertices() const;
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    Texture2D* getTexture() const { return _texture; }

    void execute(Renderer* renderer) override;

private:
    void setTexture(Texture2D* texture);
    void setProgramState(backend::ProgramState* state);

    Texture2D* _texture = nullptr;
    backend::ProgramState* _programState = nullptr;
    BlendFunc _blendFunc;
    std::vector<V3F_C4B_T2F> _vertices;
    std::vector<unsigned short> _indices;
    Mat4 _modelView;
    backend::VertexBuffer _buffer;
};

} // namespace cocos2d
