#pragma once

#include <string>

#include "cocos2d/Color4B.h"
#include "cocos2d/Layer.h"

namespace cocos2d {
class Label;
class LayerColor;
} // namespace cocos2d

// The panel in the top right corner of the spectrum pane about the access
// point chosen for the site evaluation: its SSID and BSSID, its grade
// letter in a traffic-light colour, its level, and its margins above the
// band's noise floor and above the mean level across its channel. Shown
// while the panel switch is on and the band is 2.4 or 5 GHz; the texts are
// read under the access-point mutex every frame. Where the channel guide
// shows buttons in the panel's columns, the panel stands below them.
//
// Main thread only.
class SpectrumMeasureLayer : public cocos2d::Layer {
public:
    static const cocos2d::Color4B kTextColour;
    static const cocos2d::Color4B kBackgroundColour;
    // Left, top, right, bottom.
    struct Insets {
        float left, top, right, bottom;
    };

    static SpectrumMeasureLayer* create();

    bool init() override;
    // The texts and layout for this frame, before it is drawn.
    void update(float dt) override;

    // The grade letter's colour for a grade in percent.
    static cocos2d::Color4B gradeColour(float percent);

    cocos2d::Label* titleLine() const { return _titleLine; }
    cocos2d::Label* gradeCaption() const { return _gradeCaption; }
    cocos2d::Label* gradeValue() const { return _gradeValue; }
    cocos2d::Label* levelLine() const { return _levelLine; }
    cocos2d::Label* marginLine() const { return _marginLine; }
    // Null while the panel is hidden.
    cocos2d::LayerColor* background() const { return _background; }

protected:
    SpectrumMeasureLayer() = default;
    ~SpectrumMeasureLayer() override;

private:
    void hide();
    void updateTexts();
    void layout();
    // The five labels with the panel's top edge (before the label insets)
    // at `top`.
    void placeLabels(float top);

    float _fontSize = 16.0f;
    float _lineGap = 3.0f;
    float _rightMargin = 64.0f;
    float _topMargin = 12.0f;
    Insets _labelInsets{4, 2, 4, 2};
    cocos2d::LayerColor* _background = nullptr;
    cocos2d::Label* _titleLine = nullptr;
    cocos2d::Label* _gradeCaption = nullptr;
    cocos2d::Label* _gradeValue = nullptr;
    cocos2d::Label* _levelLine = nullptr;
    cocos2d::Label* _marginLine = nullptr;
};
