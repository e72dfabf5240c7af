#pragma once
// The window as the scene sees it: frame size (window, in screen pixels),
// design resolution and policy, the viewport and visible rectangle that
// follow from them, the scissor box in points, and the input entries that
// turn window input into framework events.
//
// The geometry and input parts make no GL call; GLViewImpl adds the window.
#include <string>

#include "cocos2d/EventKeyboard.h"
#include "cocos2d/GLContextAttrs.h"
#include "cocos2d/Rect.h"
#include "cocos2d/Ref.h"
#include "cocos2d/ResolutionPolicy.h"
#include "cocos2d/Size.h"
#include "cocos2d/Vec2.h"

namespace cocos2d {

class Touch;

class GLView : public Ref {
public:
    enum class MouseEventType { PRESS, MOVE, RELEASE };

    // Custom event dispatched after the resize handling has updated the
    // frame, design size and viewport.
    static const char* EVENT_WINDOW_RESIZED;
    // Custom event of one wheel step (GLView::handleMouseScroll), offered to
    // the lists that scroll before it becomes a pinch; user data is a const
    // WheelStep*. A listener that takes the step (scrolls) stops the event.
    // It is user input: under a modal node only the listeners within it
    // hear it.
    static const char* EVENT_WHEEL_STEP;
    struct WheelStep {
        Vec2 location;     // the pointer, design points
        int direction = 0; // +1 away from the user (wheel up), -1 towards
    };
    // How far a wheel step moves a list that has no rows of its own.
    static constexpr float kWheelScrollPoints = 40.0f;
    // Custom event for typed text; user data is a const std::string* holding
    // one character in UTF-8. It is user input: under a modal node only the
    // listeners within it hear it, as with keys.
    static const char* EVENT_TEXT_INPUT;

    static void setGLContextAttrs(GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();
    // Changes whenever a GL context is created or destroyed. GL objects
    // remember it and are deleted only in the context that made them.
    static unsigned int getContextGeneration();

    // --- window -------------------------------------------------------
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual bool windowShouldClose() = 0;
    virtual void pollEvents() = 0;
    // Framebuffer pixels per frame (window) unit.
    virtual float getFramebufferScale() const { return 1.0f; }

    // --- geometry -----------------------------------------------------
    virtual void setFrameSize(float width, float height);
    virtual const Size& getFrameSize() const { return _screenSize; }
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;
    virtual Rect getSafeAreaRect() const { return getVisibleRect(); }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    float getFrameZoomFactor() const { return _frameZoomFactor; }
    // The area the design resolution covers, in frame units (origin
    // bottom-left); parts of it may lie outside the window (NO_BORDER).
    const Rect& getViewportRect() const { return _viewPortRect; }
    // The GL viewport last set, in frame units.
    const Rect& getGLViewport() const { return _glViewport; }
    // Sets the viewport for a rectangle in design points.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    // Applies the stored viewport to GL (render time only).
    virtual void applyViewport();

    // --- scissor (render time only) -----------------------------------
    // The box is given in design points and set in framebuffer pixels.
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    virtual Rect getScissorRect() const;

    // --- input --------------------------------------------------------
    // The mouse entry: a left-button press, a move and a release at window
    // coordinates (screen pixels, origin top-left) become touch began, moved
    // and ended (touch id 0, design coordinates, y up). Moves without a
    // pressed button are ignored.
    void handleMouseEvent(MouseEventType type, float windowX, float windowY);
    // Window coordinates to design coordinates.
    Vec2 convertWindowToDesign(float windowX, float windowY) const;
    // Ends a touch in progress as cancelled (focus lost, window closing).
    void cancelActiveTouch();
    // The desktop form of a two-finger pinch. `steps` of the mouse wheel
    // (or of a touchpad's two-finger scroll) with the pointer at window
    // coordinates: positive away from the user (wheel up), fractions summed
    // until they make a whole step. Each whole step is one pinch about the
    // pointer, dispatched as a real one: two touches with ids kPinchTouchIds
    // begin together (one EventTouch holding both), symmetric about the
    // pointer on a diagonal; one move (both touches in one event) takes them
    // apart, from kPinchNearOffset to kPinchFarOffset points from the pointer
    // along each axis, for wheel up, or together, from far to near, for
    // wheel down. The fingers stay down kPinchHoldSeconds (so what a pinch
    // shows while it lasts can be seen), then both end; the next wheel step,
    // a mouse press, or losing the touch (cancelActiveTouch) ends them
    // sooner. So every pinch handler of the program sees each finger travel
    // kPinchFarOffset - kPinchNearOffset points along x and along y per step
    // (110 points summed over both fingers on each axis). Ignored while the
    // mouse button holds a touch.
    // Each whole step is first offered as EVENT_WHEEL_STEP at the pointer:
    // a list that scrolls there (a scroll view, list view or table) takes
    // it and scrolls by one step, as a drag would, and no pinch follows.
    // Otherwise the step is a zoom and nothing else: the fingers begin only
    // for listeners that follow several touches and hold both of them,
    // never for a handler of one touch, and not under a modal node (the
    // EventDispatcher's rules).
    void handleMouseScroll(float windowX, float windowY, float steps);
    // A wheel pinch's fingers are down.
    bool isPinchActive() const { return _pinchTouches[0] != nullptr; }
    static constexpr int kPinchTouchIds[2] = {1, 2};
    static constexpr float kPinchNearOffset = 5.0f;
    static constexpr float kPinchHoldSeconds = 0.5f;
    static constexpr float kPinchFarOffset = 60.0f;
    bool isTouchActive() const { return _activeTouch != nullptr; }
    // Dispatches a key press (also a repeat) or release.
    void handleKeyEvent(EventKeyboard::KeyCode keyCode, bool pressed);
    // Dispatches one typed character (Unicode code point) as
    // EVENT_TEXT_INPUT.
    void handleCharInput(unsigned int codepoint);

    const std::string& getViewName() const { return _viewName; }
    void setViewName(const std::string& name) { _viewName = name; }

protected:
    GLView() = default;
    ~GLView() override;

    void updateDesignResolutionSize();
    // One wheel step offered to the lists under the pointer; true when one
    // took it.
    bool dispatchWheelStep(const Vec2& location, int direction);
    // One synthetic pinch about a design point: apart or together; its
    // fingers stay down.
    void dispatchPinch(const Vec2& centre, bool apart);
    // Lifts (ENDED) or cancels the fingers of a wheel pinch still down.
    void endPinch(bool cancelled);
    static void advanceContextGeneration();

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    Rect _glViewport;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _frameZoomFactor = 1.0f;
    std::string _viewName;
    Touch* _activeTouch = nullptr;
    float _scrollRemainder = 0.0f;
    Touch* _pinchTouches[2] = {nullptr, nullptr};

    static GLContextAttrs _glContextAttrs;
};

} // namespace cocos2d
