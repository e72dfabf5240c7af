/*
 * Describes vertex attributes by name, fallback location, format, byte offset and normalisation,
 * and applies them to the bound vertex array using the layout's stride.
 */
#include "cocos2d/backend/VertexLayout.h"

#include "cocos2d/backend/Program.h"

#include <epoxy/gl.h>

#include <cstdint>

namespace cocos2d {
namespace backend {

void VertexLayout::setAttribute(const std::string& name, int index, VertexFormat format, std::size_t offset,
                                bool needToBeNormallized)
{
    // A name already present is replaced in place and keeps its position; any other name is
    // appended.
    for (Attribute& attribute : _attributes) {
        if (attribute.name == name) {
            attribute = {name, index, format, offset, needToBeNormallized};
            return;
        }
    }
    _attributes.push_back({name, index, format, offset, needToBeNormallized});
}

void VertexLayout::apply(const Program& program) const
{
    for (const Attribute& attribute : _attributes) {
        // The program's own location wins; the stored index is used when getAttributeLocation
        // returns -1 because the name is not active or nothing is built.
        int location = program.getAttributeLocation(attribute.name);
        if (location < 0)
            location = attribute.index;
        GLint components = 2;
        GLenum type = GL_FLOAT;
        // Float formats set only the component count; UBYTE4 is four unsigned bytes, which
        // normalised map 0..255 to 0..1.
        switch (attribute.format) {
        case VertexFormat::FLOAT4: components = 4; break;
        case VertexFormat::FLOAT3: components = 3; break;
        case VertexFormat::FLOAT2: components = 2; break;
        case VertexFormat::FLOAT: components = 1; break;
        case VertexFormat::UBYTE4:
            components = 4;
            type = GL_UNSIGNED_BYTE;
            break;
        }
        glEnableVertexAttribArray(static_cast<GLuint>(location));
        // The byte offset is passed as a pointer, as GL expects when an array buffer is bound.
        glVertexAttribPointer(static_cast<GLuint>(location), components, type,
                              attribute.normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(_stride),
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(attribute.offset)));
    }
}

} // namespace backend
} // namespace cocos2d
