/*
 * Wraps one GL shader program. build compiles vertex and fragment sources, binds the requested
 * attribute locations and links, and only on success replaces the current program. The program
 * records the view's context generation it was built in and is deleted only while a context is
 * current and that generation still matches, so a program from a lost context is dropped rather
 * than deleted in the wrong context. Uniform locations are cached by name until the next build.
 * The static setters skip negative locations and act on whatever program use() last bound.
 */
#include "cocos2d/ShaderProgram.h"

#include <epoxy/gl.h>

#include <vector>

#include "cocos2d/GLView.h"
#include "cocos2d/backend/GLContext.h"

namespace cocos2d {

namespace {

// Returns the compiled shader, or 0 after deleting it on failure; when log is given it receives
// the info log prefixed with the stage.
GLuint compileShader(GLenum type, const std::string& source, std::string* log)
{
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        if (log) {
            GLint length = 0;
            glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
            // At least one byte, so data() is valid and the message stays empty when the driver
            // reports no log.
            std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
            glGetShaderInfoLog(shader, length, nullptr, buffer.data());
            *log = (type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + std::string(buffer.data());
        }
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

ShaderProgram::~ShaderProgram()
{
    if (ownContextIsCurrent())
        glDeleteProgram(_program);
}

bool ShaderProgram::ownContextIsCurrent() const
{
    return _program != 0 && backend::GLContext::current() && GLView::getContextGeneration() == _contextGeneration;
}

bool ShaderProgram::build(const std::string& vertexSource, const std::string& fragmentSource,
                          const std::unordered_map<std::string, int>& attributeLocations, std::string* log,
                          Step* failedStep)
{
    Step unused = Step::None;
    // When failedStep is null, the result is written to a local instead.
    Step& failed = failedStep ? *failedStep : unused;
    failed = Step::None;
    GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexSource, log);
    if (!vertex) {
        failed = Step::VertexShader;
        return false;
    }
    GLuint fragment = compileShader(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fragment) {
        glDeleteShader(vertex);
        failed = Step::FragmentShader;
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Attribute locations only take effect when bound before linking.
    for (const auto& attribute : attributeLocations)
        glBindAttribLocation(program, static_cast<GLuint>(attribute.second), attribute.first.c_str());
    glLinkProgram(program);
    // The shaders are detached and deleted right after linking, on failure as well as success.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        if (log) {
            GLint length = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
            std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
            glGetProgramInfoLog(program, length, nullptr, buffer.data());
            *log = "link: " + std::string(buffer.data());
        }
        glDeleteProgram(program);
        failed = Step::Link;
        return false;
    }
    // The old program is deleted only if it belongs to the live context. A failed build returns
    // earlier and leaves the old program and cache untouched.
    if (ownContextIsCurrent())
        glDeleteProgram(_program);
    _program = program;
    _contextGeneration = GLView::getContextGeneration();
    // Cached locations belonged to the old program.
    _uniformCache.clear();
    return true;
}

void ShaderProgram::use() const
{
    glUseProgram(_program);
}

int ShaderProgram::getUniformLocation(const std::string& name) const
{
    // -1 is GL's value for no such uniform, which every setter skips.
    if (_program == 0)
        return -1;
    auto it = _uniformCache.find(name);
    if (it != _uniformCache.end())
        return it->second;
    int location = glGetUniformLocation(_program, name.c_str());
    // Misses are cached as well, so a missing name costs a single GL query.
    _uniformCache.emplace(name, location);
    return location;
}

int ShaderProgram::getAttribLocation(const std::string& name) const
{
    return _program == 0 ? -1 : glGetAttribLocation(_program, name.c_str());
}

// The setters act on the program currently in use, so use() must come first.
void ShaderProgram::setUniform1i(int location, int value)
{
    if (location >= 0)
        glUniform1i(location, value);
}

void ShaderProgram::setUniform1f(int location, float value)
{
    if (location >= 0)
        glUniform1f(location, value);
}

void ShaderProgram::setUniform2f(int location, float x, float y)
{
    if (location >= 0)
        glUniform2f(location, x, y);
}

void ShaderProgram::setUniform3f(int location, float x, float y, float z)
{
    if (location >= 0)
        glUniform3f(location, x, y, z);
}

void ShaderProgram::setUniform4f(int location, float x, float y, float z, float w)
{
    if (location >= 0)
        glUniform4f(location, x, y, z, w);
}

void ShaderProgram::setUniformColor(int location, const Color4F& color)
{
    setUniform4f(location, color.r, color.g, color.b, color.a);
}

void ShaderProgram::setUniformMat4(int location, const Mat4& matrix)
{
    if (location >= 0)
        glUniformMatrix4fv(location, 1, GL_FALSE, matrix.m);
}

// The byte size picks the GL call: 4, 8, 12 or 16 bytes give 1 to 4 floats and 64 a 4x4 matrix;
// any other size is ignored.
void ShaderProgram::setUniformFloats(int location, const float* data, std::size_t bytes)
{
    if (location < 0 || !data)
        return;
    switch (bytes) {
    case 4: glUniform1fv(location, 1, data); break;
    case 8: glUniform2fv(location, 1, data); break;
    case 12: glUniform3fv(location, 1, data); break;
    case 16: glUniform4fv(location, 1, data); break;
    case 64: glUniformMatrix4fv(location, 1, GL_FALSE, data); break;
    default: break;
    }
}

} // namespace cocos2d
