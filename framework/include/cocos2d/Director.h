#pragma once
// The singleton that owns the frame: scheduler, action manager, event
// dispatcher, renderer, the running scene and the GL view.
//
// One frame (mainLoop): scheduler tick (actions first, then updates by
// priority, then timers and posted functions); the scene given to
// runWithScene (if any) enters; visit of the running scene; render; the
// custom event EVENT_AFTER_DRAW; buffer swap; autorelease pool drain.
//
// A frame is drawn only when something on screen may have changed: the
// visit, render, EVENT_AFTER_DRAW and swap are skipped unless the redraw
// flag is up, while the scheduler tick and the pool drain run every frame.
// The framework raises the flag itself whenever a node changes what it
// shows (position, scale, rotation, anchor, size, visibility, opacity,
// colour, z order, children, sprite texture or rect, blend function, label
// text and style, draw-node contents, texture uploads: also when actions or
// scheduled code change them through those setters), on every input event,
// when the window is exposed or resized, and when a scene enters. Code that
// draws from outside data (custom commands, shaders fed from the
// application state) calls setNeedsRedraw() when that data changes, from
// update() or any thread. Changes made while the scene is being drawn
// belong to that frame and raise nothing.
//
// To find what keeps a program drawing, setRedrawTrace() hands every drawn
// frame's first cause (the call stack that raised the flag) to a sink.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "cocos2d/Mat4.h"
#include "cocos2d/Rect.h"
#include "cocos2d/Size.h"
#include "cocos2d/Vec2.h"

namespace cocos2d {

class ActionManager;
class EventDispatcher;
class GLView;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

class Director {
public:
    // Dispatched after the frame is rendered and before the swap (screen
    // capture reads the framebuffer here).
    static const char* EVENT_AFTER_DRAW;
    // Dispatched by end() while the GL context still exists, before the
    // view closes: owners of GL objects (textures, programs) drop them here.
    static const char* EVENT_RESET;

    enum class MatrixStackType { MATRIX_STACK_MODELVIEW, MATRIX_STACK_PROJECTION, MATRIX_STACK_TEXTURE };
    static constexpr MatrixStackType MATRIX_STACK_MODELVIEW = MatrixStackType::MATRIX_STACK_MODELVIEW;
    static constexpr MatrixStackType MATRIX_STACK_PROJECTION = MatrixStackType::MATRIX_STACK_PROJECTION;
    static constexpr MatrixStackType MATRIX_STACK_TEXTURE = MatrixStackType::MATRIX_STACK_TEXTURE;

    // Never null; created on first use and kept for the process.
    static Director* getInstance();

    GLView* getOpenGLView() const { return _openGLView; }
    // Retains the view and sizes the projection to its design resolution.
    void setOpenGLView(GLView* view);

    // The scene becomes the running scene (and enters) at the next frame.
    void runWithScene(Scene* scene);
    // Safe to call from any thread; null before the first frame.
    Scene* getRunningScene() const { return _runningScene.load(std::memory_order_acquire); }

    // One frame with the wall-clock delta since the previous one.
    void mainLoop();
    // One frame with the given delta, no clock involved. Tests step frames
    // with it; it works without a GL view (nothing is rendered then).
    void mainLoop(float dt);

    void setAnimationInterval(float interval);
    float getAnimationInterval() const { return _animationInterval; }
    // While stopped, mainLoop() draws nothing and runs no scheduler tick.
    void stopAnimation();
    void startAnimation();
    bool isAnimationStopped() const { return _invalid; }
    // Pauses the scheduler's tick while frames are still drawn.
    void pause();
    void resume();
    bool isPaused() const { return _paused; }

    // Design resolution (the size of the world in points).
    Size getWinSize() const;
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Rect getSafeAreaRect() const;

    void setContentScaleFactor(float scaleFactor);
    float getContentScaleFactor() const { return _contentScaleFactor; }

    // Recomputes the viewport and the projection from the view.
    void setViewport();
    // The projection maps design points to clip space; model-view is the
    // identity (nodes carry their own transforms).
    const Mat4& getMatrix(MatrixStackType type) const;
    const Mat4& getProjectionMatrix() const { return _projection; }

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }
    TextureCache* getTextureCache() const;

    float getDeltaTime() const { return _deltaTime; }
    // Frames stepped (mainLoop calls that ran), drawn or not.
    unsigned int getTotalFrames() const { return _totalFrames; }
    // Frames actually drawn (visited, rendered and swapped).
    unsigned int getDrawnFrames() const { return _drawnFrames; }

    // Asks for the next frame to be drawn. Safe from any thread.
    void setNeedsRedraw()
    {
        if (_tracingRedraws.load(std::memory_order_relaxed))
            traceRedraw();
        _needsRedraw.store(true, std::memory_order_relaxed);
    }
    bool needsRedraw() const { return _needsRedraw.load(std::memory_order_relaxed); }
    // The framework's own notice that something shown changed: raises the
    // flag unless the scene is being drawn right now. Main thread only.
    void noteChange()
    {
        if (!_drawing)
            setNeedsRedraw();
    }

    // A debugging aid with a cost: while a sink is set, the call stack that
    // first raised the flag for a frame is recorded and, when that frame is
    // drawn, passed to the sink as "frame N:" and one function a line
    // (symbol names need the executable to export them). An empty sink
    // stops the tracing. Main thread only.
    void setRedrawTrace(std::function<void(const std::string&)> sink);

    // Ends the running scene (onExit and cleanup run) and closes the view.
    // Called inside a frame, it takes effect at the end of that frame.
    // UserDefault and FileUtils stay usable afterwards.
    void end();
    bool isEnded() const { return _ended; }

private:
    Director();
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    void frame(float dt);
    void setNextScene();
    void purge();
    void updateProjection();
    void traceRedraw();

    std::atomic<Scene*> _runningScene{nullptr};
    Scene* _nextScene = nullptr;
    GLView* _openGLView = nullptr;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    Renderer* _renderer = nullptr;

    Mat4 _projection;
    float _animationInterval = 1.0f / 60.0f;
    float _contentScaleFactor = 1.0f;
    float _deltaTime = 0.0f;
    unsigned int _totalFrames = 0;
    unsigned int _drawnFrames = 0;
    std::atomic<bool> _needsRedraw{true};
    std::atomic<bool> _tracingRedraws{false};
    std::function<void(const std::string&)> _redrawTraceSink;
    std::mutex _redrawCauseMutex;
    std::string _redrawCause;
    bool _drawing = false;
    bool _invalid = false;
    bool _paused = false;
    bool _nextDeltaTimeZero = true;
    bool _inFrame = false;
    bool _purgePending = false;
    bool _ended = false;
    std::chrono::steady_clock::time_point _lastUpdate;
};

} // namespace cocos2d
