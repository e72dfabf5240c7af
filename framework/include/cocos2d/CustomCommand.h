#pragma once
// A draw of the owner's own vertices with the owner's program state: the
// vertex buffer is kept in memory and uploaded to GL when the command runs
// after a change, then drawn as points, lines, a line strip or triangles.
// The program state's vertex layout describes the vertices.
#include "cocos2d/BlendFunc.h"
#include "cocos2d/PipelineDescriptor.h"
#include "cocos2d/RenderCommand.h"
#include "cocos2d/backend/Types.h"
#include "cocos2d/backend/VertexBuffer.h"

#include <cstddef>
#include <vector>

namespace cocos2d {

class CustomCommand : public RenderCommand {
public:
    enum class DrawType { ARRAY };
    using PrimitiveType = backend::PrimitiveType;
    using BufferUsage = backend::BufferUsage;

    CustomCommand();
    ~CustomCommand() override;

    void init(float globalZOrder);
    // Blending on with the function's factors for colour and alpha, off for
    // BlendFunc::DISABLE.
    void init(float globalZOrder, const BlendFunc& blendFunc);

    void setDrawType(DrawType drawType) { _drawType = drawType; }
    DrawType getDrawType() const { return _drawType; }
    void setPrimitiveType(PrimitiveType primitiveType) { _primitiveType = primitiveType; }
    PrimitiveType getPrimitiveType() const { return _primitiveType; }
    // Width of lines in pixels (1 by default).
    void setLineWidth(float lineWidth) { _lineWidth = lineWidth; }
    float getLineWidth() const { return _lineWidth; }

    // A buffer of capacity vertices of vertexSize bytes each, zeroed.
    void createVertexBuffer(std::size_t vertexSize, std::size_t capacity, BufferUsage usage);
    void updateVertexBuffer(const void* data, std::size_t length);
    void updateVertexBuffer(const void* data, std::size_t offset, std::size_t length);
    // The vertices drawn: count of them from start.
    void setVertexDrawInfo(std::size_t start, std::size_t count);

    std::size_t getVertexDrawStart() const { return _drawStart; }
    std::size_t getVertexDrawCount() const { return _drawCount; }
    std::size_t getVertexSize() const { return _vertexSize; }
    const std::vector<unsigned char>& getVertexData() const { return _vertexData; }

    // How many times this command sent its vertices to GL (a new buffer, a
    // changed vertex buffer or a new GL context), and the same summed over
    // every command of the process: a draw of unchanged vertices sends none.
    unsigned long long getUploadCount() const { return _uploadCount; }
    static unsigned long long getTotalUploadCount();

    PipelineDescriptor& getPipelineDescriptor() { return _pipelineDescriptor; }
    const PipelineDescriptor& getPipelineDescriptor() const { return _pipelineDescriptor; }

    void execute(Renderer* renderer) override;

private:
    PipelineDescriptor _pipelineDescriptor;
    DrawType _drawType = DrawType::ARRAY;
    PrimitiveType _primitiveType = PrimitiveType::TRIANGLE;
    float _lineWidth = 1;
    std::size_t _vertexSize = 0;
    std::vector<unsigned char> _vertexData;
    bool _vertexDataChanged = false;
    std::size_t _drawStart = 0;
    std::size_t _drawCount = 0;
    unsigned long long _uploadCount = 0;
    backend::VertexBuffer _buffer;
};

} // namespace cocos2d
