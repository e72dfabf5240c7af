/*
 * Maps the window onto a design resolution and turns window input into engine events. The
 * resolution policy sets the scale factors and a centred viewport rectangle; the viewport, scissor
 * and pointer conversions all combine these with the framebuffer scale and zoom factor. The mouse
 * button drives a single touch, begun on press and ended on release. Each whole wheel step is
 * first offered as a wheel-step event; a step no listener stops becomes a two-finger pinch, which
 * lifts on the next input or after a hold time. Each input that can change the display asks the
 * director to redraw.
 */
#include "cocos2d/GLView.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "cocos2d/Director.h"
#include "cocos2d/EventCustom.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventKeyboard.h"
#include "cocos2d/EventTouch.h"
#include "cocos2d/Scheduler.h"
#include "cocos2d/Touch.h"
#include "cocos2d/Utf8.h"

namespace cocos2d {

const char* GLView::EVENT_WINDOW_RESIZED = "glview_window_resized";
const char* GLView::EVENT_TEXT_INPUT = "glview_text_input";
const char* GLView::EVENT_WHEEL_STEP = "glview_wheel_step";

GLContextAttrs GLView::_glContextAttrs;

namespace {
// Only advanceContextGeneration changes it, by incrementing.
unsigned int s_contextGeneration = 0;
}

unsigned int GLView::getContextGeneration()
{
    return s_contextGeneration;
}

void GLView::advanceContextGeneration()
{
    ++s_contextGeneration;
}

namespace {

// Scheduler key of the lifting of a wheel pinch's fingers.
const std::string kPinchKey = "glview_wheel_pinch";

void dispatchTouch(Touch* touch, EventTouch::EventCode code)
{
    EventTouch event;
    event.setEventCode(code);
    event.setTouches({touch});
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace

GLView::~GLView()
{
    // Touches still held are released without an ENDED or CANCELLED event, and the pinch lift is
    // unscheduled so its callback cannot run on a destroyed view.
    if (_activeTouch)
        _activeTouch->release();
    if (_pinchTouches[0]) {
        Director::getInstance()->getScheduler()->unschedule(kPinchKey, this);
        for (Touch* touch : _pinchTouches)
            touch->release();
    }
}

void GLView::setGLContextAttrs(GLContextAttrs& attrs)
{
    _glContextAttrs = attrs;
}

GLContextAttrs GLView::getGLContextAttrs()
{
    return _glContextAttrs;
}

void GLView::setFrameSize(float width, float height)
{
    _screenSize = Size(width, height);
    updateDesignResolutionSize();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    // Non-positive sizes are ignored, keeping the previous design size and policy.
    if (width <= 0.0f || height <= 0.0f)
        return;
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = policy;
    updateDesignResolutionSize();
    Director* director = Director::getInstance();
    // Only the view the director currently uses has its viewport reapplied.
    if (director->getOpenGLView() == this)
        director->setViewport();
}

void GLView::updateDesignResolutionSize()
{
    // Until both the frame and design sizes are positive, the scales and viewport keep their
    // earlier values.
    if (_screenSize.width <= 0.0f || _screenSize.height <= 0.0f || _designResolutionSize.width <= 0.0f ||
        _designResolutionSize.height <= 0.0f)
        return;
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;
    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        // Fills the screen with the larger scale and crops. A 1920x1080 screen over a 960x720
        // design gives scales 2 and 1.5, so both become 2, and the 1920x1440 viewport sits at y
        // -180.
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        // Fits with the smaller scale. In the same example both become 1.5, giving a 1440x1080
        // viewport at x 240 with bars at the sides.
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // The design width is recomputed to fill the screen at the height's scale, rounded up so
        // the viewport is never narrower than the screen: 1920 / 1.5 = 1280.
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        // The same as FIXED_HEIGHT, with the axes swapped.
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    // Keeps both scales as computed, stretching the design over the whole screen.
    case ResolutionPolicy::EXACT_FIT:
    case ResolutionPolicy::UNKNOWN:
        break;
    }
    float viewWidth = _designResolutionSize.width * _scaleX;
    float viewHeight = _designResolutionSize.height * _scaleY;
    _viewPortRect.setRect((_screenSize.width - viewWidth) / 2.0f, (_screenSize.height - viewHeight) / 2.0f,
                          viewWidth, viewHeight);
}

Size GLView::getVisibleSize() const
{
    // Under NO_BORDER the visible area is the screen divided by the scale. In the example above
    // that is 1080 / 2 = 540 of the 720 design rows.
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER && _scaleX > 0.0f && _scaleY > 0.0f)
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        Size visible = getVisibleSize();
        // The visible area is centred in the design: (720 - 540) / 2 = 90.
        return Vec2((_designResolutionSize.width - visible.width) / 2.0f,
                    (_designResolutionSize.height - visible.height) / 2.0f);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const
{
    return Rect(getVisibleOrigin(), getVisibleSize());
}

void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    // Converts design points to screen points by scaling and offsetting by the viewport origin.
    // applyViewport later multiplies by the framebuffer scale and zoom.
    _glViewport.setRect(x * _scaleX + _viewPortRect.origin.x, y * _scaleY + _viewPortRect.origin.y, w * _scaleX,
                        h * _scaleY);
}

void GLView::applyViewport()
{
    const float fb = getFramebufferScale() * _frameZoomFactor;
    glViewport(static_cast<GLint>(std::lround(_glViewport.origin.x * fb)),
               static_cast<GLint>(std::lround(_glViewport.origin.y * fb)),
               static_cast<GLsizei>(std::lround(_glViewport.size.width * fb)),
               static_cast<GLsizei>(std::lround(_glViewport.size.height * fb)));
}

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    // Both edges are rounded to the nearest pixel, so boxes that share an
    // edge in points share it in pixels.
    const float fb = getFramebufferScale() * _frameZoomFactor;
    const long x0 = std::lround((x * _scaleX + _viewPortRect.origin.x) * fb);
    const long y0 = std::lround((y * _scaleY + _viewPortRect.origin.y) * fb);
    const long x1 = std::lround(((x + w) * _scaleX + _viewPortRect.origin.x) * fb);
    const long y1 = std::lround(((y + h) * _scaleY + _viewPortRect.origin.y) * fb);
    glScissor(static_cast<GLint>(x0), static_cast<GLint>(y0), static_cast<GLsizei>(std::max(0L, x1 - x0)),
              static_cast<GLsizei>(std::max(0L, y1 - y0)));
}

bool GLView::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

Rect GLView::getScissorRect() const
{
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    const float fb = getFramebufferScale() * _frameZoomFactor;
    // Inverts setScissorInPoints' mapping from the current GL box, so rounding there can shift the
    // result by less than a pixel.
    float x = (box[0] / fb - _viewPortRect.origin.x) / _scaleX;
    float y = (box[1] / fb - _viewPortRect.origin.y) / _scaleY;
    return Rect(x, y, box[2] / fb / _scaleX, box[3] / fb / _scaleY);
}

Vec2 GLView::convertWindowToDesign(float windowX, float windowY) const
{
    const float frameX = windowX / _frameZoomFactor;
    // Window y grows downward and design y upward, so y is flipped against the screen height after
    // the zoom is undone.
    const float frameY = _screenSize.height - windowY / _frameZoomFactor;
    return Vec2((frameX - _viewPortRect.origin.x) / _scaleX, (frameY - _viewPortRect.origin.y) / _scaleY);
}

void GLView::handleMouseEvent(MouseEventType type, float windowX, float windowY)
{
    const Vec2 point = convertWindowToDesign(windowX, windowY);
    // Input may change what is shown in ways no node setter sees (a
    // listener that only moves application state): draw the next frame.
    // A pointer that merely moves without a touch changes nothing.
    if (type != MouseEventType::MOVE || _activeTouch)
        Director::getInstance()->setNeedsRedraw();
    switch (type) {
    case MouseEventType::PRESS:
        // The fingers of a wheel pinch lift. A press while a touch is still
        // open means its release was lost (focus change mid-drag): end that
        // touch as cancelled first.
        endPinch(false);
        cancelActiveTouch();
        // The mouse touch always has id 0.
        _activeTouch = new Touch();
        _activeTouch->setTouchInfo(0, point.x, point.y);
        dispatchTouch(_activeTouch, EventTouch::EventCode::BEGAN);
        break;
    case MouseEventType::MOVE:
        // A move without a pressed button, or to the same design point, dispatches nothing.
        if (!_activeTouch || point == _activeTouch->getLocation())
            return;
        _activeTouch->moveTo(point.x, point.y);
        dispatchTouch(_activeTouch, EventTouch::EventCode::MOVED);
        break;
    case MouseEventType::RELEASE: {
        if (!_activeTouch)
            return;
        Touch* touch = _activeTouch;
        // Cleared before dispatch, so a listener that triggers another mouse event or
        // cancelActiveTouch cannot end this touch twice.
        _activeTouch = nullptr;
        if (point != touch->getLocation())
            touch->moveTo(point.x, point.y);
        dispatchTouch(touch, EventTouch::EventCode::ENDED);
        touch->release();
        break;
    }
    }
}

void GLView::cancelActiveTouch()
{
    // Cancelling the mouse touch also cancels any pinch still held.
    endPinch(true);
    if (!_activeTouch)
        return;
    Touch* touch = _activeTouch;
    _activeTouch = nullptr;
    dispatchTouch(touch, EventTouch::EventCode::CANCELLED);
    touch->release();
}

void GLView::handleMouseScroll(float windowX, float windowY, float steps)
{
    // Scrolling during a drag, and zero or non-finite steps, are ignored, leaving the remainder as
    // it was.
    if (_activeTouch || steps == 0.0f || !std::isfinite(steps))
        return;
    Director::getInstance()->setNeedsRedraw();
    // A step's worth of scrolling in either direction makes one pinch; a
    // change of direction starts counting afresh.
    if ((steps > 0.0f) != (_scrollRemainder > 0.0f))
        _scrollRemainder = 0.0f;
    _scrollRemainder += steps;
    const Vec2 centre = convertWindowToDesign(windowX, windowY);
    // Fractional scrolls accumulate: 0.4, 0.4 and 0.4 give one step on the third call and leave
    // 0.2.
    while (_scrollRemainder >= 1.0f) {
        _scrollRemainder -= 1.0f;
        // A step becomes a pinch only when no listener stops the wheel-step event.
        if (!dispatchWheelStep(centre, 1))
            dispatchPinch(centre, true);
    }
    while (_scrollRemainder <= -1.0f) {
        _scrollRemainder += 1.0f;
        if (!dispatchWheelStep(centre, -1))
            dispatchPinch(centre, false);
    }
}

bool GLView::dispatchWheelStep(const Vec2& location, int direction)
{
    // The fingers of an earlier pinch lift first.
    endPinch(false);
    // step lives on the stack, so the pointer listeners receive is valid only during dispatch.
    WheelStep step;
    step.location = location;
    step.direction = direction;
    EventCustom event(EVENT_WHEEL_STEP);
    event.setUserData(&step);
    event.setUserInput(true);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    return event.isStopped();
}

void GLView::dispatchPinch(const Vec2& centre, bool apart)
{
    endPinch(false);
    // Pinching apart moves the fingers from the near offset to the far one; pinching together goes
    // the other way.
    const float from = apart ? kPinchNearOffset : kPinchFarOffset;
    const float to = apart ? kPinchFarOffset : kPinchNearOffset;
    // The first finger below and left of the pointer, the second above and
    // right of it.
    const float side[2] = {-1.0f, 1.0f};
    for (int i = 0; i < 2; ++i) {
        _pinchTouches[i] = new Touch();
        _pinchTouches[i]->setTouchInfo(kPinchTouchIds[i], centre.x + side[i] * from, centre.y + side[i] * from);
    }
    EventTouch event;
    event.setDesktopPinch(true);
    event.setTouches({_pinchTouches[0], _pinchTouches[1]});
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // BEGAN and MOVED are sent together, so listeners see the whole change of spread at once.
    event.setEventCode(EventTouch::EventCode::BEGAN);
    dispatcher->dispatchEvent(&event);
    for (int i = 0; i < 2; ++i)
        _pinchTouches[i]->moveTo(centre.x + side[i] * to, centre.y + side[i] * to);
    event.setEventCode(EventTouch::EventCode::MOVED);
    dispatcher->dispatchEvent(&event);
    // Lifts the fingers after the hold time. The key lets endPinch and the destructor unschedule
    // it, and each new pinch or wheel step ends the previous one first.
    Director::getInstance()->getScheduler()->scheduleOnce([this](float) { endPinch(false); }, this,
                                                         kPinchHoldSeconds, kPinchKey);
}

void GLView::endPinch(bool cancelled)
{
    // A set _pinchTouches[0] marks a pinch in progress; both entries are set and cleared together.
    if (!_pinchTouches[0])
        return;
    Director::getInstance()->getScheduler()->unschedule(kPinchKey, this);
    Touch* touches[2] = {_pinchTouches[0], _pinchTouches[1]};
    // Cleared before dispatch, so a listener that reaches endPinch again finds nothing to end.
    _pinchTouches[0] = _pinchTouches[1] = nullptr;
    EventTouch event;
    event.setDesktopPinch(true);
    event.setTouches({touches[0], touches[1]});
    event.setEventCode(cancelled ? EventTouch::EventCode::CANCELLED : EventTouch::EventCode::ENDED);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    for (Touch* touch : touches)
        touch->release();
}

void GLView::handleKeyEvent(EventKeyboard::KeyCode keyCode, bool pressed)
{
    Director::getInstance()->setNeedsRedraw();
    EventKeyboard event(keyCode, pressed);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

void GLView::handleCharInput(unsigned int codepoint)
{
    const std::string text = encodeUtf8(codepoint);
    // When encodeUtf8 gives no text, nothing is dispatched and no redraw is asked.
    if (text.empty())
        return;
    Director::getInstance()->setNeedsRedraw();
    EventCustom event(EVENT_TEXT_INPUT);
    // text is local, so listeners can read it only during dispatch.
    event.setUserData(const_cast<std::string*>(&text));
    event.setUserInput(true);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace cocos2d
