#pragma once
// The desktop window: GLFW with an OpenGL 3.3 core context (not
// forward-compatible, so wide lines stay available), loaded through
// libepoxy.
//
// Input: the left mouse button drives touch 0 (GLView::handleMouseEvent) at
// the pointer's position as the events report it;
// each step of the mouse wheel or of a touchpad's two-finger scroll is a
// two-finger pinch about the pointer (GLView::handleMouseScroll); keys become EventKeyboard events. A held key's auto-repeat is delivered as
// further presses (no release in between), so held arrows and backspace
// repeat. Typed characters go out as GLView::EVENT_TEXT_INPUT.
//
// Resizing sets the frame size, then the design resolution to the new
// window size (same policy), then the director's viewport, then dispatches
// EVENT_WINDOW_RESIZED. Iconify and restore call the application's
// background and foreground handlers.
#include <string>
#include <utility>

#include "cocos2d/GLView.h"

struct GLFWwindow;

namespace cocos2d {

class GLViewImpl : public GLView {
public:
    // Null when GLFW or the window cannot be created.
    static GLViewImpl* createWithRect(const std::string& viewName, const Rect& rect,
                                      float frameZoomFactor = 1.0f, bool resizable = false);
    static GLViewImpl* create(const std::string& viewName);
    static GLViewImpl* create(const std::string& viewName, bool resizable);
    // A resizable window of `preferred` size (window units), shown only once
    // it is made smaller where it and its frame would not fit the work area
    // of the primary monitor (the screen less the desktop's panels), never
    // below `minimum`, which it keeps (setMinimumSize); with `shown` false,
    // only at show(), its GL context current meanwhile. Null when GLFW or
    // the window cannot be created.
    static GLViewImpl* createWithinWorkArea(const std::string& viewName, const Size& preferred,
                                            const Size& minimum, bool shown = true);
    // Shows a window made hidden; nothing for one already shown.
    void show();

    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    bool windowShouldClose() override;
    void pollEvents() override;
    // Framebuffer pixels per window unit, as last read from the window
    // system (at creation and on every resize): asking the window system
    // is a round trip to the display server, and every scissor and
    // viewport needs the scale.
    float getFramebufferScale() const override;
    void refreshFramebufferScale();

    // Changes the window size (the resize handling runs through GLFW).
    void setWindowSize(int width, int height);
    // The smallest the window may be made (frame units; zero for none): the
    // window manager is told, a smaller window is made this large, and a
    // resize below it (a display without a manager, where any client may
    // resize the window) is answered by asking for it again, without laying
    // the scene out for the smaller size.
    void setMinimumSize(const Size& minimum);
    const Size& getMinimumSize() const { return _minimumSize; }
    GLFWwindow* getWindow() const { return _window; }

    // The modified resize handling; GLFW's size callback calls it, tests may
    // call it directly.
    void handleWindowResize(int width, int height);
    // Minimise (true) and restore (false): background and foreground of the
    // application. GLFW's iconify callback calls it; tests call it directly
    // (a display without a window manager never iconifies).
    void handleIconify(bool iconified);
    bool isIconified() const { return _iconified; }

    // GLFW's pointer, button and wheel callbacks; tests may call them
    // directly. A button or a wheel step acts where the last move reported
    // the pointer, as the events came: asking GLFW for the pointer would
    // give where it is by the time the event is handled, which a long frame
    // can put far from where the click was. Before any move the pointer is
    // asked for.
    void onGLFWMouseMoveCallBack(GLFWwindow* window, double x, double y);
    void onGLFWMouseCallBack(GLFWwindow* window, int button, int action, int modify);
    void onGLFWMouseScrollCallback(GLFWwindow* window, double x, double y);

protected:
    GLViewImpl() = default;
    ~GLViewImpl() override;

    bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor, bool resizable,
                      bool visible = true);

private:
    // Where the pointer is, in the window's pixels.
    void mousePosition(float& x, float& y) const;
    // Shrinks the window, not below the minimum, until it and its frame fit
    // the primary monitor's work area.
    void fitWorkArea();
    // Asks for a window size and lays out for the size the window then has.
    void resizeTo(int width, int height);
    // The minimum size in the window system's units (width, height).
    std::pair<int, int> minimumInWindowUnits() const;

    GLFWwindow* _window = nullptr;
    float _framebufferScale = 1.0f;
    bool _iconified = false;
    Size _minimumSize;
    // The pointer as the last move reported it.
    bool _mouseKnown = false;
    float _mouseX = 0.0f;
    float _mouseY = 0.0f;
};

} // namespace cocos2d
