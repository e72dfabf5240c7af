/*
 * A render command that keeps a CPU-side copy of vertex bytes and draws them with glDrawArrays
 * under a program state and blend settings. Callers fill the bytes, set the draw range and call
 * init for order and blend. execute uploads the bytes only when they have changed or when
 * _buffer.bind() returns true, and counts uploads both per command and across all commands.
 */
#include "cocos2d/CustomCommand.h"

#include "cocos2d/backend/Program.h"
#include "cocos2d/backend/ProgramState.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace cocos2d {

namespace {
// Summed over all commands; relaxed ordering is enough because nothing else is synchronised
// through this counter.
std::atomic<unsigned long long> totalUploads{0};
}

unsigned long long CustomCommand::getTotalUploadCount()
{
    return totalUploads.load(std::memory_order_relaxed);
}

CustomCommand::CustomCommand() : RenderCommand(Type::CUSTOM_COMMAND)
{
}

CustomCommand::~CustomCommand() = default;

void CustomCommand::init(float globalZOrder)
{
    _globalOrder = globalZOrder;
}

void CustomCommand::init(float globalZOrder, const BlendFunc& blendFunc)
{
    _globalOrder = globalZOrder;
    backend::BlendDescriptor& blend = _pipelineDescriptor.blendDescriptor;
    // Blending is on for any pair other than ONE/ZERO, and the RGB and alpha channels share the
    // same factors.
    blend.blendEnabled = blendFunc != BlendFunc::DISABLE;
    blend.sourceRGBBlendFactor = blend.sourceAlphaBlendFactor = blendFunc.src;
    blend.destinationRGBBlendFactor = blend.destinationAlphaBlendFactor = blendFunc.dst;
}

// Zero-fills vertexSize*capacity bytes and discards the old data; the usage hint is ignored.
void CustomCommand::createVertexBuffer(std::size_t vertexSize, std::size_t capacity, BufferUsage /*usage*/)
{
    _vertexSize = vertexSize;
    _vertexData.assign(vertexSize * capacity, 0);
    _vertexDataChanged = true;
}

void CustomCommand::updateVertexBuffer(const void* data, std::size_t length)
{
    updateVertexBuffer(data, 0, length);
}

void CustomCommand::updateVertexBuffer(const void* data, std::size_t offset, std::size_t length)
{
    if (!data || length == 0)
        return;
    // Writing past the end grows the buffer: offset 96 with length 48 on a 120-byte buffer resizes
    // it to 144.
    if (offset + length > _vertexData.size())
        _vertexData.resize(offset + length);
    std::memcpy(_vertexData.data() + offset, data, length);
    _vertexDataChanged = true;
}

void CustomCommand::setVertexDrawInfo(std::size_t start, std::size_t count)
{
    _drawStart = start;
    _drawCount = count;
}

void CustomCommand::execute(Renderer* /*renderer*/)
{
    backend::ProgramState* state = _pipelineDescriptor.programState;
    const backend::VertexLayout* layout = state ? state->getVertexLayout() : nullptr;
    if (!state || !layout->isValid() || _drawCount == 0 || _vertexData.empty())
        return;
    // Never read past the vertices that exist.
    const std::size_t available = _vertexData.size() / layout->getStride();
    if (_drawStart >= available)
        return;
    const std::size_t count = std::min(_drawCount, available - _drawStart);
    if (!state->apply())
        return;
    const backend::BlendDescriptor& blend = _pipelineDescriptor.blendDescriptor;
    backend::setBlending(blend.blendEnabled, blend.sourceRGBBlendFactor, blend.destinationRGBBlendFactor,
                         blend.sourceAlphaBlendFactor, blend.destinationAlphaBlendFactor);
    if (_buffer.bind() || _vertexDataChanged) {
        _buffer.upload(_vertexData.data(), _vertexData.size());
        _vertexDataChanged = false;
        ++_uploadCount;
        totalUploads.fetch_add(1, std::memory_order_relaxed);
    }
    layout->apply(*state->getProgram());
    const bool lines = _primitiveType == PrimitiveType::LINE || _primitiveType == PrimitiveType::LINE_STRIP;
    if (lines)
        glLineWidth(_lineWidth);
    glDrawArrays(backend::toGLPrimitive(_primitiveType), static_cast<GLint>(_drawStart), static_cast<GLsizei>(count));
    // Puts the width back to 1 after a wider line draw; lines of width 1 skip the extra call.
    if (lines && _lineWidth != 1)
        glLineWidth(1);
}

} // namespace cocos2d
