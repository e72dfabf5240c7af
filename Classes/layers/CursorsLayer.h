#pragma once

#include <vector>

#include "cocos2d/Color3B.h"
#include "cocos2d/Layer.h"

namespace cocos2d {
class DrawNode;
class Event;
class Touch;
} // namespace cocos2d
struct CursorSettings;

// The two measurement cursor pairs over one graph pane, and dragging them:
// the vertical pair (frequency in the spectrum view, time in the power
// view) and the horizontal pair (level, or elapsed time on a waterfall
// pane). Of each pair the selected cursor is solid and the other dashed;
// the vertical cursors carry a tick at each shown trace's level.
//
// Positions and the selection live in AppState::cursors (0..1 across the
// pane), shared by every pane and the cursor menu; this layer reads them
// every frame and writes them while dragging. It declines touches while
// AppState::touchCaptured is set (another layer owns a gesture).
//
// A layer that handles touches of its own over the same pane (the power
// view's readouts) asks hitTest first and leaves a touch on a cursor alone:
//
//   if (cursors && cursors->hitTest(cursors->convertToNodeSpace(touch->getLocation())))
//       return false; // the cursors layer takes it
//
// Main thread only.
class CursorsLayer : public cocos2d::Layer {
public:
    static CursorsLayer* create();
    bool init() override;
    void update(float dt) override;
    void draw(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform, uint32_t flags) override;

    // A spectrum pane (ticks per trace) rather than the power trace.
    void setSpectrumMode(bool on) { _spectrumMode = on; }
    // A waterfall pane: both pairs always shown, the horizontal pair being
    // the time cursors (in their own colour), no ticks.
    void setWaterfallPane(bool on) { _waterfallPane = on; }
    bool spectrumMode() const { return _spectrumMode; }
    bool waterfallPane() const { return _waterfallPane; }

    // True when `point` (layer coordinates) lies within the touch tolerance
    // of an active cursor while the cursors are on.
    bool hitTest(const cocos2d::Vec2& point) const;
    // Half the width of the band around a cursor that counts as on it:
    // 0.123 inch in design points.
    static float touchTolerance();

    bool onTouchBegan(cocos2d::Touch* touch, cocos2d::Event* event);
    void onTouchMoved(cocos2d::Touch* touch, cocos2d::Event* event);
    void onTouchEnded(cocos2d::Touch* touch, cocos2d::Event* event);

    // For inspection.
    cocos2d::DrawNode* getDrawNode() const { return _drawNode; }
    bool isDraggingVertical() const { return _draggingVertical; }
    bool isDraggingHorizontal() const { return _draggingHorizontal; }
    // How many times the lines were drawn anew.
    unsigned int getRedrawCount() const { return _redraws; }

    // Colours: the spectrum view's lines, and the time cursors of a
    // waterfall pane.
    static const cocos2d::Color3B kSpectrumColour;
    static const cocos2d::Color3B kTimeColour;

protected:
    CursorsLayer() = default;
    ~CursorsLayer() override;

private:
    bool timeMode() const { return _spectrumMode && _waterfallPane; }
    bool verticalActive(const CursorSettings& cursors) const;
    bool horizontalActive(const CursorSettings& cursors) const;
    // The horizontal pair's positions: time cursors on a waterfall pane,
    // else level cursors.
    int horizontalPairIndex() const;
    cocos2d::Color3B mainColour() const;
    // Everything the lines depend on, to redraw only on a change.
    std::vector<float> drawInputs() const;
    bool differsFromDrawn(const std::vector<float>& inputs) const;
    bool _redrawAsked = false; // a frame was asked for inputs not yet drawn
    void redraw();

    cocos2d::DrawNode* _drawNode = nullptr;
    cocos2d::Color3B _lineColour{0, 255, 0};
    bool _draggingHorizontal = false;
    bool _draggingVertical = false;
    bool _spectrumMode = true;
    bool _waterfallPane = false;
    std::vector<float> _drawnInputs;
    unsigned int _redraws = 0;
};
