#pragma once
// How the vertices of a buffer feed a program's attributes.
#include "cocos2d/backend/Types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace cocos2d {
namespace backend {

class Program;

class VertexLayout {
public:
    struct Attribute {
        std::string name;
        int index = 0;
        VertexFormat format = VertexFormat::FLOAT2;
        std::size_t offset = 0;
        bool normalized = false;
    };

    // index is the attribute location used when the linked program does not
    // report one for the name.
    void setAttribute(const std::string& name, int index, VertexFormat format, std::size_t offset,
                      bool needToBeNormallized);
    // Bytes from one vertex to the next.
    void setLayout(std::size_t stride) { _stride = stride; }

    std::size_t getStride() const { return _stride; }
    const std::vector<Attribute>& getAttributes() const { return _attributes; }
    bool isValid() const { return _stride > 0 && !_attributes.empty(); }

    // Points the attributes at the bound GL_ARRAY_BUFFER (a vertex array
    // object must be bound). Needs a GL context.
    void apply(const Program& program) const;

private:
    std::vector<Attribute> _attributes;
    std::size_t _stride = 0;
};

} // namespace backend
} // namespace cocos2d
