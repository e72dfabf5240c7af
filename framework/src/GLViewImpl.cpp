/*
 * Opens a GLFW window with an OpenGL 3.3 core context, passes that window's input and
 * window-system events to the view, and keeps the frame size, design resolution and framebuffer
 * scale in step with the window. Free callback functions find the view through the window's user
 * pointer, translate GLFW values, and call the view's handlers. The factory functions build a
 * view, run `initWithRect`, and pass the result to `autoreleaseOnInit`. `setMinimumSize`,
 * `fitWorkArea` and `show` do nothing until `initWithRect` has created the window. `end` clears
 * the user pointer before destroying the window, so no later callback reaches the view. Window
 * units are frame units multiplied by `_frameZoomFactor`.
 */
#include "cocos2d/GLViewImpl.h"

#include <epoxy/gl.h>
// epoxy provides the GL declarations; GLFW must not include its own.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "cocos2d/AutoreleaseOnInit.h"
#include <unordered_map>

#include "cocos2d/Application.h"
#include "cocos2d/Director.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventKeyboard.h"

namespace cocos2d {

namespace {

using KeyCode = EventKeyboard::KeyCode;

// Letters, digits and F1 to F12 are mapped by their offset from the first key of their range, so
// both enums must keep those runs in order; for example, GLFW_KEY_F3 is F1 + 2, which gives KEY_F1
// + 2.
KeyCode keyFromGlfw(int key)
{
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_A) + (key - GLFW_KEY_A));
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_0) + (key - GLFW_KEY_0));
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_F1) + (key - GLFW_KEY_F1));
    // Built once, on the first call that gets past the ranges above. Both super keys map to
    // KEY_HYPER, so listeners cannot tell them apart.
    static const std::unordered_map<int, KeyCode> table = {
        {GLFW_KEY_SPACE, KeyCode::KEY_SPACE},
        {GLFW_KEY_APOSTROPHE, KeyCode::KEY_APOSTROPHE},
        {GLFW_KEY_COMMA, KeyCode::KEY_COMMA},
        {GLFW_KEY_MINUS, KeyCode::KEY_MINUS},
        {GLFW_KEY_PERIOD, KeyCode::KEY_PERIOD},
        {GLFW_KEY_SLASH, KeyCode::KEY_SLASH},
        {GLFW_KEY_SEMICOLON, KeyCode::KEY_SEMICOLON},
        {GLFW_KEY_EQUAL, KeyCode::KEY_EQUAL},
        {GLFW_KEY_LEFT_BRACKET, KeyCode::KEY_LEFT_BRACKET},
        {GLFW_KEY_BACKSLASH, KeyCode::KEY_BACK_SLASH},
        {GLFW_KEY_RIGHT_BRACKET, KeyCode::KEY_RIGHT_BRACKET},
        {GLFW_KEY_GRAVE_ACCENT, KeyCode::KEY_GRAVE},
        {GLFW_KEY_ESCAPE, KeyCode::KEY_ESCAPE},
        {GLFW_KEY_ENTER, KeyCode::KEY_RETURN},
        {GLFW_KEY_TAB, KeyCode::KEY_TAB},
        {GLFW_KEY_BACKSPACE, KeyCode::KEY_BACKSPACE},
        {GLFW_KEY_INSERT, KeyCode::KEY_INSERT},
        {GLFW_KEY_DELETE, KeyCode::KEY_DELETE},
        {GLFW_KEY_RIGHT, KeyCode::KEY_RIGHT_ARROW},
        {GLFW_KEY_LEFT, KeyCode::KEY_LEFT_ARROW},
        {GLFW_KEY_DOWN, KeyCode::KEY_DOWN_ARROW},
        {GLFW_KEY_UP, KeyCode::KEY_UP_ARROW},
        {GLFW_KEY_PAGE_UP, KeyCode::KEY_PG_UP},
        {GLFW_KEY_PAGE_DOWN, KeyCode::KEY_PG_DOWN},
        {GLFW_KEY_HOME, KeyCode::KEY_HOME},
        {GLFW_KEY_END, KeyCode::KEY_END},
        {GLFW_KEY_CAPS_LOCK, KeyCode::KEY_CAPS_LOCK},
        {GLFW_KEY_SCROLL_LOCK, KeyCode::KEY_SCROLL_LOCK},
        {GLFW_KEY_NUM_LOCK, KeyCode::KEY_NUM_LOCK},
        {GLFW_KEY_PRINT_SCREEN, KeyCode::KEY_PRINT},
        {GLFW_KEY_PAUSE, KeyCode::KEY_PAUSE},
        {GLFW_KEY_KP_DIVIDE, KeyCode::KEY_KP_DIVIDE},
        {GLFW_KEY_KP_MULTIPLY, KeyCode::KEY_KP_MULTIPLY},
        {GLFW_KEY_KP_SUBTRACT, KeyCode::KEY_KP_MINUS},
        {GLFW_KEY_KP_ADD, KeyCode::KEY_KP_PLUS},
        {GLFW_KEY_KP_ENTER, KeyCode::KEY_KP_ENTER},
        {GLFW_KEY_LEFT_SHIFT, KeyCode::KEY_LEFT_SHIFT},
        {GLFW_KEY_RIGHT_SHIFT, KeyCode::KEY_RIGHT_SHIFT},
        {GLFW_KEY_LEFT_CONTROL, KeyCode::KEY_LEFT_CTRL},
        {GLFW_KEY_RIGHT_CONTROL, KeyCode::KEY_RIGHT_CTRL},
        {GLFW_KEY_LEFT_ALT, KeyCode::KEY_LEFT_ALT},
        {GLFW_KEY_RIGHT_ALT, KeyCode::KEY_RIGHT_ALT},
        {GLFW_KEY_LEFT_SUPER, KeyCode::KEY_HYPER},
        {GLFW_KEY_RIGHT_SUPER, KeyCode::KEY_HYPER},
        {GLFW_KEY_MENU, KeyCode::KEY_MENU},
    };
    auto it = table.find(key);
    // Keys that are not listed give KEY_NONE, which onKey drops.
    return it == table.end() ? KeyCode::KEY_NONE : it->second;
}

// Null before `initWithRect` sets the pointer and after `end` clears it; every callback below
// checks for that.
GLViewImpl* viewOf(GLFWwindow* window)
{
    return static_cast<GLViewImpl*>(glfwGetWindowUserPointer(window));
}

void onMouseButton(GLFWwindow* window, int button, int action, int modify)
{
    if (GLViewImpl* view = viewOf(window))
        view->onGLFWMouseCallBack(window, button, action, modify);
}

void onCursorPos(GLFWwindow* window, double x, double y)
{
    if (GLViewImpl* view = viewOf(window))
        view->onGLFWMouseMoveCallBack(window, x, y);
}

void onScroll(GLFWwindow* window, double xOffset, double yOffset)
{
    if (GLViewImpl* view = viewOf(window))
        view->onGLFWMouseScrollCallback(window, xOffset, yOffset);
}

// The scancode and modifier arguments are ignored; modifiers arrive as their own key events.
void onKey(GLFWwindow* window, int key, int, int action, int)
{
    GLViewImpl* view = viewOf(window);
    KeyCode code = keyFromGlfw(key);
    if (!view || code == KeyCode::KEY_NONE)
        return;
    // GLFW_REPEAT counts as another press.
    view->handleKeyEvent(code, action != GLFW_RELEASE);
}

void onChar(GLFWwindow* window, unsigned int codepoint)
{
    if (GLViewImpl* view = viewOf(window))
        view->handleCharInput(codepoint);
}

void onWindowSize(GLFWwindow* window, int width, int height)
{
    if (GLViewImpl* view = viewOf(window))
        view->handleWindowResize(width, height);
}

// The framebuffer alone changed size (a monitor of another scale).
void onFramebufferSize(GLFWwindow* window, int, int)
{
    // The window size is unchanged, so no layout is needed. Only the pixel-to-window ratio is
    // refreshed, and the next frame is drawn at the new density.
    if (GLViewImpl* view = viewOf(window)) {
        view->refreshFramebufferScale();
        Director::getInstance()->setNeedsRedraw();
    }
}

// The window system lost the window's pixels (uncovered, mapped again):
// draw the next frame even if nothing changed.
void onRefresh(GLFWwindow*)
{
    Director::getInstance()->setNeedsRedraw();
}

void onIconify(GLFWwindow* window, int iconified)
{
    if (GLViewImpl* view = viewOf(window))
        view->handleIconify(iconified == GLFW_TRUE);
}

// A software OpenGL driver runs in this process and allocates, in every
// draw, vertex storage of up to a few megabytes that it frees at the end of
// the draw. By default glibc hands freed memory at the top of the heap back
// to the system once more than 128 KiB of it is free, so each frame paid
// for those pages again (faults and zeroing: more than the drawing itself
// in the spectrum view). Freed memory is kept up to this much instead.
void keepFreedMemoryForTheFrames()
{
#ifdef __GLIBC__
    // The static runs the call only once per process, however many views are created; whether
    // glibc accepted the threshold is not used.
    static const bool kept = [] { return mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024) == 1; }();
    (void)kept;
#endif
}

void onGlfwError(int code, const char* description)
{
    // A null description prints as empty rather than being passed to printf.
    std::fprintf(stderr, "GLFW error %d: %s\n", code, description ? description : "");
}

} // namespace

// `new (std::nothrow)` may give null; the `&&` then skips init, and `autoreleaseOnInit` receives
// both the pointer and the outcome.
GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor,
                                       bool resizable)
{
    auto* view = new (std::nothrow) GLViewImpl();
    return autoreleaseOnInit(view, view && view->initWithRect(viewName, rect, frameZoomFactor, resizable));
}

GLViewImpl* GLViewImpl::create(const std::string& viewName)
{
    return create(viewName, false);
}

GLViewImpl* GLViewImpl::create(const std::string& viewName, bool resizable)
{
    // The default frame is 960 x 640 at zoom 1.
    return createWithRect(viewName, Rect(0.0f, 0.0f, 960.0f, 640.0f), 1.0f, resizable);
}

GLViewImpl* GLViewImpl::createWithinWorkArea(const std::string& viewName, const Size& preferred, const Size& minimum,
                                             bool shown)
{
    auto* view = new (std::nothrow) GLViewImpl();
    // The window is created hidden and resizable, so the minimum size and the work-area fit take
    // effect before anyone sees it.
    const bool ok = view && view->initWithRect(viewName, Rect(Vec2::ZERO, preferred), 1.0f, true, false);
    if (ok) {
        view->setMinimumSize(minimum);
        // Runs after setMinimumSize, so the fit never shrinks the window below the minimum it just
        // set.
        view->fitWorkArea();
        if (shown)
            view->show();
    }
    return autoreleaseOnInit(view, ok);
}

void GLViewImpl::show()
{
    // Showing an already visible window is skipped.
    if (_window && !glfwGetWindowAttrib(_window, GLFW_VISIBLE))
        glfwShowWindow(_window);
}

GLViewImpl::~GLViewImpl()
{
    // `end` nulls `_window`, so calling it again here after an explicit end does nothing more.
    end();
}

bool GLViewImpl::initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor, bool resizable,
                              bool visible)
{
    // The error callback is set before glfwInit, so errors raised during initialisation are
    // printed too.
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit())
        return false;
    keepFreedMemoryForTheFrames();
    _viewName = viewName;
    // A zero or negative zoom becomes 1, which keeps the later divisions by the zoom finite.
    _frameZoomFactor = frameZoomFactor > 0.0f ? frameZoomFactor : 1.0f;

    const GLContextAttrs attrs = getGLContextAttrs();
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // Not forward-compatible: wide lines stay available in the core profile.
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_VISIBLE, visible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, attrs.redBits);
    glfwWindowHint(GLFW_GREEN_BITS, attrs.greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, attrs.blueBits);
    glfwWindowHint(GLFW_ALPHA_BITS, attrs.alphaBits);
    glfwWindowHint(GLFW_DEPTH_BITS, attrs.depthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, attrs.stencilBits);
    glfwWindowHint(GLFW_SAMPLES, attrs.multisamplingCount);

    // Window units are design size times zoom, truncated; for example, 960 x 640 at zoom 1.5 asks
    // for 1440 x 960.
    const int width = static_cast<int>(rect.size.width * _frameZoomFactor);
    const int height = static_cast<int>(rect.size.height * _frameZoomFactor);
    _window = glfwCreateWindow(width, height, viewName.c_str(), nullptr, nullptr);
    if (!_window)
        return false;
    // glfwSwapInterval acts on the current context, so the context must be made current before it.
    glfwMakeContextCurrent(_window);
    advanceContextGeneration();
    glfwSwapInterval(attrs.vsync ? 1 : 0);
    // The pointer is set before any callback is installed, so the first event already finds the
    // view.
    glfwSetWindowUserPointer(_window, this);
    glfwSetMouseButtonCallback(_window, onMouseButton);
    glfwSetCursorPosCallback(_window, onCursorPos);
    glfwSetScrollCallback(_window, onScroll);
    glfwSetKeyCallback(_window, onKey);
    glfwSetCharCallback(_window, onChar);
    glfwSetWindowSizeCallback(_window, onWindowSize);
    glfwSetFramebufferSizeCallback(_window, onFramebufferSize);
    glfwSetWindowIconifyCallback(_window, onIconify);
    glfwSetWindowRefreshCallback(_window, onRefresh);

    // These start at the requested size in case the query leaves them untouched.
    int actualWidth = width;
    int actualHeight = height;
    glfwGetWindowSize(_window, &actualWidth, &actualHeight);
    // The scale is refreshed before the frame size is set, so both come from the same window
    // state.
    refreshFramebufferScale();
    // The window system may grant a size other than the one asked for, so the frame comes from the
    // actual size, divided back into frame units.
    setFrameSize(actualWidth / _frameZoomFactor, actualHeight / _frameZoomFactor);
    // Until the program sets one, the design resolution is the frame.
    setDesignResolutionSize(_screenSize.width, _screenSize.height, ResolutionPolicy::NO_BORDER);
    return true;
}

void GLViewImpl::end()
{
    cancelActiveTouch();
    if (_window) {
        // The pointer is cleared before destruction, so events delivered while the window is torn
        // down find no view.
        glfwSetWindowUserPointer(_window, nullptr);
        glfwDestroyWindow(_window);
        _window = nullptr;
        advanceContextGeneration();
    }
}

bool GLViewImpl::isOpenGLReady()
{
    return _window != nullptr;
}

void GLViewImpl::swapBuffers()
{
    if (_window)
        glfwSwapBuffers(_window);
}

bool GLViewImpl::windowShouldClose()
{
    // Having no window counts as a request to close, so a main loop over this ends.
    return !_window || glfwWindowShouldClose(_window);
}

void GLViewImpl::pollEvents()
{
    glfwPollEvents();
}

float GLViewImpl::getFramebufferScale() const
{
    return _framebufferScale;
}

void GLViewImpl::refreshFramebufferScale()
{
    // The values stay 0 without a window, so the check below leaves the scale untouched; for
    // example, a window 800 wide with a framebuffer 1600 wide gives a scale of 2.0.
    int windowWidth = 0, windowHeight = 0, fbWidth = 0, fbHeight = 0;
    if (_window) {
        glfwGetWindowSize(_window, &windowWidth, &windowHeight);
        glfwGetFramebufferSize(_window, &fbWidth, &fbHeight);
    }
    // A minimised window reports 0 x 0: the scale stays.
    if (windowWidth > 0 && fbWidth > 0)
        _framebufferScale = static_cast<float>(fbWidth) / windowWidth;
}

void GLViewImpl::setWindowSize(int width, int height)
{
    if (_window)
        glfwSetWindowSize(_window, width, height);
}

std::pair<int, int> GLViewImpl::minimumInWindowUnits() const
{
    // Rounding up keeps the limit in window units from falling below the minimum frame; for
    // example, 333.4 at zoom 1.5 is 500.1, which becomes 501.
    return {static_cast<int>(std::ceil(_minimumSize.width * _frameZoomFactor)),
            static_cast<int>(std::ceil(_minimumSize.height * _frameZoomFactor))};
}

void GLViewImpl::setMinimumSize(const Size& minimum)
{
    // Negative values are clamped to 0 and stored even without a window, because
    // handleWindowResize reads them later.
    _minimumSize = Size(std::max(0.0f, minimum.width), std::max(0.0f, minimum.height));
    if (!_window)
        return;
    const auto [minWidth, minHeight] = minimumInWindowUnits();
    // A zero minimum becomes GLFW_DONT_CARE, meaning no limit on that side; there is never a
    // maximum.
    glfwSetWindowSizeLimits(_window, minWidth > 0 ? minWidth : GLFW_DONT_CARE,
                            minHeight > 0 ? minHeight : GLFW_DONT_CARE, GLFW_DONT_CARE, GLFW_DONT_CARE);
    int width = 0, height = 0;
    glfwGetWindowSize(_window, &width, &height);
    // Setting limits need not resize a window that is already smaller, so the window is grown
    // here, and resizeTo lays it out.
    if (width < minWidth || height < minHeight)
        resizeTo(std::max(width, minWidth), std::max(height, minHeight));
}

void GLViewImpl::fitWorkArea()
{
    // Only the primary monitor's work area is used, whichever monitor holds the window.
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (!_window || !monitor)
        return;
    int areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
    glfwGetMonitorWorkarea(monitor, &areaX, &areaY, &areaWidth, &areaHeight);
    if (areaWidth <= 0 || areaHeight <= 0)
        return;
    // The window manager's title bar and borders, around the window.
    int left = 0, top = 0, right = 0, bottom = 0;
    glfwGetWindowFrameSize(_window, &left, &top, &right, &bottom);
    int width = 0, height = 0;
    glfwGetWindowSize(_window, &width, &height);
    const auto [minWidth, minHeight] = minimumInWindowUnits();
    // The window shrinks to the work area less the borders, but never below the minimum, which
    // wins on a small screen; for example, a width of 960 in an 800-wide area with 4-pixel side
    // borders becomes 792.
    const int fitWidth = std::max(std::min(width, areaWidth - left - right), minWidth);
    const int fitHeight = std::max(std::min(height, areaHeight - top - bottom), minHeight);
    if (fitWidth != width || fitHeight != height)
        resizeTo(fitWidth, fitHeight);
}

void GLViewImpl::resizeTo(int width, int height)
{
    // Callers must have checked `_window`; this call does not.
    glfwSetWindowSize(_window, width, height);
    // The window system may answer later, or not at all for a hidden
    // window: lay out for the size it has now.
    int actualWidth = 0, actualHeight = 0;
    glfwGetWindowSize(_window, &actualWidth, &actualHeight);
    // Lays out at once; if the window system later sends its own size event, onWindowSize lays out
    // a second time with the final size.
    handleWindowResize(actualWidth, actualHeight);
}

void GLViewImpl::handleWindowResize(int width, int height)
{
    // Runs first, so even a minimised or undersized report updates the scale.
    refreshFramebufferScale();
    // A minimised window reports 0 x 0; the scene keeps its size.
    if (width <= 0 || height <= 0)
        return;
    // Below the minimum (a display without a window manager lets anyone
    // resize the window): ask for the minimum back; its resize lays out.
    const auto [minWidth, minHeight] = minimumInWindowUnits();
    if (_window && (width < minWidth || height < minHeight)) {
        glfwSetWindowSize(_window, std::max(width, minWidth), std::max(height, minHeight));
        return;
    }
    // Window units go back to frame units; for example, 1500 x 900 at zoom 1.5 gives a 1000 x 600
    // frame.
    const float frameWidth = width / _frameZoomFactor;
    const float frameHeight = height / _frameZoomFactor;
    setFrameSize(frameWidth, frameHeight);
    // The design resolution follows the frame and keeps whatever policy is current, NO_BORDER
    // unless the program changed it.
    setDesignResolutionSize(frameWidth, frameHeight, _resolutionPolicy);
    Director* director = Director::getInstance();
    // The viewport is updated and the event is sent only after both sizes are set, so listeners
    // read the new size.
    director->setViewport();
    director->getEventDispatcher()->dispatchCustomEvent(EVENT_WINDOW_RESIZED);
}

// Before the first move event, the position is asked of GLFW; after it, the last moved-to position
// is reused. Without a window, the stored values are returned.
void GLViewImpl::mousePosition(float& x, float& y) const
{
    if (_mouseKnown || !_window) {
        x = _mouseX;
        y = _mouseY;
        return;
    }
    double px = 0.0, py = 0.0;
    glfwGetCursorPos(_window, &px, &py);
    x = static_cast<float>(px);
    y = static_cast<float>(py);
}

void GLViewImpl::onGLFWMouseMoveCallBack(GLFWwindow*, double x, double y)
{
    _mouseKnown = true;
    _mouseX = static_cast<float>(x);
    _mouseY = static_cast<float>(y);
    handleMouseEvent(MouseEventType::MOVE, _mouseX, _mouseY);
}

void GLViewImpl::onGLFWMouseCallBack(GLFWwindow*, int button, int action, int)
{
    // Only the left button is handled; every other button is dropped.
    if (button != GLFW_MOUSE_BUTTON_LEFT)
        return;
    float x = 0.0f, y = 0.0f;
    mousePosition(x, y);
    // Any action other than a press is treated as a release.
    handleMouseEvent(action == GLFW_PRESS ? MouseEventType::PRESS : MouseEventType::RELEASE, x, y);
}

// Horizontal scrolling is ignored; the wheel acts at the last known cursor position.
void GLViewImpl::onGLFWMouseScrollCallback(GLFWwindow*, double, double y)
{
    float px = 0.0f, py = 0.0f;
    mousePosition(px, py);
    handleMouseScroll(px, py, static_cast<float>(y));
}

void GLViewImpl::handleIconify(bool iconified)
{
    // A repeated state is ignored, so the application never gets two background or two foreground
    // calls in a row.
    if (_iconified == iconified)
        return;
    _iconified = iconified;
    // The redraw is requested even when there is no Application to notify.
    Director::getInstance()->setNeedsRedraw();
    Application* app = Application::getInstance();
    if (!app)
        return;
    if (iconified)
        app->applicationDidEnterBackground();
    else
        app->applicationWillEnterForeground();
}

} // namespace cocos2d
