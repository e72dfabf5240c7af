#pragma once

#include <string>

#include "cocos2d.h"

// The thirteen text labels of the main scene's menu-bar strip: the power
// view's amplitude and time scales and trigger state, and the cursor
// readouts. They show as far as the menu bar is slid out of the way; labels
// are shown and hidden through their opacity, and a hidden label keeps its
// last text.
//
// Main thread only. The labels are retained here and added to the scene.
class SceneLabels {
public:
    enum Index {
        AmplitudeScale = 0,
        TimeScale,
        Trigger,
        MarkerX,
        DeltaX,
        MarkerTime,
        DeltaTime,
        MarkerLevel0,
        DeltaLevel0,
        MarkerLevel1,
        DeltaLevel1,
        MarkerLevel2,
        DeltaLevel2,
        kCount
    };

    // Where the strip lies: the window's visible rectangle, the menu bar's
    // height and the width of its fly button at the right end.
    struct Geometry {
        cocos2d::Vec2 origin;
        cocos2d::Size size;
        float barHeight = 75.0f;
        float flyButtonWidth = 0.0f;
    };

    // Widths of sample texts, measured once per process in the font of the
    // amplitude-scale label.
    struct Widths {
        float scale = 0, span = 0, trigger = 0, markerX = 0, deltaX = 0, markerLevel = 0, deltaLevel = 0;
        float xColumn = 0, levelColumn = 0;
    };

    SceneLabels() = default;
    ~SceneLabels();
    SceneLabels(const SceneLabels&) = delete;
    SceneLabels& operator=(const SceneLabels&) = delete;

    // Creates the labels with their sample texts and colours (font size
    // barHeight / 5) and adds them to `parent` at local z-order 60.
    void create(cocos2d::Node* parent, float fontSize);
    bool created() const { return _labels[0] != nullptr; }

    // Texts and colours of the visible labels from the application state.
    void update(const Geometry& geometry);
    // Which labels show, where, and how opaque (visibleFraction 0..1).
    void layout(float visibleFraction, const Geometry& geometry);

    cocos2d::Label* label(Index index) const { return _labels[index]; }
    bool isShown(Index index) const { return _labels[index] && _labels[index]->getOpacity() > 0; }
    static const Widths& widths() { return _widths; }

    // Frequency limits (MHz) of a band and sub-1-GHz region.
    static void bandLimits(int band, int subBand, float& low, float& high);

private:
    void measureWidths();
    // Places the labels that show in this layout and notes their opacity.
    void placeAll(uint8_t alpha, const Geometry& geometry);
    void place(Index index, float x, float y, uint8_t alpha);
    void setText(Index index, const std::string& text);
    void setColor(Index index, const cocos2d::Color3B& color);

    void updatePowerScales();
    void updateTrigger();
    void updateWaterfallReadouts(float gw, bool split);
    void updateAmplitudeCursors(float gh, bool power);
    void updateVerticalCursors(float gw, bool power);
    void updateFrequencyReadouts(float gw);

    cocos2d::Label* _labels[kCount] = {};
    uint8_t _alphas[kCount] = {}; // of the layout being placed
    static Widths _widths;
    static bool _widthsMeasured;
};
