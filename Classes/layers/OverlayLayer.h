#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cocos2d/Color4B.h"
#include "cocos2d/Layer.h"
#include "cocos2d/Vector.h"

namespace cocos2d {
class Label;
class LayerColor;
} // namespace cocos2d

// The axis legends of one graph pane: the band-edge frequencies at the
// bottom corners and a column of scale labels (levels every 10 dB on the
// right of a spectrum pane, elapsed time on the left of a waterfall pane,
// the bottom and top of the power scale on the power pane), each on a dark
// translucent box. Lays out every frame; fades in and out over 0.25 s with
// the axis-legends setting. Draws without clipping.
class OverlayLayer : public cocos2d::Layer {
public:
    // One scale label before placement: its value (dBm, or seconds on a
    // time scale) and its nominal height in the pane.
    struct ScaleMark {
        float value;
        float y;
    };

    static OverlayLayer* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform, uint32_t flags) override;

    void setSpectrumMode(bool on) { _spectrumMode = on; }
    void setBandSub1GHz(bool on) { _showSub1GHz = on; }
    void setBand2_4GHz(bool on) { _show2_4GHz = on; }
    void setBand5GHz(bool on) { _show5GHz = on; }
    void setBand6GHz(bool on) { _show6GHz = on; }
    void setWaterfallPane(bool on) { _waterfallPane = on; }
    void setShowsBandEdgeLabels(bool on) { _showBandEdgeLabels = on; }

    // Levels every `step` dB (a multiple of 10) between bottom and top of a
    // pane `height` high; none for a range narrower than 0.2 dB or one that
    // holds no multiple of 10.
    static std::vector<ScaleMark> amplitudeMarks(float bottom, float top, float height, float step);
    // The time scale of a waterfall pane covering `durationMs`, bottom label
    // first (the whole duration, in whole seconds) up to 0 at the top; none
    // for 1000 ms or less.
    static std::vector<ScaleMark> timeMarks(int64_t durationMs, float height);
    // Band-edge texts of HardwareInfo band index k; the sub-1-GHz band by
    // region (outside 0..7: region 0). False for an unknown index.
    static bool bandEdgeTexts(int bandIndex, int region, std::string& low, std::string& high);

    float getFade() const { return _fade; }
    cocos2d::Label* getLowEdgeLabel() const { return _lowEdgeLabel; }
    cocos2d::Label* getHighEdgeLabel() const { return _highEdgeLabel; }
    const cocos2d::Vector<cocos2d::Label*>& getScaleLabels() const { return _scaleLabels; }
    const cocos2d::Vector<cocos2d::LayerColor*>& getScaleBoxes() const { return _scaleBoxes; }

protected:
    OverlayLayer() = default;
    ~OverlayLayer() override;

private:
    struct Insets {
        float left = 0, top = 0, right = 0, bottom = 0;
    };

    cocos2d::Label* makeLabel(int z);
    cocos2d::LayerColor* makeBox(int z);
    void setEdgesTransparent();
    void removeScaleLabelsFrom(std::size_t count);
    void layoutEdges(float v);
    void layoutPowerLabels(float bottom, float top);
    void layoutScaleLabels(const std::vector<ScaleMark>& marks, float v);
    void ensurePool(std::size_t count);
    // Colour and z order of pooled label and box i.
    void prepareSlot(std::size_t i);
    // The box grows around its label by the label insets.
    void fitBox(cocos2d::Label* label, cocos2d::LayerColor* box) const;

    float _fade = 0;
    float _frameTime = 0;
    bool _spectrumMode = true;
    bool _showSub1GHz = false;
    bool _show2_4GHz = false;
    bool _show5GHz = false;
    bool _show6GHz = false;
    bool _waterfallPane = false;
    bool _showBandEdgeLabels = true;
    std::string _fontFile = "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf";
    float _fontSize = 0;
    Insets _labelInsets;
    Insets _boxInsets;
    cocos2d::Label* _lowEdgeLabel = nullptr;
    cocos2d::Label* _highEdgeLabel = nullptr;
    cocos2d::LayerColor* _lowEdgeBox = nullptr;
    cocos2d::LayerColor* _highEdgeBox = nullptr;
    cocos2d::Color4B _boxColour{26, 26, 26, 255};
    cocos2d::Vector<cocos2d::Label*> _scaleLabels;
    cocos2d::Vector<cocos2d::LayerColor*> _scaleBoxes;
};
