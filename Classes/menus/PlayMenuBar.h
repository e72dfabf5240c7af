#pragma once

#include <cstdint>

#include "cocos2d.h"
#include "ui/CocosGUI.h"

#include "ReplayTrack.h"

// The time bar that the replay handle slides in over the menu buttons. It
// shows the recorded history of the store being shown (live, or a capture
// file opened for replay) as a track over a window that ends at the newest
// data, with the at marker for the play position and two span markers
// under it for the waterfall's span, and, with the trim guide on, the from
// and to markers of a trim range. A play button toggles replay playback.
//
// The bar keeps no timeline of its own: every frame it places its markers
// from the application state, except during a drag, when the markers follow
// the finger against the window of the touch's start and are committed on
// release (a cancelled touch commits nothing). One touch at a time.
//
// The markers, the fill and the trim shading stand on whole pixels, so that
// a timeline moving by less than a pixel (the newest data growing at LIVE,
// a replay playing) changes no node and costs no frame; the exact positions
// are kept beside them for drags and releases.
//
// Main thread only.
class PlayMenuBar : public cocos2d::Layer {
public:
    static constexpr float kLeftMargin = 10.0f;
    static constexpr float kBarHeight = 8.0f;

    // Which of the to and range labels stay visible.
    struct LabelVisibility {
        bool to;
        bool range;
    };
    // The to label hides while it overlaps the from label or the at
    // marker; the range label while it overlaps the from label or a visible
    // to label.
    static LabelVisibility labelVisibility(const cocos2d::Rect& fromLabel, const cocos2d::Rect& toLabel,
                                           const cocos2d::Rect& rangeLabel, const cocos2d::Rect& atMarker);

    // Autoreleased; null when init fails.
    static PlayMenuBar* create();
    ~PlayMenuBar() override;

    bool init() override;
    // The next update lays the bar out for its content size first.
    void setNeedsLayout() { _needsLayout = true; }
    void update(float delta) override;
    void layout();
    void updatePlayButton();

    // --- state for tests --------------------------------------------------------
    float trackLength() const { return _trackLength; }
    float rightReserve() const { return _rightReserve; }
    ReplayTrack::DragMode dragMode() const { return _dragMode; }
    int touchId() const { return _touchId; }
    cocos2d::Sprite* fromMarker() const { return _fromMarker; }
    cocos2d::Sprite* toMarker() const { return _toMarker; }
    cocos2d::Sprite* atMarker() const { return _atMarker; }
    cocos2d::Sprite* spanStartMarker() const { return _spanStartMarker; }
    cocos2d::Sprite* spanEndMarker() const { return _spanEndMarker; }
    cocos2d::ui::Button* playButton() const { return _playButton; }
    cocos2d::ui::Text* windowStartLabel() const { return _windowStartLabel; }
    cocos2d::ui::Text* windowEndLabel() const { return _windowEndLabel; }
    cocos2d::ui::Text* fromLabel() const { return _fromLabel; }
    cocos2d::ui::Text* toLabel() const { return _toLabel; }
    cocos2d::ui::Text* rangeLabel() const { return _rangeLabel; }
    cocos2d::DrawNode* trackNode() const { return _trackNode; }
    cocos2d::DrawNode* rangeNode() const { return _rangeNode; }

private:
    PlayMenuBar() = default;

    // The track of the current geometry over the window of start..end.
    ReplayTrack track(int64_t start, int64_t end) const;
    ReplayTrack::Markers markers() const;
    void setMarkers(const ReplayTrack::Markers& markers);
    void updateLabels(const ReplayTrack& track, bool replay);
    void placeMarkers(const ReplayTrack& track);
    void placeSpanStartMarker();
    void drawTrack(float xs, float fromX, float toX, const cocos2d::Color4F& fill, bool trimGuide);
    void placeMarkerLabels(bool trimGuide);
    void setMarkersVisible(bool visible, bool trimGuide);
    // x moved to the nearest framebuffer pixel of the bar's space.
    float onPixel(float x) const;

    void onPlayButton(cocos2d::ui::Widget::TouchEventType type);
    bool onTouchBegan(cocos2d::Touch* touch);
    void onTouchMoved(cocos2d::Touch* touch);
    void onTouchEnded(cocos2d::Touch* touch);
    void onTouchCancelled(cocos2d::Touch* touch);

    float _leftMargin = kLeftMargin;
    float _barHeight = kBarHeight;
    float _trackLength = 0.0f;
    float _rightReserve = 0.0f;
    cocos2d::Vec2 _labelGap;
    float _rangeWidthAtTouch = 0.0f;
    int64_t _windowStartAtTouch = -1;
    int64_t _windowEndAtTouch = -1;
    bool _needsLayout = true;
    cocos2d::ui::Button* _background = nullptr;
    cocos2d::DrawNode* _trackNode = nullptr;
    cocos2d::DrawNode* _rangeNode = nullptr;
    cocos2d::Sprite* _fromMarker = nullptr;
    cocos2d::Sprite* _toMarker = nullptr;
    cocos2d::Sprite* _atMarker = nullptr;
    cocos2d::Sprite* _spanStartMarker = nullptr;
    cocos2d::Sprite* _spanEndMarker = nullptr;
    cocos2d::ui::Button* _playButton = nullptr;
    cocos2d::ui::Text* _windowStartLabel = nullptr;
    cocos2d::ui::Text* _windowEndLabel = nullptr;
    cocos2d::ui::Text* _fromLabel = nullptr;
    cocos2d::ui::Text* _toLabel = nullptr;
    cocos2d::ui::Text* _rangeLabel = nullptr;
    int _touchId = -1;
    ReplayTrack::DragMode _dragMode = ReplayTrack::None;
    // The unrounded positions of the from, at and to markers and of the
    // waterfall span's start; the sprites show them on the nearest pixel.
    ReplayTrack::Markers _markers;
    float _spanStartX = 0.0f;

    // What the draw nodes show now; they are redrawn only when it changes.
    struct Drawn {
        float xs = -1.0f, from = -1.0f, to = -1.0f, width = -1.0f, height = -1.0f;
        cocos2d::Color4F fill;
        bool trimGuide = false;
        bool any = false;
        bool operator==(const Drawn& other) const;
    };
    Drawn _drawn;
};
