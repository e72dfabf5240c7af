#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ClippedLayer.h"
#include "PowerGesture.h"
#include "cocos2d/Color3B.h"
#include "cocos2d/Vector.h"

namespace cocos2d {
class DrawNode;
class Event;
class Label;
class LayerColor;
class Sprite;
class Touch;
namespace ui {
class Scale9Sprite;
}
} // namespace cocos2d
class CursorsLayer;

// Everything of the power view's pane that is not a trace: the measurement
// readouts at the top right, a ground marker per shown channel at the left
// edge, the trigger level bubble at the right edge (with a callout while
// it is dragged), the trigger position markers at the top edge; and the
// pane's touches: dragging a ground marker, the trigger level or the
// trigger position, and pinching (the mouse wheel on the desktop) to step
// the time and amplitude scales with the scene's scale popover.
//
// Lying over the cursors layer, it sees each touch first. A gesture it
// starts sets AppState::touchCaptured, so the cursors layer leaves that
// touch alone; a touch on a cursor it leaves to the cursors layer. Ground
// offsets change while dragged; the level and the position are committed
// when the finger lifts, and the accessory is then asked to apply them
// (the level clearing the captured history). While a drag or pinch runs it
// publishes the preview the trace layer stretches and shifts the traces by.
//
// Main thread only. It reads the accessory's scale lists and power range
// under the sweep mutex; settings it writes without a lock.
class PowerUIAndTouchLayer : public ClippedLayer {
public:
    // Readout lines and their texts.
    struct Readout {
        std::string title;
        std::string value;
    };

    static constexpr float kCalloutLineWidth = 2.0f;
    static constexpr float kPositionLabelMoveTime = 0.5f;
    static const cocos2d::Color3B kMarkerColour;       // cyan: trigger position
    static const cocos2d::Color3B kRestingLevelColour; // magenta
    static const cocos2d::Color3B kDraggedLevelColour; // orange

    static PowerUIAndTouchLayer* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    // Places every element from the application state, then the scissored
    // visit of the children (placing before the visit lets z orders change).
    void visit(cocos2d::Renderer* renderer, const cocos2d::Mat4& parentTransform, uint32_t parentFlags) override;

    bool onTouchBegan(cocos2d::Touch* touch, cocos2d::Event* event);
    void onTouchMoved(cocos2d::Touch* touch, cocos2d::Event* event);
    void onTouchEnded(cocos2d::Touch* touch, cocos2d::Event* event);
    void onTouchCancelled(cocos2d::Touch* touch, cocos2d::Event* event);

    // --- texts --------------------------------------------------------------
    // Whether a measurement code has a readout line (the fifteen the
    // accessory delegate measures).
    static bool isReadoutCode(int code);
    // The localized title of a code's readout (code 20, the cycle mean,
    // shares the mean's title).
    static std::string measurementTitle(int code);
    // The value text of code `code` measuring `value` (NaN when not
    // measured): times, frequency and duty cycles with a decimal prefix,
    // levels with the amplitude offset in dBm or, with powerUnit 1, watts.
    static std::string measurementValue(int code, float value, float amplitudeOffset, int powerUnit);
    // The lines of the six slots, in slot order, from the application state.
    static std::vector<Readout> currentReadouts();
    // "RF" for the live channel (0), "REF" for the reference (1), localized.
    static std::string groundLabelText(int channel);
    // The ground offset of channel 0 or 1, 0 for any other.
    static float groundOffset(int channel);

    // --- inspection ---------------------------------------------------------
    PowerGesture gesture() const { return _gesture; }
    std::size_t trackedTouchCount() const { return _touches.size(); }
    float draggedLevel() const { return _draggedLevel; }
    float draggedPosition() const { return _draggedPosition; }
    cocos2d::ui::Scale9Sprite* groundMarker(int channel) const { return _groundMarkers[channel]; }
    cocos2d::Label* groundLabel(int channel) const { return _groundLabels[channel]; }
    cocos2d::Sprite* restingLevelBubble() const { return _restingBubble; }
    cocos2d::Sprite* draggedLevelBubble() const { return _draggedBubble; }
    cocos2d::Label* levelLabel() const { return _levelLabel; }
    cocos2d::DrawNode* callout() const { return _callout; }
    cocos2d::Sprite* centreMarker() const { return _centreMarker; }
    cocos2d::Sprite* restingPositionMarker() const { return _restingPositionMarker; }
    cocos2d::Sprite* draggedPositionMarker() const { return _draggedPositionMarker; }
    cocos2d::Label* positionLabel() const { return _positionLabel; }
    const cocos2d::Vector<cocos2d::Label*>& readoutTitles() const { return _readoutTitles; }
    const cocos2d::Vector<cocos2d::Label*>& readoutValues() const { return _readoutValues; }
    cocos2d::LayerColor* readoutBackground() const { return _readoutBackground; }

protected:
    PowerUIAndTouchLayer() = default;
    ~PowerUIAndTouchLayer() override;

private:
    // What a frame places things by, read once under the sweep mutex.
    struct Frame {
        float bottom = 0.0f;      // dBm at the pane's bottom edge
        float top = 0.0f;         // and top edge
        float offset = 0.0f;      // amplitude offset
        float timeScale = 0.0f;   // s a division
        bool roll = false;
    };
    static Frame readFrame();

    // The bubble at `level` (dBm, offset included) on the right edge; the
    // dragged one also gets the level text and the callout box.
    void placeLevelMarker(const Frame& frame, float level, const cocos2d::Color3B& colour, bool dragged,
                          float alpha);
    // The marker at `position` (s; 0 the pane's centre, a delay to the left)
    // on the top edge, sideways at the left edge when beyond it.
    void placePositionMarker(const Frame& frame, float position, const cocos2d::Color3B& colour, bool dragged);
    void drawLevelMarkers(const Frame& frame, bool connected);
    void drawPositionMarkers(const Frame& frame, bool connected, bool captured);
    void drawPositionLabel();
    void drawReadouts();
    void drawGroundMarkers();
    cocos2d::Label* makeLabel(const std::string& text, float fontSize);

    // The touch layer's pinch: steps the scales once the fingers travelled
    // far enough, and shows them in the scene's popover.
    void pinch(cocos2d::Touch* touch);
    void updatePreview();
    void forget(cocos2d::Touch* touch);
    void sendSettings(bool clearHistory);
    static CursorsLayer* sceneCursorsLayer();

    float _lastFrameTime = 0.0f;
    float _fontSize = 16.0f;
    float _draggedLevel = 0.0f;
    float _draggedPosition = 0.0f;
    float _levelCalloutAlpha = 0.0f;
    float _positionMarkerAlpha = 0.0f;
    float _positionLabelAlpha = 0.0f;
    cocos2d::Size _levelBoxSize;
    cocos2d::Size _readoutSampleSize;
    std::vector<cocos2d::Touch*> _touches; // retained while tracked
    PowerGesture _gesture = PowerGesture::None;
    float _pinchTravelX = 0.0f;
    float _pinchTravelY = 0.0f;
    cocos2d::ui::Scale9Sprite* _groundMarkers[2] = {nullptr, nullptr};
    cocos2d::Label* _groundLabels[2] = {nullptr, nullptr};
    float _groundInsetLeft = 0.0f;
    float _groundInsetRight = 0.0f;
    cocos2d::Vector<cocos2d::Label*> _readoutTitles;
    cocos2d::Vector<cocos2d::Label*> _readoutValues;
    cocos2d::LayerColor* _readoutBackground = nullptr;
    cocos2d::Sprite* _restingBubble = nullptr;
    cocos2d::Sprite* _draggedBubble = nullptr;
    cocos2d::Label* _levelLabel = nullptr;
    cocos2d::DrawNode* _callout = nullptr;
    cocos2d::Sprite* _centreMarker = nullptr;
    cocos2d::Sprite* _restingPositionMarker = nullptr;
    cocos2d::Sprite* _draggedPositionMarker = nullptr;
    cocos2d::Label* _positionLabel = nullptr;
};
