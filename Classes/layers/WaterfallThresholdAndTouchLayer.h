#pragma once

#include <cstdint>
#include <functional>

#include "BandSelection.h"
#include "ClippedLayer.h"
#include "cocos2d/EventKeyboard.h"
#include "cocos2d/Size.h"
#include "cocos2d/Vector.h"

namespace cocos2d {
class DrawNode;
class Event;
class Label;
class Sprite;
class Touch;
} // namespace cocos2d

// Lies over the waterfall pane and sets how the waterfall is painted and
// how much time it covers. Two handles on the graph's right edge hold the
// upper and lower colour limits; dragging one moves its limit (the other
// is pushed along so the lower never lies above the upper), and while a
// handle is dragged, and for a second after, each limit shows as a level
// line with a bracketed value box, and a colour bar along the right edge
// shows how the colour map spreads between them. A two-finger pinch (on
// the desktop, the mouse wheel) or the Up and Down keys step the waterfall
// duration through one minute .. three hours (WaterfallTimeScale); the step
// shows in the scene's scale popover, and the scene reloads its data.
//
// It clips to its graph rectangle (the split view gives it both panes with
// the lower one as graph). Touch listener not swallowing; it publishes a
// running gesture in AppState::touchCaptured. Main thread only; the
// waterfall's repaint flags are raised under the sweep mutex.
class WaterfallThresholdAndTouchLayer : public ClippedLayer, public BandSelection {
public:
    // Wall-clock milliseconds; tests replace the clock.
    using Clock = std::function<int64_t()>;

    // Touch modes.
    enum TouchMode { None = 0, Pinch = 1, LowerDrag = 2, UpperDrag = 3 };
    // How long a key press's popover stays, ms.
    static constexpr int64_t kPopoverTimeMs = 1500;
    // Finger travel along y, points, that steps the duration once.
    static constexpr float kPinchStep = 100.0f;

    static WaterfallThresholdAndTouchLayer* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform, uint32_t flags) override;

    // The graph area in layer coordinates; the zero rectangle means the
    // whole layer.
    void setGraphRect(const cocos2d::Rect& rect) { _graphRect = rect; }
    // The graph rectangle resolved.
    cocos2d::Rect graphRect() const;
    // The graph rectangle in scene points.
    cocos2d::Rect scissorRect() const override;

    bool onTouchBegan(cocos2d::Touch* touch, cocos2d::Event* event);
    void onTouchMoved(cocos2d::Touch* touch, cocos2d::Event* event);
    void onTouchEnded(cocos2d::Touch* touch, cocos2d::Event* event);
    void onTouchCancelled(cocos2d::Touch* touch, cocos2d::Event* event);
    void onKeyPressed(cocos2d::EventKeyboard::KeyCode code, cocos2d::Event* event);

    void setClock(Clock clock) { _clock = std::move(clock); }

    // For inspection.
    int touchMode() const { return _touchMode; }
    float fadeAlpha() const { return _fadeAlpha; }
    cocos2d::Sprite* lowerHandle() const { return _lowerHandle; }
    cocos2d::Sprite* upperHandle() const { return _upperHandle; }
    cocos2d::Label* lowerLabel() const { return _lowerLabel; }
    cocos2d::Label* upperLabel() const { return _upperLabel; }
    cocos2d::DrawNode* drawNode() const { return _drawNode; }
    // The handle image's quarter (image points, origin top left) for a limit
    // inside the graph, below it and above it.
    cocos2d::Rect insideQuarter() const;
    cocos2d::Rect belowQuarter() const;
    cocos2d::Rect aboveQuarter() const;

protected:
    WaterfallThresholdAndTouchLayer() = default;
    ~WaterfallThresholdAndTouchLayer() override;

private:
    // Bottom and top of the band's level range, amplitude offset added
    // (0 and 1 with no band).
    void levelRange(float& bottom, float& top) const;
    // Points per dB over the graph's height; 0 for an empty range.
    float pointsPerDb(float bottom, float top) const;
    void placeHandle(cocos2d::Sprite* handle, float y) const;
    std::string levelText(float level) const;
    void drawBoxes(float yLower, float yUpper, const cocos2d::Color4F& lowerColour,
                   const cocos2d::Color4F& upperColour);
    // Steps the duration (shorter or longer), shows it and asks for a reload.
    void stepDuration(bool shorter);
    void showDurationPopover(unsigned seconds);
    void raiseRepaintFlags();
    bool isTracked(cocos2d::Touch* touch) const;
    void forget(cocos2d::Touch* touch);

    float _frameTime = 0.0f;
    float _fontSize = 16.0f;
    int64_t _popoverShownAt = 0;
    float _fadeAlpha = 0.0f;
    cocos2d::Size _labelBoxSize;
    cocos2d::Rect _graphRect;
    cocos2d::Vector<cocos2d::Touch*> _touches;
    int _touchMode = None;
    float _pinchAccumX = 0.0f;
    float _pinchAccumY = 0.0f;
    cocos2d::Sprite* _lowerHandle = nullptr;
    cocos2d::Sprite* _upperHandle = nullptr;
    cocos2d::Label* _lowerLabel = nullptr;
    cocos2d::Label* _upperLabel = nullptr;
    cocos2d::DrawNode* _drawNode = nullptr;
    cocos2d::Size _handleImageSize;
    Clock _clock;
};
