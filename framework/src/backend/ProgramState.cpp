/*
 * Per-draw settings for a shared Program: uniform bytes keyed by handle and textures keyed by
 * slot, held until apply() makes the program current and sends them to GL. The state owns one
 * reference to its program and one to each bound texture, all released in the destructor.
 */
#include "cocos2d/backend/ProgramState.h"

#include "cocos2d/ShaderProgram.h"
#include "cocos2d/backend/Program.h"
#include "cocos2d/backend/TextureBackend.h"

namespace cocos2d {
namespace backend {

// The reference returned by createWithSources is kept, so unlike the Program* constructor there is
// no retain here.
ProgramState::ProgramState(const std::string& vertexShader, const std::string& fragmentShader)
    : _program(Program::createWithSources(vertexShader, fragmentShader))
{
}

ProgramState::ProgramState(Program* program) : _program(program)
{
    _program->retain();
}

ProgramState::~ProgramState()
{
    for (auto& entry : _textures)
        entry.second.texture->release();
    _program->release();
}

UniformLocation ProgramState::getUniformLocation(const std::string& name) const
{
    // Registers the name with the program if it is new, so this works before the program is built.
    return UniformLocation{_program->getUniformHandle(name)};
}

void ProgramState::setUniform(const UniformLocation& location, const void* data, std::size_t size)
{
    // An invalid handle, null data or zero size is ignored, leaving any earlier value in place.
    if (!location || !data || size == 0)
        return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The bytes are copied, so the caller's buffer need not outlive the call.
    _uniforms[location.index].assign(bytes, bytes + size);
}

void ProgramState::setTexture(const UniformLocation& location, uint32_t slot, TextureBackend* texture)
{
    if (!texture)
        return;
    // Retained before the old binding is released, so rebinding the same texture to its slot
    // cannot drop its count to zero.
    texture->retain();
    TextureBinding& binding = _textures[slot];
    if (binding.texture)
        binding.texture->release();
    binding.uniform = location.index;
    binding.texture = texture;
}

std::vector<unsigned char> ProgramState::getUniformData(const UniformLocation& location) const
{
    auto found = _uniforms.find(location.index);
    // Returns a copy, which is empty when nothing was set.
    return found == _uniforms.end() ? std::vector<unsigned char>() : found->second;
}

TextureBackend* ProgramState::getTexture(uint32_t slot) const
{
    auto found = _textures.find(slot);
    return found == _textures.end() ? nullptr : found->second.texture;
}

bool ProgramState::apply()
{
    // A program that cannot be built or used makes apply() fail before any uniform or texture is
    // sent.
    if (!_program->use())
        return false;
    for (const auto& entry : _uniforms) {
        const int location = _program->getUniformLocation(entry.first);
        ShaderProgram::setUniformFloats(location, reinterpret_cast<const float*>(entry.second.data()),
                                        entry.second.size());
    }
    for (const auto& entry : _textures) {
        // Each texture is bound to its slot's unit, and its sampler uniform is set to that slot
        // number.
        entry.second.texture->apply(static_cast<int>(entry.first));
        ShaderProgram::setUniform1i(_program->getUniformLocation(entry.second.uniform),
                                    static_cast<int>(entry.first));
    }
    return true;
}

} // namespace backend
} // namespace cocos2d
