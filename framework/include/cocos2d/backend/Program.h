#pragma once
// A GPU program from vertex and fragment shader text (GLSL 330 core),
// compiled on first use while a frame renders. The standard attributes are
// bound to their fixed locations before linking (see Types.h). Programs
// with the same sources are shared.
#include "cocos2d/Ref.h"
#include "cocos2d/ShaderProgram.h"

#include <memory>
#include <string>
#include <vector>

namespace cocos2d {
namespace backend {

enum class ProgramType {
    POSITION_TEXTURE_COLOR, // sprites and labels: texture × vertex colour
    POSITION_COLOR,         // draw nodes: vertex colour, alpha × u_alpha
};

class Program : public Ref {
public:
    // A shared program for these sources (not autoreleased: the caller
    // holds one reference).
    static Program* createWithSources(const std::string& vertexSource, const std::string& fragmentSource);
    // The framework's own programs; owned by the framework.
    static Program* getBuiltinProgram(ProgramType type);

    ~Program() override;

    // Compiles and links on the first call; false when that failed (the
    // log says why, the failed step where). Makes the program current.
    // Needs a GL context.
    bool use();
    const std::string& getErrorLog() const { return _log; }
    ShaderProgram::Step getFailedStep() const { return _failedStep; }

    // Handle of a uniform name (registered on first request).
    int getUniformHandle(const std::string& name);
    // GL location of a handle, -1 when unused by the linked program.
    int getUniformLocation(int handle);
    int getAttributeLocation(const std::string& name) const;

    const std::string& getVertexSource() const { return _vertexSource; }
    const std::string& getFragmentSource() const { return _fragmentSource; }

private:
    Program(const std::string& vertexSource, const std::string& fragmentSource);

    std::string _vertexSource;
    std::string _fragmentSource;
    std::unique_ptr<ShaderProgram> _shader;
    unsigned long long _context = 0; // GLContext::identity() when created
    bool _failed = false;
    ShaderProgram::Step _failedStep = ShaderProgram::Step::None;
    std::string _log;
    std::vector<std::string> _uniformNames;
    std::vector<int> _uniformLocations;
};

} // namespace backend
} // namespace cocos2d
