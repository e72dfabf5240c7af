#pragma once
// The per-frame command queue. visit() queues commands; render() sorts them
// by global z-order (stable, so queue order holds within one z) and runs
// them. The renderer also draws plain coloured quads for LayerColor.
#include <cstdint>
#include <memory>
#include <vector>

#include "cocos2d/Color4F.h"
#include "cocos2d/Mat4.h"
#include "cocos2d/Vec2.h"

namespace cocos2d {

class RenderCommand;
class ShaderProgram;

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void addCommand(RenderCommand* command);
    // Runs and empties the queue. Needs a current GL context.
    void render();
    // Empties the queue without running it (no GL context).
    void clearCommands();
    std::size_t getQueuedCommandCount() const { return _queue.size(); }

    // Clears the colour, depth and stencil buffers with the clear colour.
    void clear();
    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }

    // Scissor state (render time only).
    void setScissorTest(bool enabled);
    bool getScissorTest() const { return _scissorEnabled; }
    // The scissor box in design points, through the director's view
    // (GLView::setScissorInPoints).
    void setScissorRect(float x, float y, float width, float height);

    // Draws a filled quad: four corners in world (design) space, in
    // order bottom-left, bottom-right, top-left, top-right, blended with
    // SRC_ALPHA / ONE_MINUS_SRC_ALPHA under the director's projection.
    void drawColoredQuad(const Vec2 corners[4], const Color4F& color);

    // Counters of the last render(): commands run.
    std::size_t getLastCommandCount() const { return _lastCommandCount; }

    // Releases the renderer's own GL objects (the context is going away).
    void releaseGLObjects();

private:
    std::vector<RenderCommand*> _queue;
    Color4F _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool _scissorEnabled = false;
    std::size_t _lastCommandCount = 0;

    std::unique_ptr<ShaderProgram> _quadProgram;
    int _quadMvpLocation = -1;
    int _quadColorLocation = -1;
    unsigned int _quadVao = 0;
    unsigned int _quadVbo = 0;
};

} // namespace cocos2d
