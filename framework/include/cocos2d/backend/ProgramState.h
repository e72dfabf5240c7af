#pragma once
// A program with its uniform values, textures and vertex layout: what one
// draw needs besides its vertices. Values are kept in memory and handed to
// GL when the draw runs.
#include "cocos2d/Ref.h"
#include "cocos2d/backend/UniformLocation.h"
#include "cocos2d/backend/VertexLayout.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cocos2d {
namespace backend {

class Program;
class TextureBackend;

class ProgramState : public Ref {
public:
    ProgramState(const std::string& vertexShader, const std::string& fragmentShader);
    explicit ProgramState(Program* program);
    ~ProgramState() override;

    UniformLocation getUniformLocation(const std::string& name) const;
    // size in bytes: 4 (float), 8 (vec2), 12 (vec3), 16 (vec4) or 64 (mat4);
    // several of them make an array.
    void setUniform(const UniformLocation& location, const void* data, std::size_t size);
    // Binds the texture to the unit and points the sampler uniform at it.
    void setTexture(const UniformLocation& location, uint32_t slot, TextureBackend* texture);

    VertexLayout* getVertexLayout() { return &_vertexLayout; }
    const VertexLayout* getVertexLayout() const { return &_vertexLayout; }
    Program* getProgram() const { return _program; }

    // The stored bytes of a uniform (empty when never set).
    std::vector<unsigned char> getUniformData(const UniformLocation& location) const;
    TextureBackend* getTexture(uint32_t slot) const;

    // Makes the program current and sets every uniform and texture. False
    // when the program could not be built. Needs a GL context.
    bool apply();

private:
    struct TextureBinding {
        int uniform = -1;
        TextureBackend* texture = nullptr;
    };
    Program* _program;
    std::map<int, std::vector<unsigned char>> _uniforms;
    std::map<uint32_t, TextureBinding> _textures;
    VertexLayout _vertexLayout;
};

} // namespace backend
} // namespace cocos2d
