/*
 * Collects render commands during a frame and executes them in render(), sorted by global order,
 * with standard alpha blending and no depth test. The queue is swapped out before execution, so
 * commands added during rendering wait for the next render() call. It also controls scissoring and
 * offers a colored-quad drawer whose shader, vertex array and buffer are built on first use and
 * kept until releaseGLObjects.
 */
#include "cocos2d/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "cocos2d/Director.h"
#include "cocos2d/GLView.h"
#include "cocos2d/RenderCommand.h"
#include "cocos2d/ShaderProgram.h"

namespace cocos2d {

namespace {

// Positions are multiplied by u_MVPMatrix, which drawColoredQuad fills from the director's
// projection matrix; the fragment stage paints one uniform color.
const char* kQuadVertexShader = R"(#version 330 core
layout(location = 0) in vec2 a_position;
uniform mat4 u_MVPMatrix;
void main()
{
    gl_Position = u_MVPMatrix * vec4(a_position, 0.0, 1.0);
}
)";

const char* kQuadFragmentShader = R"(#version 330 core
uniform vec4 u_color;
out vec4 fragColor;
void main()
{
    fragColor = u_color;
}
)";

} // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() = default;

void Renderer::addCommand(RenderCommand* command)
{
    // Null is ignored. Only the pointer is stored, so each command must stay alive until render()
    // or clearCommands().
    if (command)
        _queue.push_back(command);
}

void Renderer::render()
{
    std::vector<RenderCommand*> queue;
    queue.swap(_queue);
    // stable_sort keeps commands with equal global order in the order they were added, such as a
    // render texture's begin, draws and end at one Z.
    std::stable_sort(queue.begin(), queue.end(), [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    for (RenderCommand* command : queue)
        command->execute(this);
    // A scissor left on by a command must not clip the next frame's clear.
    setScissorTest(false);
    _lastCommandCount = queue.size();
}

void Renderer::clearCommands()
{
    _lastCommandCount = 0;
    // Drops queued commands without running them.
    _queue.clear();
}

void Renderer::clear()
{
    setScissorTest(false);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Renderer::setScissorTest(bool enabled)
{
    _scissorEnabled = enabled;
    if (enabled)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}

void Renderer::setScissorRect(float x, float y, float width, float height)
{
    // Without a view the scissor rectangle is left as it was.
    if (GLView* view = Director::getInstance()->getOpenGLView())
        view->setScissorInPoints(x, y, width, height);
}

void Renderer::drawColoredQuad(const Vec2 corners[4], const Color4F& color)
{
    // The first call builds the program, vertex array and buffer. If the shaders fail to build
    // nothing is kept, so the next call tries again.
    if (!_quadProgram) {
        auto program = std::make_unique<ShaderProgram>();
        if (!program->build(kQuadVertexShader, kQuadFragmentShader))
            return;
        _quadMvpLocation = program->getUniformLocation("u_MVPMatrix");
        _quadColorLocation = program->getUniformLocation("u_color");
        _quadProgram = std::move(program);
        glGenVertexArrays(1, &_quadVao);
        glGenBuffers(1, &_quadVbo);
        glBindVertexArray(_quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, _quadVbo);
        // Room for four 2D corners, allocated once and refilled on every draw.
        glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 8, nullptr, GL_DYNAMIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 2, nullptr);
    }
    // Corners go to a triangle strip, so 0,1,2 and 1,2,3 make the two triangles; they must zigzag
    // across the quad, not run around its edge.
    const float vertices[8] = {corners[0].x, corners[0].y, corners[1].x, corners[1].y,
                               corners[2].x, corners[2].y, corners[3].x, corners[3].y};
    _quadProgram->use();
    ShaderProgram::setUniformMat4(_quadMvpLocation, Director::getInstance()->getProjectionMatrix());
    ShaderProgram::setUniformColor(_quadColorLocation, color);
    glBindVertexArray(_quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, _quadVbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
    // Blending is set again because an earlier command may have changed it after render() enabled
    // it.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Unbinds the vertex array so later GL calls cannot change its state.
    glBindVertexArray(0);
}

void Renderer::releaseGLObjects()
{
    // With _quadProgram null again, the next drawColoredQuad rebuilds the program and buffers.
    _quadProgram.reset();
    if (_quadVbo)
        glDeleteBuffers(1, &_quadVbo);
    if (_quadVao)
        glDeleteVertexArrays(1, &_quadVao);
    _quadVbo = 0;
    _quadVao = 0;
    _scissorEnabled = false;
}

} // namespace cocos2d
