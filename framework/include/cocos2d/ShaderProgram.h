#pragma once
// A linked GLSL 330 core program with uniform setters. GL objects are made
// by build(), so it must run with a current GL context (at render time).
// The program is deleted with the wrapper only while the context that
// built it still exists; a wrapper may outlive its window safely.
#include <string>
#include <unordered_map>

#include "cocos2d/Color4F.h"
#include "cocos2d/Mat4.h"

namespace cocos2d {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // The step of a build that failed.
    enum class Step { None, VertexShader, FragmentShader, Link };

    // Compiles and links; on failure returns false, fills the log with the
    // compiler's or linker's message and `failedStep` with the step that
    // failed. Attribute locations can be fixed before linking through the
    // map (name -> location).
    bool build(const std::string& vertexSource, const std::string& fragmentSource,
               const std::unordered_map<std::string, int>& attributeLocations = {},
               std::string* log = nullptr, Step* failedStep = nullptr);
    bool isValid() const { return _program != 0; }
    unsigned int getProgram() const { return _program; }

    void use() const;

    // -1 when the program has no such active uniform or attribute.
    int getUniformLocation(const std::string& name) const;
    int getAttribLocation(const std::string& name) const;

    // Setters act on the program in use (call use() first). A location of
    // -1 is ignored, as in GL.
    static void setUniform1i(int location, int value);
    static void setUniform1f(int location, float value);
    static void setUniform2f(int location, float x, float y);
    static void setUniform3f(int location, float x, float y, float z);
    static void setUniform4f(int location, float x, float y, float z, float w);
    static void setUniformColor(int location, const Color4F& color);
    static void setUniformMat4(int location, const Mat4& matrix);
    // Raw upload by byte size: 4 float, 8 vec2, 12 vec3, 16 vec4, 64 mat4.
    static void setUniformFloats(int location, const float* data, std::size_t bytes);

private:
    // Whether the GL program exists and may be deleted now: the window
    // that built it is still there and its context is current.
    bool ownContextIsCurrent() const;

    unsigned int _program = 0;
    unsigned int _contextGeneration = 0;
    mutable std::unordered_map<std::string, int> _uniformCache;
};

} // namespace cocos2d
