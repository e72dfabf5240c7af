/*
 * Runs the engine's per-frame loop and owns the scheduler, action manager, event dispatcher,
 * renderer, GL view and scenes. Each frame ticks the scheduler unless paused, swaps in a scene
 * queued by runWithScene, draws only when a redraw was requested, and then drains the autorelease
 * pool. Teardown goes through purge, which end defers until a running frame finishes; the director
 * then stays ended until a view is set or a scene is run.
 */
#include "cocos2d/Director.h"

#include "cocos2d/ActionManager.h"
#include "cocos2d/AutoreleasePool.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/FontAtlas.h"
#include "cocos2d/GLView.h"
#include "cocos2d/Renderer.h"
#include "cocos2d/Scene.h"
#include "cocos2d/Scheduler.h"
#include "cocos2d/TextureCache.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace cocos2d {

const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_RESET = "director_reset";

Director* Director::getInstance()
{
    // Created on first use and never destroyed: nodes and exit-time code
    // may still reach it while the process ends.
    static Director* instance = new Director();
    return instance;
}

Director::Director()
{
    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    // The scheduler ticks the action manager at system priority, so actions advance only when the
    // scheduler updates.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    _eventDispatcher = new EventDispatcher();
    _renderer = new Renderer();
    _lastUpdate = std::chrono::steady_clock::now();
}

Director::~Director() = default;

void Director::setOpenGLView(GLView* view)
{
    if (view == _openGLView)
        return;
    if (view)
        view->retain();
    if (_openGLView)
        _openGLView->release();
    _openGLView = view;
    _ended = false;
    setViewport();
    setNeedsRedraw();
}

void Director::runWithScene(Scene* scene)
{
    if (!scene)
        return;
    // The queued scene is retained here and swapped in on the next frame; queuing another before
    // then releases this one.
    scene->retain();
    if (_nextScene)
        _nextScene->release();
    _nextScene = scene;
    _ended = false;
}

void Director::setNextScene()
{
    Scene* next = _nextScene;
    _nextScene = nullptr;
    // Expects _nextScene to be non-null; frame calls this only when it is.
    Scene* old = _runningScene.load(std::memory_order_acquire);
    if (old) {
        old->onExit();
        old->cleanup();
    }
    _runningScene.store(next, std::memory_order_release);
    if (old)
        old->release();
    next->onEnter();
    setNeedsRedraw();
}

void Director::mainLoop()
{
    auto now = std::chrono::steady_clock::now();
    float dt = std::chrono::duration<float>(now - _lastUpdate).count();
    _lastUpdate = now;
    // Set by startAnimation, resume and purge, so time spent stopped or paused is not fed to the
    // scheduler.
    if (_nextDeltaTimeZero) {
        dt = 0.0f;
        _nextDeltaTimeZero = false;
    }
    frame(dt < 0.0f ? 0.0f : dt);
}

// The step comes from the caller, but the clock is still reset so a later mainLoop() measures from
// now.
void Director::mainLoop(float dt)
{
    _lastUpdate = std::chrono::steady_clock::now();
    _nextDeltaTimeZero = false;
    frame(dt);
}

void Director::frame(float dt)
{
    // A stopped or ended director does not tick, draw or drain the autorelease pool.
    if (_invalid || _ended)
        return;
    _inFrame = true;
    _deltaTime = dt;

    // The tick comes before a new scene enters, so time that passed before
    // the scene was running does not count for its actions.
    if (!_paused)
        _scheduler->update(dt);
    if (_nextScene)
        setNextScene();

    // A frame without a redraw request still ticks and drains, but skips drawing, presenting and
    // EVENT_AFTER_DRAW.
    if (_needsRedraw.exchange(false, std::memory_order_relaxed)) {
        if (_redrawTraceSink) {
            std::string cause;
            {
                std::lock_guard<std::mutex> lock(_redrawCauseMutex);
                // Swapping empties the stored cause, so the next frame's trace starts fresh.
                cause.swap(_redrawCause);
            }
            _redrawTraceSink("frame " + std::to_string(_totalFrames) + ":\n" + cause);
        }
        _drawing = true;
        // Without a ready GL context, the scene is still visited but its queued commands are
        // discarded instead of rendered.
        const bool canRender = _openGLView && _openGLView->isOpenGLReady();
        if (canRender) {
            _openGLView->applyViewport();
            _renderer->clear();
        }
        if (Scene* scene = _runningScene.load(std::memory_order_acquire))
            scene->visit(_renderer, Mat4::IDENTITY, 0);
        if (canRender)
            _renderer->render();
        else
            _renderer->clearCommands();

        _eventDispatcher->dispatchCustomEvent(EVENT_AFTER_DRAW);

        if (canRender && _openGLView)
            _openGLView->swapBuffers();
        _drawing = false;
        ++_drawnFrames;
    }
    // _totalFrames counts every frame that ran; _drawnFrames counts only the frames that drew.
    ++_totalFrames;
    _inFrame = false;

    // The pool is drained after drawing, so objects autoreleased during this frame last until its
    // commands have run. A purge requested by end runs only after that.
    AutoreleasePool::getCurrent()->clear();
    if (_purgePending)
        purge();
}

namespace {

// "binary(mangled+0x1f) [0x...]" as the demangled function name, or the
// line as it stands when it names no symbol.
std::string describeFrame(const char* line)
{
    const std::string text(line);
    const auto open = text.find('(');
    // The '+' is searched for after '(' so that a '+' in the binary path is not used. An empty
    // name, as in "bin(+0x10)", returns the whole line.
    const auto plus = text.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1)
        return text;
    const std::string mangled = text.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                std::free);
    // If demangling fails, as it does for a plain C symbol, the mangled text is returned instead.
    return status == 0 && name ? std::string(name.get()) : mangled;
}

} // namespace

void Director::setRedrawTrace(std::function<void(const std::string&)> sink)
{
    _redrawTraceSink = std::move(sink);
    _tracingRedraws.store(static_cast<bool>(_redrawTraceSink), std::memory_order_relaxed);
}

void Director::traceRedraw()
{
    // Only the first cause of a frame: later ones would not have drawn it.
    if (_needsRedraw.load(std::memory_order_relaxed))
        return;
    void* frames[24];
    // Captures up to 24 return addresses. backtrace_symbols returns one malloc'd block, which the
    // unique_ptr frees.
    const int count = backtrace(frames, 24);
    std::unique_ptr<char*, void (*)(void*)> lines(backtrace_symbols(frames, count), std::free);
    std::string cause;
    // Frame 0 is this function; the rest lead to the raise.
    for (int i = 1; lines && i < count; ++i)
        cause += "  " + describeFrame(lines.get()[i]) + "\n";
    std::lock_guard<std::mutex> lock(_redrawCauseMutex);
    _redrawCause = std::move(cause);
}

void Director::setAnimationInterval(float interval)
{
    if (interval > 0.0f)
        _animationInterval = interval;
}

void Director::stopAnimation()
{
    _invalid = true;
}

void Director::startAnimation()
{
    _invalid = false;
    // The time spent stopped is not a frame's worth of progress.
    _nextDeltaTimeZero = true;
    setNeedsRedraw();
}

void Director::pause()
{
    _paused = true;
}

void Director::resume()
{
    _paused = false;
    _nextDeltaTimeZero = true;
}

Size Director::getWinSize() const
{
    return _openGLView ? _openGLView->getDesignResolutionSize() : Size::ZERO;
}

Size Director::getWinSizeInPixels() const
{
    // The design size scaled by the content scale factor: 480x320 at a factor of 2 gives 960x640.
    return getWinSize() * _contentScaleFactor;
}

Size Director::getVisibleSize() const
{
    return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const
{
    return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

Rect Director::getSafeAreaRect() const
{
    return _openGLView ? _openGLView->getSafeAreaRect() : Rect::ZERO;
}

void Director::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor > 0.0f)
        _contentScaleFactor = scaleFactor;
}

void Director::setViewport()
{
    if (!_openGLView)
        return;
    Size size = getWinSize();
    _openGLView->setViewPortInPoints(0.0f, 0.0f, size.width, size.height);
    updateProjection();
    setNeedsRedraw();
}

void Director::updateProjection()
{
    Size size = getWinSize();
    // A zero-sized window would give a degenerate matrix, so the previous projection is kept.
    if (size.width <= 0.0f || size.height <= 0.0f)
        return;
    // The origin is at the bottom left, with one unit per design point and depth from -1024 to
    // 1024.
    _projection = Mat4::createOrthographicOffCenter(0.0f, size.width, 0.0f, size.height, -1024.0f, 1024.0f);
}

const Mat4& Director::getMatrix(MatrixStackType type) const
{
    // Only the projection is stored; any other stack type yields the identity matrix.
    return type == MatrixStackType::MATRIX_STACK_PROJECTION ? _projection : Mat4::IDENTITY;
}

void Director::end()
{
    // During a frame, teardown waits until the frame ends so the scene being visited is not torn
    // down partway through.
    if (_inFrame)
        _purgePending = true;
    else
        purge();
}

void Director::purge()
{
    _purgePending = false;
    if (Scene* scene = _runningScene.load(std::memory_order_acquire)) {
        scene->onExit();
        scene->cleanup();
        _runningScene.store(nullptr, std::memory_order_release);
        scene->release();
    }
    if (_nextScene) {
        _nextScene->release();
        _nextScene = nullptr;
    }
    // Scenes go first so their exit code runs before schedules and actions are cleared; draining
    // the pool then releases what they autoreleased.
    _scheduler->unscheduleAll();
    _actionManager->removeAllActions();
    AutoreleasePool::getCurrent()->clear();

    // GL objects go while their context is still there.
    _eventDispatcher->dispatchCustomEvent(EVENT_RESET);
    // Cached textures and glyph atlases hold pixels of this window's context
    // only; a later window must read its images and render its glyphs again.
    getTextureCache()->removeAllTextures();
    FontAtlas::purgeCachedData();
    if (_openGLView) {
        if (_openGLView->isOpenGLReady())
            _renderer->releaseGLObjects();
        _renderer->clearCommands();
        _openGLView->end();
        _openGLView->release();
        _openGLView = nullptr;
    }
    // Clearing the stop and pause flags means a later run starts fresh, with a zero first step.
    _invalid = false;
    _paused = false;
    _nextDeltaTimeZero = true;
    _ended = true;
    // UserDefault and FileUtils are left alone: exit-time code still
    // writes settings after the loop has ended.
}

} // namespace cocos2d
