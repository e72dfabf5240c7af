#pragma once
// A vertex array object with one vertex buffer, created in the GL context
// current at first upload and deleted only while that context is current.
#include <cstddef>

namespace cocos2d {
namespace backend {

class VertexBuffer {
public:
    VertexBuffer() = default;
    ~VertexBuffer();
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    // Binds the vertex array and the buffer, creating them when needed
    // (again after a change of context). True when they are new, so the
    // caller sets the attribute pointers. Needs a GL context.
    bool bind();
    // Replaces the buffer's contents (bound first).
    void upload(const void* data, std::size_t bytes);

private:
    unsigned int _vao = 0;
    unsigned int _vbo = 0;
    unsigned long long _context = 0; // GLContext::identity() when created
};

} // namespace backend
} // namespace cocos2d
