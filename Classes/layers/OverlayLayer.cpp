/*
 * Draws the text overlay of one graph pane: band-edge frequency labels in the bottom corners, and
 * a column of scale labels (level marks, the power range ends, or waterfall times), each over a
 * translucent box. The labels fade with the axis-legends setting; update records the frame time
 * and requests frames while a fade runs. draw advances the fade and lays everything out on every
 * frame. Scale labels come from a pool of label/box pairs that ensurePool grows and
 * removeScaleLabelsFrom trims. All settings are read from AppState, with the range read under the
 * sweep mutex.
 */
#include "OverlayLayer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "AppState.h"
#include "RetryLock.h"
#include "ValueFormat.h"
#include "WaterfallTimeScale.h"
#include "cocos2d/Director.h"
#include "cocos2d/Label.h"
#include "cocos2d/LayerColor.h"

using namespace cocos2d;

namespace {

const Color4B kLabelGrey(166, 166, 166, 255);
constexpr float kBoxOpacity = 0.55f;
constexpr float kFadeRate = 4.0f; // full fade in 0.25 s
// Far more labels than any pane can show; bounds absurd ranges.
constexpr int kMaxScaleLabels = 200;

struct EdgeTexts {
    const char* low;
    const char* high;
};

// Sub-1 GHz edges, one pair for each value of the sub-band region setting.
constexpr EdgeTexts kSub1GHzEdges[8] = {{"902 MHz", "928 MHz"}, {"755 MHz", "787 MHz"}, {"862 MHz", "869 MHz"},
                                        {"916 MHz", "928 MHz"}, {"917 MHz", "924 MHz"}, {"866 MHz", "928 MHz"},
                                        {"299 MHz", "345 MHz"}, {"387 MHz", "464 MHz"}};

uint8_t opacityOf(float fraction)
{
    // Clamping first keeps a fade or box-opacity product outside 0..1 from wrapping the byte.
    return static_cast<uint8_t>(std::clamp(fraction, 0.0f, 1.0f) * 255.0f);
}

// A "%.*f %s" value with the unit joined to its prefix ("10.00 µW",
// "-90 dBm"), or trimmed when no unit is written.
std::string withUnit(std::string number, const char* unit)
{
    // With no unit, only the trailing spaces are dropped, so the bare number is returned.
    if (!unit) {
        while (!number.empty() && number.back() == ' ')
            number.pop_back();
        return number;
    }
    // A space is added only when the text ends in a digit; otherwise the unit is appended directly
    // to the last character.
    if (!number.empty() && number.back() >= '0' && number.back() <= '9')
        number += ' ';
    return number + unit;
}

std::string levelText(float dbm, bool watts, int decimals, bool unit)
{
    // A NaN level gives an empty label.
    if (std::isnan(dbm))
        return std::string();
    // In watts mode the value is converted from dBm to mW and then to W, always with 2 decimals;
    // `decimals` applies only to dBm.
    if (watts)
        return withUnit(formatValueWithUnit(dbmToMilliwatt(dbm) * 0.001f, 2), unit ? "W" : nullptr);
    return withUnit(formatValueWithUnit(dbm, static_cast<unsigned>(decimals)), unit ? "dBm" : nullptr);
}

} // namespace

OverlayLayer* OverlayLayer::create()
{
    auto* layer = new (std::nothrow) OverlayLayer();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

OverlayLayer::~OverlayLayer()
{
    // Drops the references taken in init for the four edge nodes.
    for (Node* node : {static_cast<Node*>(_lowEdgeLabel), static_cast<Node*>(_highEdgeLabel),
                       static_cast<Node*>(_lowEdgeBox), static_cast<Node*>(_highEdgeBox)})
        if (node)
            node->release();
}

bool OverlayLayer::init()
{
    if (!Layer::init())
        return false;
    _spectrumMode = true;
    _showBandEdgeLabels = true;
    const int sizeClass = AppState::getInstance()->sizeClass.load();
    // Size classes 1 and 2 get 12-point text and 0 and 3 get 10. The box inset is 1 for class 1
    // and 2 otherwise. Any other class keeps the member defaults.
    if (sizeClass == 0 || sizeClass == 3 || sizeClass == 1 || sizeClass == 2) {
        _fontSize = (sizeClass == 1 || sizeClass == 2) ? 12.0f : 10.0f;
        _labelInsets = {4, 2, 4, 2};
        const float box = sizeClass == 1 ? 1.0f : 2.0f;
        _boxInsets = {box, box, box, box};
    }
    // Negative z values put the edge nodes under all pooled scale labels (z ≥ 0). Each box (-2,
    // -4) lies under its label (-1, -3).
    _lowEdgeLabel = makeLabel(-1);
    _lowEdgeBox = makeBox(-2);
    _highEdgeLabel = makeLabel(-3);
    _highEdgeBox = makeBox(-4);
    // Retained so the edge nodes stay referenced for the layer's lifetime.
    for (Node* node : {static_cast<Node*>(_lowEdgeLabel), static_cast<Node*>(_highEdgeLabel),
                       static_cast<Node*>(_lowEdgeBox), static_cast<Node*>(_highEdgeBox)})
        if (node)
            node->retain();
    return true;
}

Label* OverlayLayer::makeLabel(int z)
{
    // A font size of 0 or less falls back to 1. The label starts fully transparent, and draw sets
    // its opacity.
    Label* label = Label::createWithTTF("-", _fontFile, _fontSize > 0 ? _fontSize : 1.0f);
    if (!label)
        return nullptr;
    label->setTextColor(kLabelGrey);
    label->setOpacity(0);
    addChild(label, z);
    return label;
}

LayerColor* OverlayLayer::makeBox(int z)
{
    LayerColor* box = LayerColor::create(_boxColour, 0, 0);
    if (!box)
        return nullptr;
    box->setOpacity(0);
    // Makes the box position honour its anchor point, which the layouts rely on to pin boxes by a
    // corner or edge centre.
    box->setIgnoreAnchorPointForPosition(false);
    addChild(box, z);
    return box;
}

void OverlayLayer::onEnter()
{
    Layer::onEnter();
    scheduleUpdate();
}

void OverlayLayer::onExit()
{
    Layer::onExit();
    unscheduleUpdate();
}

void OverlayLayer::update(float dt)
{
    Layer::update(dt);
    _frameTime = dt;
    // The labels fade in draw(): keep frames coming until the fade is done.
    const bool shown = AppState::getInstance()->common_settings.axisLegends;
    // A redraw is requested while the fade still has to move: below 1 with legends on, or above 0
    // with legends off.
    if (shown ? _fade < 1.0f : _fade > 0.0f)
        Director::getInstance()->setNeedsRedraw();
}

std::vector<OverlayLayer::ScaleMark> OverlayLayer::amplitudeMarks(float bottom, float top, float height, float step)
{
    std::vector<ScaleMark> marks;
    // Ranges under 0.2, non-finite or NaN, and a step of 0 or less give no marks.
    if (!(top - bottom >= 0.2f) || !std::isfinite(top - bottom) || !(step > 0.0f))
        return marks;
    // For example, with bottom -95, top -5, height 180 and step 10: c0 = -9, c1 = -1, count = 9
    // and k = 2. That gives -90 at y 10, -80 at y 30, up to -10 at y 170.
    const float c0 = std::ceil(bottom / 10.0f);
    const float c1 = std::floor(top / 10.0f);
    if (c1 < c0)
        return marks; // no multiple of 10 inside the range
    // With step 20 the same range gives (8 × 10 / 20) + 1 = 5 marks: -90, -70, -50, -30 and -10.
    // The count never exceeds kMaxScaleLabels.
    const int count = std::min(static_cast<int>((c1 - c0) * 10.0f / step + 1.0f), kMaxScaleLabels);
    const float k = height / (top - bottom);
    for (int i = 0; i < count; ++i)
        marks.push_back({10.0f * c0 + i * step, (10.0f * c0 - bottom) * k + i * step * k});
    return marks;
}

std::vector<OverlayLayer::ScaleMark> OverlayLayer::timeMarks(int64_t durationMs, float height)
{
    std::vector<ScaleMark> marks;
    // A span of one second or less gets no marks.
    if (durationMs <= 1000)
        return marks;
    const int n = WaterfallTimeScale::divisions(durationMs / 1000);
    const int64_t step = durationMs / n;
    // Mark i = 0 is the whole span at y 0 and mark n is 0 at the top. Values are whole seconds by
    // integer division. For example, 60000 ms with n = 6 gives a step of 10000 and marks 60, 50,
    // up to 0.
    for (int i = 0; i <= n; ++i)
        marks.push_back({static_cast<float>((n - i) * step / 1000), i * height / n});
    return marks;
}

bool OverlayLayer::bandEdgeTexts(int bandIndex, int region, std::string& low, std::string& high)
{
    EdgeTexts texts;
    switch (bandIndex) {
    case HardwareInfo::Band2_4GHz: texts = {"2.4 GHz", "2.5 GHz"}; break;
    case HardwareInfo::Band5GHz: texts = {"5.145 GHz", "5.865 GHz"}; break;
    case HardwareInfo::Band6GHz: texts = {"5.925 GHz", "7.125 GHz"}; break;
    // A region outside 0..7 uses the first pair.
    case HardwareInfo::Sub1GHz: texts = kSub1GHzEdges[region >= 0 && region < 8 ? region : 0]; break;
    // For no selected band or an unknown one, the edge labels keep their previous text.
    default: return false;
    }
    low = texts.low;
    high = texts.high;
    return true;
}

void OverlayLayer::setEdgesTransparent()
{
    for (Node* node : {static_cast<Node*>(_lowEdgeLabel), static_cast<Node*>(_highEdgeLabel),
                       static_cast<Node*>(_lowEdgeBox), static_cast<Node*>(_highEdgeBox)})
        if (node)
            node->setOpacity(0);
}

void OverlayLayer::removeScaleLabelsFrom(std::size_t count)
{
    // The node is first taken out of the layer, then popBack drops the pool's reference.
    while (_scaleLabels.size() > count) {
        _scaleLabels.back()->removeFromParentAndCleanup(true);
        _scaleLabels.popBack();
    }
    while (_scaleBoxes.size() > count) {
        _scaleBoxes.back()->removeFromParentAndCleanup(true);
        _scaleBoxes.popBack();
    }
}

void OverlayLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Layer::draw(renderer, transform, flags);
    const AppState& app = *AppState::getInstance();

    // 1. Fade.
    if (!app.common_settings.axisLegends) {
        // Once fully faded out, the edges go transparent and every pooled scale label is
        // destroyed. Nothing else is laid out until legends come back on.
        if (_fade <= 0.0f) {
            _fade = 0.0f;
            setEdgesTransparent();
            removeScaleLabelsFrom(0);
            return;
        }
        // For example, at dt ≈ 0.0167 (60 frames a second) the fade moves about 0.067 a frame, so
        // a full fade takes about 15 frames.
        _fade = std::max(0.0f, _fade - kFadeRate * _frameTime);
    } else if (_fade < 1.0f) {
        _fade = std::min(1.0f, _fade + kFadeRate * _frameTime);
    }

    // 2. Scale range. The I/O thread replaces the hardware description
    // under the sweep mutex, so the offset and the power range are read
    // under it.
    float bottom;
    float top;
    {
        RetryLock lock(AppState::getInstance()->sweepMutex);
        const float o = app.amplitudeOffset();
        // The spectrum view uses the visible range and the power view uses the hardware power
        // range; both are shifted by the amplitude offset.
        bottom = o + (_spectrumMode ? app.visibleRangeBottom.load() : app.hardwareInfo.powerRange.bottom);
        top = o + (_spectrumMode ? app.visibleRangeTop.load() : app.hardwareInfo.powerRange.top);
    }

    // 3. Band edges.
    float v = 0.0f;
    if (!_spectrumMode) {
        setEdgesTransparent();
    } else {
        // v is 1 when band edges are shown. It scales the edge opacities, and layoutScaleLabels
        // uses it to lift scale labels above the edge box.
        v = _showBandEdgeLabels ? 1.0f : 0.0f;
        if (_lowEdgeLabel && _highEdgeLabel && _lowEdgeBox && _highEdgeBox) {
            _lowEdgeLabel->setOpacity(opacityOf(_fade * v));
            _highEdgeLabel->setOpacity(opacityOf(_fade * v));
            _lowEdgeBox->setOpacity(opacityOf(_fade * kBoxOpacity * v));
            _highEdgeBox->setOpacity(opacityOf(_fade * kBoxOpacity * v));
        }
        // The first selected band wins, in the order 2.4, 5, 6, sub-1 GHz; with none selected the
        // index is -1.
        const int band = _show2_4GHz ? HardwareInfo::Band2_4GHz
                         : _show5GHz ? HardwareInfo::Band5GHz
                         : _show6GHz ? HardwareInfo::Band6GHz
                         : _showSub1GHz ? HardwareInfo::Sub1GHz
                                        : -1;
        std::string low, high;
        if (bandEdgeTexts(band, app.spectrum_settings.subBand, low, high) && _lowEdgeLabel && _highEdgeLabel) {
            _lowEdgeLabel->setString(low);
            _highEdgeLabel->setString(high);
        }
    }

    // 4. Edge layout.
    layoutEdges(v);

    // 5 to 10. Scale labels.
    if (!_spectrumMode) {
        layoutPowerLabels(bottom, top);
    } else if (!_waterfallPane) {
        // Size class 0 with pane layout 2 marks every 20 instead of every 10.
        const float step = (app.sizeClass.load() == 0 && app.spectrum_settings.paneLayout == 2) ? 20.0f : 10.0f;
        layoutScaleLabels(amplitudeMarks(bottom, top, getContentSize().height, step), v);
    } else {
        layoutScaleLabels(timeMarks(app.waterfallSpan.load(), getContentSize().height), v);
    }
}

void OverlayLayer::layoutEdges(float /*v*/)
{
    if (!_lowEdgeLabel || !_highEdgeLabel || !_lowEdgeBox || !_highEdgeBox)
        return;
    const float W = getContentSize().width;
    // The low edge is anchored at the bottom-left corner and the high edge at the bottom-right.
    // Each box is sized from its label's current text, so the text must already be set.
    _lowEdgeLabel->setAnchorPoint(Vec2(0, 0));
    _lowEdgeLabel->setPosition(_labelInsets.left, _labelInsets.bottom);
    _lowEdgeBox->setAnchorPoint(Vec2(0, 0));
    _lowEdgeBox->setPosition(_boxInsets.left, _boxInsets.bottom);
    fitBox(_lowEdgeLabel, _lowEdgeBox);
    _highEdgeLabel->setAnchorPoint(Vec2(1, 0));
    _highEdgeLabel->setPosition(W - _labelInsets.right, _labelInsets.bottom);
    _highEdgeBox->setAnchorPoint(Vec2(1, 0));
    _highEdgeBox->setPosition(W - _boxInsets.right, _boxInsets.bottom);
    fitBox(_highEdgeLabel, _highEdgeBox);
}

void OverlayLayer::prepareSlot(std::size_t i)
{
    _scaleLabels.at(i)->setTextColor(kLabelGrey);
    // Label z 2i + 1 over box z 2i keeps each box directly under its own label. Higher slots sit
    // above lower ones.
    _scaleLabels.at(i)->setLocalZOrder(static_cast<int>(2 * i + 1));
    _scaleBoxes.at(i)->setLocalZOrder(static_cast<int>(2 * i));
}

void OverlayLayer::fitBox(Label* label, LayerColor* box) const
{
    // The box is the label's size plus the label insets on both axes.
    box->changeWidthAndHeight(label->getContentSize().width + _labelInsets.left + _labelInsets.right,
                              label->getContentSize().height + _labelInsets.top + _labelInsets.bottom);
}

void OverlayLayer::ensurePool(std::size_t count)
{
    while (_scaleLabels.size() < count) {
        const int i = static_cast<int>(_scaleLabels.size());
        Label* label = makeLabel(2 * i + 1);
        LayerColor* box = makeBox(2 * i);
        // If either node fails to be created, the half-made pair is removed and growth stops.
        // Callers therefore use the smaller of the requested count and the pool size.
        if (!label || !box) {
            if (label)
                label->removeFromParentAndCleanup(true);
            if (box)
                box->removeFromParentAndCleanup(true);
            return;
        }
        _scaleLabels.pushBack(label);
        _scaleBoxes.pushBack(box);
    }
}

void OverlayLayer::layoutPowerLabels(float bottom, float top)
{
    ensurePool(2);
    const std::size_t count = std::min<std::size_t>(2, _scaleLabels.size());
    const bool watts = AppState::getInstance()->common_settings.unitsWatts != 0;
    const float W = getContentSize().width;
    const float H = getContentSize().height;
    for (std::size_t i = 0; i < count; ++i) {
        prepareSlot(i);
        Label* label = _scaleLabels.at(i);
        LayerColor* box = _scaleBoxes.at(i);
        label->setString(levelText(i == 0 ? bottom : top, watts, 2, true));
        // Both power labels sit at the right edge: the range bottom in the bottom corner, and the
        // range top hanging from the top corner.
        const float labelX = W - _labelInsets.right - _boxInsets.right;
        if (i == 0) {
            label->setAnchorPoint(Vec2(1, 0));
            label->setPosition(labelX, _labelInsets.bottom);
            box->setAnchorPoint(Vec2(1, 0));
            box->setPosition(W - _boxInsets.right, 0);
        } else {
            label->setAnchorPoint(Vec2(1, 1));
            label->setPosition(labelX, H - _labelInsets.top);
            box->setAnchorPoint(Vec2(1, 1));
            box->setPosition(W - _boxInsets.right, H);
        }
        fitBox(label, box);
        label->setOpacity(opacityOf(_fade));
        box->setOpacity(opacityOf(_fade * kBoxOpacity));
    }
    // Drops slots left over from a longer spectrum or waterfall layout.
    removeScaleLabelsFrom(count);
}

void OverlayLayer::layoutScaleLabels(const std::vector<ScaleMark>& marks, float v)
{
    ensurePool(marks.size());
    const std::size_t count = std::min(marks.size(), _scaleLabels.size());
    const AppState& app = *AppState::getInstance();
    const bool watts = app.common_settings.unitsWatts != 0;
    const float W = getContentSize().width;
    const float H = getContentSize().height;
    // f is the clearance at the bottom: the box inset plus, when band edges show (v = 1), the
    // height of the band-edge box.
    const float f = _boxInsets.bottom + v * (_lowEdgeBox ? _lowEdgeBox->getContentSize().height : 0.0f);
    bool previousHidden = false;
    bool shownBelow = false;
    float lastShownY = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        prepareSlot(i);
        Label* label = _scaleLabels.at(i);
        LayerColor* box = _scaleBoxes.at(i);

        const float y = marks[i].y;
        // Read before this frame's fitBox, so it holds the slot's size from the previous frame, or
        // 0 for a freshly made box.
        const float h = box->getContentSize().height / 2;
        bool hidden = false;
        float placedY;
        // A label moved off its mark, up above the band-edge box or down
        // below the top edge, is hidden where it would lie on a neighbour
        // (all boxes are one line of the same font, so h is theirs too);
        // the lowest label goes whenever it is pushed up.
        const float highest = H - (h + _boxInsets.top + _labelInsets.top);
        // lowest and highest bound the label's centre so its box stays inside the pane and clear
        // of the band-edge box.
        const float lowest = h + f + _labelInsets.bottom;
        if (lowest <= y) {
            placedY = std::min(y, highest);
            // A label pushed down from its mark is hidden when it lands within one box height of
            // the last shown label below it.
            hidden = placedY < y && shownBelow && placedY - lastShownY < 2 * h;
        } else {
            placedY = lowest;
            const bool above = i + 1 < count;
            const float next = above ? std::max(std::min(marks[i + 1].y, highest), lowest) : 0.0f;
            // A label pushed up is hidden if it is the first one, or if the next mark, clamped the
            // same way, is within one box height. For example, with h = 8, placedY 20 and next 30,
            // the gap of 10 is below 16, so it is hidden.
            hidden = i == 0 || (above && next - placedY < 2 * h);
        }
        // On a waterfall pane the top mark (time 0) is always hidden.
        if (_waterfallPane && i + 1 == count)
            hidden = true;

        if (_waterfallPane) {
            label->setString(formatDuration(static_cast<int64_t>(marks[i].value)));
        } else {
            // The unit is written on the first and last labels, and on the first shown label after
            // a hidden one.
            const bool unit = i == 0 || i + 1 == count || (!hidden && previousHidden);
            label->setString(levelText(marks[i].value, watts, 0, unit));
        }
        // The box centre is shifted by half the difference between the top and bottom label
        // insets. With equal insets the box centre is placedY.
        const float boxY = placedY + (_labelInsets.top - _labelInsets.bottom) / 2;
        if (_waterfallPane) {
            // Waterfall time labels hug the left edge; level labels hug the right.
            label->setAnchorPoint(Vec2(0, 0.5f));
            label->setPosition(_boxInsets.left + _labelInsets.left, placedY);
            box->setAnchorPoint(Vec2(0, 0.5f));
            box->setPosition(_boxInsets.left, boxY);
        } else {
            label->setAnchorPoint(Vec2(1, 0.5f));
            label->setPosition(W - _labelInsets.right - _boxInsets.right, placedY);
            box->setAnchorPoint(Vec2(1, 0.5f));
            box->setPosition(W - _boxInsets.right, boxY);
        }
        fitBox(label, box);
        label->setOpacity(hidden ? 0 : opacityOf(_fade));
        box->setOpacity(hidden ? 0 : opacityOf(_fade * kBoxOpacity));
        previousHidden = hidden;
        // Only shown labels count as neighbours for the next slot's overlap test.
        if (!hidden) {
            shownBelow = true;
            lastShownY = placedY;
        }
    }
    // Trims slots beyond the marks laid out this frame.
    removeScaleLabelsFrom(count);
}
