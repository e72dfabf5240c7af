/*
 * One vertex array object and one array buffer, created together on the first bind and again when
 * the current context identity differs from the one they were made in.
 */
#include "cocos2d/backend/VertexBuffer.h"

#include "cocos2d/backend/GLContext.h"

#include <epoxy/gl.h>

namespace cocos2d {
namespace backend {

VertexBuffer::~VertexBuffer()
{
    // Deleted only from the context that made them.
    if (_vao && GLContext::identity() == _context) {
        glDeleteBuffers(1, &_vbo);
        glDeleteVertexArrays(1, &_vao);
    }
}

bool VertexBuffer::bind()
{
    bool created = false;
    if (!_vao || GLContext::identity() != _context) {
        glGenVertexArrays(1, &_vao);
        glGenBuffers(1, &_vbo);
        _context = GLContext::identity();
        created = true;
    }
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // Returns true when new objects were just made, meaning the vertex array has no attribute
    // setup yet.
    return created;
}

void VertexBuffer::upload(const void* data, std::size_t bytes)
{
    bind();
    // Each upload replaces the whole buffer store.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_DYNAMIC_DRAW);
}

} // namespace backend
} // namespace cocos2d
