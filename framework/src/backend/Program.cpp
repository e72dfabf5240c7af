/*
 * Shader programs are shared by their vertex and fragment source text: createWithSources returns
 * an existing program with one more reference or makes a new one, and the destructor removes the
 * entry. The GL program is built lazily on the first use() in the current context. It is built
 * again when use() sees a different context identity. Uniforms are addressed by handles, which are
 * indexes into a name list. Their GL locations are looked up once per build and cached, with -2
 * marking a location not yet looked up.
 */
#include "cocos2d/backend/Program.h"

#include "cocos2d/Macros.h"
#include "cocos2d/ShaderProgram.h"
#include "cocos2d/backend/GLContext.h"
#include "cocos2d/backend/Types.h"

#include <map>
#include <unordered_map>
#include <utility>

namespace cocos2d {
namespace backend {

namespace {

// Built-in textured program: position by the MVP matrix, colour is vertex colour times the texture
// sample.
const char* const POSITION_TEXTURE_COLOR_VERT = R"(#version 330 core
in vec4 a_position;
in vec2 a_texCoord;
in vec4 a_color;
uniform mat4 u_MVPMatrix;
out vec2 v_texCoord;
out vec4 v_color;
void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

const char* const POSITION_TEXTURE_COLOR_FRAG = R"(#version 330 core
in vec2 v_texCoord;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 fragColor;
void main()
{
    fragColor = v_color * texture(u_texture, v_texCoord);
}
)";

const char* const POSITION_COLOR_VERT = R"(#version 330 core
in vec4 a_position;
in vec4 a_color;
uniform mat4 u_MVPMatrix;
out vec4 v_color;
void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
}
)";

// Built-in coloured program: vertex colour with its alpha scaled by u_alpha.
const char* const POSITION_COLOR_FRAG = R"(#version 330 core
in vec4 v_color;
uniform float u_alpha;
out vec4 fragColor;
void main()
{
    fragColor = vec4(v_color.rgb, v_color.a * u_alpha);
}
)";

using SourcePair = std::pair<std::string, std::string>;

// Weak map: a program removes itself when its last holder releases it.
std::map<SourcePair, Program*>& programCache()
{
    // Holds raw pointers without a reference, so an entry lasts only as long as its program.
    static std::map<SourcePair, Program*> cache;
    return cache;
}

} // namespace

Program::Program(const std::string& vertexSource, const std::string& fragmentSource)
    : _vertexSource(vertexSource), _fragmentSource(fragmentSource)
{
}

Program::~Program()
{
    programCache().erase(SourcePair(_vertexSource, _fragmentSource));
}

Program* Program::createWithSources(const std::string& vertexSource, const std::string& fragmentSource)
{
    auto& cache = programCache();
    auto found = cache.find(SourcePair(vertexSource, fragmentSource));
    if (found != cache.end()) {
        // A hit is retained so the caller holds its own reference to release.
        found->second->retain();
        return found->second;
    }
    auto* program = new Program(vertexSource, fragmentSource);
    cache[SourcePair(vertexSource, fragmentSource)] = program;
    return program;
}

Program* Program::getBuiltinProgram(ProgramType type)
{
    // Function statics: each built-in is created once, on the first call, and this reference is
    // not released here.
    static Program* textured = createWithSources(POSITION_TEXTURE_COLOR_VERT, POSITION_TEXTURE_COLOR_FRAG);
    static Program* coloured = createWithSources(POSITION_COLOR_VERT, POSITION_COLOR_FRAG);
    // Any type other than POSITION_TEXTURE_COLOR gets the coloured program.
    return type == ProgramType::POSITION_TEXTURE_COLOR ? textured : coloured;
}

bool Program::use()
{
    // GLContext::identity() is 0 with no current context and otherwise the window generation plus
    // one, so a different value means the program was built in another context.
    if (_shader && GLContext::identity() != _context) {
        // A new context (a new window): build again there. The old GL
        // program went with its context; the wrapper knows not to delete it.
        _shader.reset();
        // A failure from the old context is forgotten as well, giving the new context a fresh
        // attempt.
        _failed = false;
    }
    // After a failed build, no other build is tried in the same context, which avoids a compile
    // and an error log on every draw.
    if (!_shader && !_failed) {
        auto shader = std::make_unique<ShaderProgram>();
        // Attributes are bound to fixed locations so vertex layouts can use those indexes.
        const std::unordered_map<std::string, int> locations = {
            {ATTRIBUTE_NAME_POSITION, ATTRIBUTE_POSITION},
            {ATTRIBUTE_NAME_COLOR, ATTRIBUTE_COLOR},
            {ATTRIBUTE_NAME_TEXCOORD, ATTRIBUTE_TEXCOORD},
        };
        if (shader->build(_vertexSource, _fragmentSource, locations, &_log, &_failedStep)) {
            _shader = std::move(shader);
            _context = GLContext::identity();
            // Every known uniform goes back to -2, because locations from an earlier build no
            // longer apply.
            _uniformLocations.assign(_uniformNames.size(), -2);
        } else {
            _failed = true;
            CCLOGERROR("shader program failed to build: %s", _log.c_str());
        }
    }
    if (!_shader)
        return false;
    _shader->use();
    return true;
}

// Handles are stable indexes into _uniformNames, found by linear search. A new name is appended
// with a not-yet-looked-up location, so a handle can be taken before any build.
int Program::getUniformHandle(const std::string& name)
{
    for (std::size_t i = 0; i < _uniformNames.size(); ++i)
        if (_uniformNames[i] == name)
            return static_cast<int>(i);
    _uniformNames.push_back(name);
    _uniformLocations.push_back(-2);
    return static_cast<int>(_uniformNames.size() - 1);
}

int Program::getUniformLocation(int handle)
{
    // Returns -1 with no built shader or an out-of-range handle; GL's own -1 for an unknown
    // uniform is cached like any other location.
    if (!_shader || handle < 0 || handle >= static_cast<int>(_uniformNames.size()))
        return -1;
    int& location = _uniformLocations[handle];
    if (location == -2)
        location = _shader->getUniformLocation(_uniformNames[handle]);
    return location;
}

int Program::getAttributeLocation(const std::string& name) const
{
    return _shader ? _shader->getAttribLocation(name) : -1;
}

} // namespace backend
} // namespace cocos2d
