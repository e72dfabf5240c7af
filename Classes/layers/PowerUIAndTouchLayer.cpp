/*
 * Draws the overlay of the power view and turns touches into setting changes. On each visit it
 * reads AppState and places the trigger-level bubble and the dragged-level callout, the
 * trigger-position markers and label, the measurement readout table and the ground markers of the
 * live and reference channels. The first finger picks a gesture in onTouchBegan: a level drag, a
 * ground drag, a position drag, or none, which leaves the touch to the cursors layer. Moves change
 * the dragged value and the preview fields of AppState, and the end writes the value to the
 * settings and sends them to the accessory. Two fingers pinch the time and amplitude scales in
 * steps and show the scaling popover. Nodes are both retained and added as children; the
 * destructor releases them.
 */
#include "PowerUIAndTouchLayer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "AccessoryCommunicationDelegate.h"
#include "AppConstants.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "CursorsLayer.h"
#include "Localization.h"
#include "RetryLock.h"
#include "ScalingPopoverLayer.h"
#include "SceneServices.h"
#include "ValueFormat.h"
#include "cocos2d/Director.h"
#include "cocos2d/DrawNode.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventListenerTouchOneByOne.h"
#include "cocos2d/Label.h"
#include "cocos2d/LayerColor.h"
#include "cocos2d/MoveTo.h"
#include "cocos2d/Scene.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/Touch.h"
#include "cocos2d/ui/Scale9Sprite.h"

using namespace cocos2d;

const Color3B PowerUIAndTouchLayer::kMarkerColour(0, 255, 255);
const Color3B PowerUIAndTouchLayer::kRestingLevelColour(255, 0, 255);
const Color3B PowerUIAndTouchLayer::kDraggedLevelColour(255, 127, 0);

namespace {

const char* const kGroundImage = "groundLabel.png";
const char* const kBubbleImage = "WhiteBubbleTextureMap.png";
const char* const kPositionImage = "PositionAndDelayIcon.png";
const char* const kSidewaysImage = "PositionAndDelayIconSideways.png";
const Color3B kWhite(255, 255, 255);
const Color3B kInactiveLabel(192, 192, 192);
const Color4B kReadoutBackground(26, 26, 26, 166);
const Color4B kPositionLabelBackground(26, 26, 26, 140);
constexpr int kPositionLabelBackgroundTag = 123;
// Fractions of the ground image's width, used as Scale9 insets so that the left and right ends
// keep their shape while the middle stretches to fit the label.
constexpr float kGroundInsetLeft = 0.1857f;
constexpr float kGroundInsetRight = 0.0571f;
constexpr float kGroundLabelHeight = 0.605f; // of the marker's height, above the ground
constexpr float kPinchStep = 100.0f;         // points of finger travel a scale step

// Quarters and halves of the marker images, image points, origin top left.
enum class Piece { BubbleDown, BubbleUp, BubbleNormal, Centre, Position, Sideways };

// Rectangles are taken from the texture's content size. A 64×64 texture gives BubbleDown = (32, 0,
// 32, 32). A sprite without a texture gets a zero rectangle.
Rect pieceRect(Sprite* sprite, Piece piece)
{
    const Size s = sprite->getTexture() ? sprite->getTexture()->getContentSize() : Size::ZERO;
    switch (piece) {
    case Piece::BubbleDown:
        return Rect(s.width / 2, 0, s.width / 2, s.height / 2);
    case Piece::BubbleUp:
        return Rect(0, 0, s.width / 2, s.height / 2);
    case Piece::BubbleNormal:
        return Rect(s.width / 2, s.height / 2, s.width / 2, s.height / 2);
    case Piece::Centre:
        return Rect(0, 0, s.width, s.height / 2);
    case Piece::Position:
        return Rect(0, s.height / 2, s.width, s.height / 2);
    case Piece::Sideways:
        return Rect(0, 0, s.width / 2, s.height);
    }
    // Reached only for a value outside the listed enumerators.
    return Rect::ZERO;
}

void showPiece(Sprite* sprite, const char* image, Piece piece)
{
    // The texture is set first, so that the rectangle is measured on the new image.
    sprite->setTexture(image);
    sprite->setTextureRect(pieceRect(sprite, piece));
}

Sprite* pieceSprite(const char* image, Piece piece, const Color3B& colour)
{
    Sprite* sprite = Sprite::create(image);
    // A missing image gives null, which makes init's `keep` fail.
    if (!sprite)
        return nullptr;
    sprite->setTextureRect(pieceRect(sprite, piece));
    sprite->setColor(colour);
    sprite->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    return sprite;
}

Color3B colourOf(const PowerChannel& channel)
{
    return Color3B(channel.color[0], channel.color[1], channel.color[2]);
}

// The size class selects the font: 0 gives 14 points, 1 gives 12, and any other value gives 16.
float fontSizeFor(int layoutMode)
{
    switch (layoutMode) {
    case 0:
        return 14.0f;
    case 1:
        return 12.0f;
    default:
        return 16.0f;
    }
}

// `code` indexes the power measurement array, `kind` selects the unit suffix, and
// `lowFrequencyWhenMissing` selects the text shown for a NaN value.
struct MeasurementText {
    int code;
    const char* displayKey;
    enum Kind { Seconds, Hertz, Percent, Level } kind;
    bool lowFrequencyWhenMissing; // else "--"
};

// The fifteen measurements with a readout line.
const MeasurementText kMeasurementTexts[] = {
    {0, "POWER_MEASURE_DISPLAY_PERIOD", MeasurementText::Seconds, true},
    {1, "POWER_MEASURE_DISPLAY_FREQUENCY", MeasurementText::Hertz, true},
    {3, "POWER_MEASURE_DISPLAY_RISE_TIME", MeasurementText::Seconds, false},
    {4, "POWER_MEASURE_DISPLAY_FALL_TIME", MeasurementText::Seconds, false},
    {5, "POWER_MEASURE_DISPLAY_POS_DUTY_CYCLE", MeasurementText::Percent, true},
    {6, "POWER_MEASURE_DISPLAY_NEG_DUTY_CYCLE", MeasurementText::Percent, true},
    {7, "POWER_MEASURE_DISPLAY_POS_PULSE_WIDTH", MeasurementText::Seconds, true},
    {8, "POWER_MEASURE_DISPLAY_NEG_PULSE_WIDTH", MeasurementText::Seconds, true},
    {13, "POWER_MEASURE_DISPLAY_PEAK_TO_PEAK", MeasurementText::Level, false},
    {17, "POWER_MEASURE_DISPLAY_MAX", MeasurementText::Level, false},
    {18, "POWER_MEASURE_DISPLAY_MIN", MeasurementText::Level, false},
    {19, "POWER_MEASURE_DISPLAY_MEAN", MeasurementText::Level, false},
    // The cycle mean has no title of its own: it shows as the mean.
    {20, "POWER_MEASURE_DISPLAY_MEAN", MeasurementText::Level, true},
    {21, "POWER_MEASURE_DISPLAY_RMS", MeasurementText::Level, false},
    {22, "POWER_MEASURE_DISPLAY_CYCLE_RMS", MeasurementText::Level, true},
};

// Linear search over the table. Codes that are not in the table give null, which means no readout
// line.
const MeasurementText* measurementText(int code)
{
    for (const MeasurementText& text : kMeasurementTexts)
        if (text.code == code)
            return &text;
    return nullptr;
}

} // namespace

PowerUIAndTouchLayer* PowerUIAndTouchLayer::create()
{
    // Allocation does not throw. A failed init deletes the object, and the destructor then
    // releases whatever init had already kept.
    auto* layer = new (std::nothrow) PowerUIAndTouchLayer();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

PowerUIAndTouchLayer::~PowerUIAndTouchLayer()
{
    // Touches are retained in onTouchBegan; onExit releases and clears them too, so only touches
    // still held when the layer is destroyed are released here.
    for (Touch* touch : _touches)
        touch->release();
    Node* retained[] = {_groundMarkers[0], _groundMarkers[1], _groundLabels[0],         _groundLabels[1],
                        _readoutBackground, _restingBubble,    _draggedBubble,          _levelLabel,
                        _callout,          _centreMarker,     _restingPositionMarker,  _draggedPositionMarker,
                        _positionLabel};
    // Nodes that init never reached are still null and are skipped. `_readoutBackground` is
    // retained only while readouts are shown.
    for (Node* node : retained)
        if (node)
            node->release();
}

// --- texts ---------------------------------------------------------------------

bool PowerUIAndTouchLayer::isReadoutCode(int code)
{
    return measurementText(code) != nullptr;
}

std::string PowerUIAndTouchLayer::measurementTitle(int code)
{
    const MeasurementText* text = measurementText(code);
    // The display texts carry their own colon.
    return text ? localizedString(text->displayKey) : std::string();
}

std::string PowerUIAndTouchLayer::measurementValue(int code, float value, float amplitudeOffset, int powerUnit)
{
    const MeasurementText* text = measurementText(code);
    if (!text)
        return std::string();
    // A NaN value is a missing measurement. It shows either the low-frequency text or "--",
    // depending on the table entry.
    if (std::isnan(value))
        return text->lowFrequencyWhenMissing ? localizedString("POWER_MEASURE_DISPLAY_LOW_FREQUENCY") : "--";
    switch (text->kind) {
    case MeasurementText::Seconds:
        return formatValueWithUnit(value, 2) + "s";
    case MeasurementText::Hertz:
        return formatValueWithUnit(value, 2) + "Hz";
    case MeasurementText::Percent:
        return formatValueWithUnit(value, 2) + "%";
    case MeasurementText::Level:
        break;
    }
    // The amplitude offset applies only to levels. Unit 0 shows dBm; any other unit converts to
    // watts, so 30 dBm is 1000 mW, which shows as 1 W.
    const float level = value + amplitudeOffset;
    if (powerUnit == 0)
        return formatFloat(level, 2) + "dBm";
    return formatValueWithUnit(dbmToMilliwatt(level) * 0.001f, 2) + "W";
}

std::vector<PowerUIAndTouchLayer::Readout> PowerUIAndTouchLayer::currentReadouts()
{
    AppState& app = *AppState::getInstance();
    float measurements[AppState::kPowerMeasurementCount];
    float offset;
    {
        // The power mutex is taken inside the sweep mutex, the same nesting the trace layer uses.
        // The values are copied under the locks and formatted after both are released.
        RetryLock sweepLock(app.sweepMutex);
        offset = app.amplitudeOffset();
        RetryLock powerLock(app.powerMutex);
        std::copy(std::begin(app.powerMeasurements), std::end(app.powerMeasurements), measurements);
    }
    const int unit = atomicLoad(app.common_settings.unitsWatts);
    std::vector<Readout> lines;
    // Lines follow the slot order. Slots whose code has no table entry are skipped, and a code in
    // two slots shows twice.
    for (uint8_t code : app.power_setting.measurementSlots)
        if (isReadoutCode(code))
            lines.push_back({measurementTitle(code), measurementValue(code, measurements[code], offset, unit)});
    return lines;
}

std::string PowerUIAndTouchLayer::groundLabelText(int channel)
{
    // Channel 0 is labelled RF; every other channel is labelled REF.
    return localizedString(channel == 0 ? "POWER_UI_GROUND_LABEL_RF" : "POWER_UI_GROUND_LABEL_REF");
}

float PowerUIAndTouchLayer::groundOffset(int channel)
{
    const AppState& app = *AppState::getInstance();
    if (channel == 0)
        return app.power_channel.groundOffset;
    if (channel == 1)
        return app.reference_channel.groundOffset;
    // An unknown channel sits at offset 0.
    return 0.0f;
}

// --- set-up --------------------------------------------------------------------

Label* PowerUIAndTouchLayer::makeLabel(const std::string& text, float fontSize)
{
    // A font size that is not positive, NaN included, is replaced by 1.
    return Label::createWithTTF(text, AppConstants::kRegularFontPath, fontSize > 0 ? fontSize : 1.0f);
}

bool PowerUIAndTouchLayer::init()
{
    if (!Layer::init())
        return false;
    const Size size = getContentSize();
    _fontSize = fontSizeFor(AppState::getInstance()->sizeClass.load());
    // Each node is retained and also added as a child. This returns false for null, so init stops
    // at the first node that fails.
    auto keep = [this](Node* node, int z = 0) {
        if (!node)
            return false;
        node->retain();
        addChild(node, z);
        return true;
    };

    // Marker 0 is the live channel and marker 1 the reference. Both use the same image, so the
    // insets end up the same on either pass.
    for (int i = 0; i < 2; ++i) {
        ui::Scale9Sprite* marker = ui::Scale9Sprite::create(kGroundImage);
        if (!keep(marker))
            return false;
        const Size original = marker->getOriginalSize();
        _groundInsetLeft = kGroundInsetLeft * original.width;
        _groundInsetRight = kGroundInsetRight * original.width;
        marker->setInsetLeft(_groundInsetLeft);
        marker->setInsetRight(_groundInsetRight);
        marker->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
        // Anchored at the origin, so the marker's position is the ground line itself. Markers and
        // labels stay hidden until drawGroundMarkers sets their opacity.
        marker->setAnchorPoint(Vec2::ZERO); // the tail's tip on the ground line
        marker->setOpacity(0);
        _groundMarkers[i] = marker;
        // The label font is capped at a fraction of the marker image's height so that the text
        // fits inside the marker.
        Label* label = makeLabel(groundLabelText(i), std::min(_fontSize, 0.79f * 0.95f * original.height));
        if (!keep(label))
            return false;
        label->setOpacity(0);
        label->setAnchorPoint(Vec2(0.5f, 0.5f));
        _groundLabels[i] = label;
    }

    // The sample labels are only measured, never added or kept. They size the level box, widened
    // by a quarter, and the readout column.
    if (Label* sample = makeLabel("-00000.00dBm", _fontSize))
        _levelBoxSize = Size(sample->getContentSize().width * 1.25f, sample->getContentSize().height);
    if (Label* sample = makeLabel("-00.00mdBm", _fontSize))
        _readoutSampleSize = sample->getContentSize();

    // Each kept as soon as it is made: the destructor lets go of exactly
    // those kept, however far this got.
    _draggedBubble = pieceSprite(kBubbleImage, Piece::BubbleNormal, kDraggedLevelColour);
    if (!keep(_draggedBubble))
        return false;
    _centreMarker = pieceSprite(kPositionImage, Piece::Centre, kMarkerColour);
    if (!keep(_centreMarker))
        return false;
    _restingPositionMarker = pieceSprite(kPositionImage, Piece::Position, kMarkerColour);
    if (!keep(_restingPositionMarker))
        return false;
    _draggedPositionMarker = pieceSprite(kPositionImage, Piece::Position, kMarkerColour);
    if (!keep(_draggedPositionMarker))
        return false;
    // The centre marker hangs from its top edge, at the pane's top.
    _centreMarker->setAnchorPoint(Vec2(0.5f, 1.0f));

    _positionLabel = makeLabel("0.00s", _fontSize);
    if (!keep(_positionLabel))
        return false;
    _positionLabel->setAnchorPoint(Vec2(0.5f, 1.0f));
    // Starts to the right of the centre by half a level box, at the top edge; drawPositionLabel
    // later slides it to either side.
    _positionLabel->setPosition(size.width / 2 + _levelBoxSize.width / 2, size.height);
    // With cascading opacity the background child fades together with the label.
    _positionLabel->setCascadeOpacityEnabled(true);
    LayerColor* labelBackground = LayerColor::create(kPositionLabelBackground);
    labelBackground->setIgnoreAnchorPointForPosition(false);
    labelBackground->setContentSize(_levelBoxSize);
    labelBackground->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The tag lets drawPositionLabel find the background again and re-centre it.
    labelBackground->setTag(kPositionLabelBackgroundTag);
    _positionLabel->addChild(labelBackground, -1);
    _positionLabel->setOpacity(0);

    _restingBubble = pieceSprite(kBubbleImage, Piece::BubbleNormal, kRestingLevelColour);
    if (!keep(_restingBubble))
        return false;
    _callout = DrawNode::create();
    if (!keep(_callout))
        return false;
    _callout->setLineWidth(kCalloutLineWidth);
    _levelLabel = makeLabel("-00.00 dBm", _fontSize);
    if (!keep(_levelLabel))
        return false;
    _levelLabel->setTextColor(Color4B(255, 255, 255, 255));
    _levelLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Every marker starts hidden; drawing decides what to show.
    for (Node* node : {static_cast<Node*>(_restingBubble), static_cast<Node*>(_draggedBubble),
                       static_cast<Node*>(_levelLabel), static_cast<Node*>(_centreMarker),
                       static_cast<Node*>(_restingPositionMarker), static_cast<Node*>(_draggedPositionMarker)})
        node->setOpacity(0);

    auto* listener = EventListenerTouchOneByOne::create();
    // Touches are not swallowed, so the cursors layer still receives the touches that this layer
    // leaves to it.
    listener->setSwallowTouches(false);
    // Two fingers pinch the scales.
    listener->setMultiTouch(true);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void PowerUIAndTouchLayer::onEnter()
{
    Layer::onEnter();
    // Scheduling is needed for update() to run and keep requesting redraws.
    scheduleUpdate();
}

void PowerUIAndTouchLayer::onExit()
{
    Layer::onExit();
    // Leaving the scene drops every tracked touch, because an end or cancel may never arrive after
    // that.
    for (Touch* touch : _touches)
        touch->release();
    _touches.clear();
    unscheduleUpdate();
}

void PowerUIAndTouchLayer::update(float dt)
{
    Layer::update(dt);
    // The frame time is kept because the draw functions fade the callout and the position marker
    // and label by it.
    _lastFrameTime = dt;
    // Everything is placed from the application state while drawing; the
    // callout and the position marker and label fade over several frames.
    if (_levelCalloutAlpha > 0.0f || _positionMarkerAlpha > 0.0f || _positionLabelAlpha > 0.0f ||
        _gesture != PowerGesture::None)
        Director::getInstance()->setNeedsRedraw();
}

// --- drawing ---------------------------------------------------------------------

PowerUIAndTouchLayer::Frame PowerUIAndTouchLayer::readFrame()
{
    // Snapshot of the range, offset, time scale and roll mode, taken under the sweep mutex.
    AppState& app = *AppState::getInstance();
    RetryLock lock(app.sweepMutex);
    Frame frame;
    frame.bottom = app.hardwareInfo.powerRange.bottom;
    frame.top = app.hardwareInfo.powerRange.top;
    frame.offset = app.amplitudeOffset();
    frame.timeScale = app.currentTimeScale();
    frame.roll = app.isFastTimeScale();
    return frame;
}

void PowerUIAndTouchLayer::placeLevelMarker(const Frame& frame, float level, const Color3B& colour, bool dragged,
                                            float alpha)
{
    const float W = getContentSize().width;
    const float H = getContentSize().height;
    const float range = frame.top - frame.bottom;
    const float ground = groundOffset(0);
    float y = ground;
    // Maps a level to a height in points. With H = 300, a range of −60..0 dBm, offset 0, level −30
    // and ground 10, y = 300/60 · 30 + 10 = 160. A zero or undefined range puts the marker on the
    // ground line.
    if (std::isfinite(range) && range != 0.0f)
        y = H / range * (level - (frame.bottom + frame.offset)) + ground;

    Sprite* bubble = dragged ? _draggedBubble : _restingBubble;
    bubble->setColor(colour);
    // A level below the pane shows the down-pointing quarter in the bottom-right corner, and a
    // level above shows the up-pointing one in the top-right corner. Otherwise the bubble is
    // centred on y, with its right edge on the pane's edge.
    if (y < 0.0f) {
        bubble->setTextureRect(pieceRect(bubble, Piece::BubbleDown));
        bubble->setAnchorPoint(Vec2(1.0f, 0.0f));
        bubble->setPosition(W, 0.0f);
    } else if (y > H) {
        bubble->setTextureRect(pieceRect(bubble, Piece::BubbleUp));
        bubble->setAnchorPoint(Vec2(1.0f, 1.0f));
        bubble->setPosition(W, H);
    } else {
        bubble->setTextureRect(pieceRect(bubble, Piece::BubbleNormal));
        bubble->setAnchorPoint(Vec2(1.0f, 0.5f));
        bubble->setPosition(W, y);
    }
    // The resting bubble ends here; drawLevelMarkers sets its opacity.
    if (!dragged)
        return;

    bubble->setOpacity(static_cast<uint8_t>(alpha * 255.0f));
    _callout->clear();
    const int unit = atomicLoad(AppState::getInstance()->common_settings.unitsWatts);
    // Only unit 1 shows watts here; any other value shows dBm.
    const std::string text = unit == 1 ? formatValueAutoPrecision(dbmToMilliwatt(level) * 0.001f, false) + "W"
                                       : formatFloat(level, 2) + "dBm";
    _levelLabel->setString(text);
    _levelLabel->setOpacity(255);
    _levelLabel->setTextColor(Color4B(255, 255, 255, static_cast<uint8_t>(alpha * 255.0f)));

    // q, one hundredth of the width, is the length of the bracket ticks at the box corners.
    const float q = W / 100.0f;
    const float bubbleWidth = bubble->getContentSize().width;
    // The box sits to the left of the bubble, leaving room for both at the right edge.
    const float r = W - (bubbleWidth + _levelBoxSize.width);
    const float bw = _levelBoxSize.width;
    const float bh = _levelBoxSize.height;
    const float S = std::min(std::max(y, 0.0f), H);
    // Keeps the box inside the pane while its top follows the level. With H = 300 and bh = 20: S =
    // 10 gives B = 0, S = 295 gives B = 280, and S = 150 gives B = 130.
    const float B = S < bh ? 0.0f : (S > H - bh / 2 ? H : S) - bh;
    _callout->drawSolidRect(Vec2(r, B), Vec2(r + bw, B + bh), Color4F(0.1f, 0.1f, 0.1f, 0.55f * alpha));
    const Color4F line(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f);
    // A line runs from the left edge to the box at the level's height; the box then gets corner
    // brackets, and a second line joins the box to the bubble.
    _callout->drawLine(Vec2(0, S), Vec2(r, S), line);
    _callout->drawLine(Vec2(r, B), Vec2(r + q, B), line);
    _callout->drawLine(Vec2(r, B), Vec2(r, B + bh), line);
    _callout->drawLine(Vec2(r, B + bh), Vec2(r + q, B + bh), line);
    _callout->drawLine(Vec2(r + bw - q, B), Vec2(r + bw, B), line);
    _callout->drawLine(Vec2(r + bw, B), Vec2(r + bw, B + bh), line);
    _callout->drawLine(Vec2(r + bw - q, B + bh), Vec2(r + bw, B + bh), line);
    _callout->drawLine(Vec2(r + bw, S), Vec2(W - bubbleWidth, S), line);
    _levelLabel->setPosition(r + bw / 2, B + bh / 2);
}

void PowerUIAndTouchLayer::placePositionMarker(const Frame& frame, float position, const Color3B& colour,
                                               bool dragged)
{
    const float W = getContentSize().width;
    const float H = getContentSize().height;
    // The pane spans ten divisions of the time scale, so span is in seconds; a zero scale uses 1
    // to avoid dividing by zero. A positive position moves the marker left: with W = 1000, a 1 ms
    // scale and a 2 ms position, x = 500 − 100000 · 0.002 = 300.
    const float span = frame.timeScale != 0.0f ? 10.0f * frame.timeScale : 1.0f;
    const float x = W / 2 - W / span * position;
    const float y = H - _centreMarker->getContentSize().height;
    Sprite* marker = dragged ? _draggedPositionMarker : _restingPositionMarker;
    marker->setColor(colour);
    // A marker past the left edge shows the sideways image pinned to that edge; past the right
    // edge it is clamped to W.
    if (x < 0.0f) {
        showPiece(marker, kSidewaysImage, Piece::Sideways);
        marker->setAnchorPoint(Vec2(0.0f, 0.5f));
        marker->setPosition(0.0f, y);
    } else {
        showPiece(marker, kPositionImage, Piece::Position);
        marker->setAnchorPoint(Vec2(0.5f, 1.0f));
        marker->setPosition(std::min(x, W), y);
    }
}

void PowerUIAndTouchLayer::drawLevelMarkers(const Frame& frame, bool connected)
{
    const AppState& app = *AppState::getInstance();
    // Level markers show only when triggerPower is 1 and the time scale does not roll.
    const bool shown = !frame.roll && atomicLoad(app.power_setting.triggerPower) == 1;
    if (!shown) {
        _restingBubble->setOpacity(0);
        _draggedBubble->setOpacity(0);
        _levelLabel->setOpacity(0);
        _callout->clear();
        return;
    }
    placeLevelMarker(frame, atomicLoad(app.power_setting.analogLevel),
                     connected ? colourOf(app.power_channel) : kWhite, false, 1.0f);
    _restingBubble->setOpacity(255);
    // The callout stays fully opaque during a level drag, then fades out over one second of frame
    // time before it is hidden.
    if (_gesture == PowerGesture::LevelDrag) {
        _levelCalloutAlpha = 1.0f;
    } else if (_levelCalloutAlpha > 0.0f) {
        _levelCalloutAlpha = std::max(0.0f, _levelCalloutAlpha - _lastFrameTime);
    } else {
        _draggedBubble->setOpacity(0);
        _levelLabel->setOpacity(0);
        _callout->clear();
        return;
    }
    placeLevelMarker(frame, _draggedLevel, kWhite, true, _levelCalloutAlpha);
}

void PowerUIAndTouchLayer::drawPositionMarkers(const Frame& frame, bool connected, bool captured)
{
    const AppState& app = *AppState::getInstance();
    // In roll mode the position markers show only when the run state is 1 or 3.
    if (frame.roll && !captured) {
        for (Node* node : {static_cast<Node*>(_centreMarker), static_cast<Node*>(_restingPositionMarker),
                           static_cast<Node*>(_draggedPositionMarker), static_cast<Node*>(_positionLabel)})
            node->setOpacity(0);
        return;
    }
    const float W = getContentSize().width;
    const float H = getContentSize().height;
    const Color3B colour = connected ? kMarkerColour : kWhite;
    _centreMarker->setOpacity(255);
    _centreMarker->setPosition(W / 2, H);
    _centreMarker->setColor(colour);
    placePositionMarker(frame, atomicLoad(app.power_setting.triggerPosition), colour, false);
    _restingPositionMarker->setOpacity(255);
    if (_gesture == PowerGesture::PositionDrag) {
        _positionMarkerAlpha = 1.0f;
    } else if (_positionMarkerAlpha > 0.0f) {
        // The dragged marker fades twice as fast as the callout, over half a second.
        _positionMarkerAlpha = std::max(0.0f, _positionMarkerAlpha - 2.0f * _lastFrameTime);
    } else {
        _draggedPositionMarker->setOpacity(0);
        // The label is still handled, so it can finish its own fade.
        drawPositionLabel();
        return;
    }
    _draggedPositionMarker->setOpacity(static_cast<uint8_t>(_positionMarkerAlpha * 255.0f));
    placePositionMarker(frame, _draggedPosition, kWhite, true);
    drawPositionLabel();
}

void PowerUIAndTouchLayer::drawPositionLabel()
{
    const bool dragging = _gesture == PowerGesture::PositionDrag;
    // The label is hidden only once it is neither dragged nor still fading.
    if (!dragging && _positionLabelAlpha <= 0.0f) {
        _positionLabel->setOpacity(0);
        return;
    }
    const float W = getContentSize().width;
    const float H = getContentSize().height;
    _positionLabel->setString(formatValueAutoPrecision(_draggedPosition, false) + "s");
    // The label's size changes with its text, so the background is re-centred on every frame.
    if (Node* background = _positionLabel->getChildByTag(kPositionLabelBackgroundTag))
        background->setPosition(_positionLabel->getContentSize().width / 2,
                                _positionLabel->getContentSize().height / 2);
    const float change = 2.0f * _lastFrameTime;
    // The opacity rises at 2 per second while dragging and falls at the same rate afterwards,
    // clamped to 0..1.
    _positionLabelAlpha = std::min(1.0f, std::max(0.0f, _positionLabelAlpha + (dragging ? change : -change)));
    _positionLabel->setColor(dragging ? kMarkerColour : kWhite);
    _positionLabel->setOpacity(static_cast<uint8_t>(_positionLabelAlpha * 255.0f));
    // The label sits left of centre for a negative position and right of it otherwise. A new slide
    // starts only when none is running, so a target that changes mid-slide waits until the current
    // slide ends.
    const float away = _centreMarker->getContentSize().width / 2 + _levelBoxSize.width / 2;
    const float target = _draggedPosition < 0.0f ? W / 2 - away : W / 2 + away;
    if (_positionLabel->getPositionX() != target && _positionLabel->getNumberOfRunningActions() == 0)
        _positionLabel->runAction(MoveTo::create(kPositionLabelMoveTime, Vec2(target, H)));
}

void PowerUIAndTouchLayer::drawReadouts()
{
    // currentReadouts takes the locks itself; none are held here.
    const std::vector<Readout> lines = currentReadouts();
    std::size_t used = 0;
    if (!lines.empty()) {
        const float W = getContentSize().width;
        const float H = getContentSize().height;
        // The background is created and retained only when the first lines appear, and is drawn
        // behind the labels; it is released again once no lines remain.
        if (!_readoutBackground) {
            _readoutBackground = LayerColor::create(kReadoutBackground);
            _readoutBackground->retain();
            _readoutBackground->setIgnoreAnchorPointForPosition(false);
            _readoutBackground->setAnchorPoint(Vec2(0.0f, 1.0f));
            addChild(_readoutBackground, -1);
        }
        // x0 divides the two columns: titles are right-aligned to it and values left-aligned from
        // it.
        const float x0 = W - (_restingBubble->getContentSize().width + _readoutSampleSize.width);
        const float top = H - _centreMarker->getContentSize().height;
        const float gap = _fontSize / 3.0f;
        const Color3B colour = colourOf(AppState::getInstance()->power_channel);
        float y = top;
        float widestTitle = 0.0f;
        float widestValue = 0.0f;
        for (const Readout& line : lines) {
            // The label pool grows only when there are more lines than ever before. The Vector
            // retains the labels it holds.
            if (used == _readoutTitles.size()) {
                Label* title = makeLabel(line.title, _fontSize);
                Label* value = makeLabel(line.value, _fontSize);
                title->setAnchorPoint(Vec2(1.0f, 1.0f));
                value->setAnchorPoint(Vec2(0.0f, 1.0f));
                addChild(title);
                addChild(value);
                _readoutTitles.pushBack(title);
                _readoutValues.pushBack(value);
            }
            Label* title = _readoutTitles.at(used);
            Label* value = _readoutValues.at(used);
            title->setString(line.title);
            value->setString(line.value);
            for (Label* label : {title, value}) {
                label->setPosition(x0, y);
                label->setColor(colour);
            }
            widestTitle = std::max(widestTitle, title->getContentSize().width);
            widestValue = std::max(widestValue, value->getContentSize().width);
            // The next row starts below the taller label of the two, plus a gap of a third of the
            // font size.
            y -= std::max(title->getContentSize().height, value->getContentSize().height) + gap;
            ++used;
        }
        // Anchored top left, the background frames both columns with a gap of margin on each side.
        _readoutBackground->setPosition(x0 - widestTitle - gap, top + gap);
        _readoutBackground->setContentSize(Size(widestTitle + widestValue + 2 * gap, top - y + gap));
    } else if (_readoutBackground) {
        _readoutBackground->removeFromParent();
        _readoutBackground->release();
        _readoutBackground = nullptr;
    }
    // Labels beyond the lines in use are removed from the end, down to the current count.
    while (_readoutTitles.size() > used) {
        _readoutTitles.back()->removeFromParent();
        _readoutValues.back()->removeFromParent();
        _readoutTitles.popBack();
        _readoutValues.popBack();
    }
}

void PowerUIAndTouchLayer::drawGroundMarkers()
{
    const AppState& app = *AppState::getInstance();
    const PowerChannel* channels[2] = {&app.power_channel, &app.reference_channel};
    // The measured channel's marker and label are drawn on top at z 3 with a white label. The
    // other channel stays at z equal to its index with a grey label.
    const int measured = app.power_setting.cursorChannel;
    for (int i = 0; i < 2; ++i) {
        ui::Scale9Sprite* marker = _groundMarkers[i];
        Label* label = _groundLabels[i];
        // A hidden channel is still positioned and sized, so it is ready when it is shown again.
        const uint8_t opacity = channels[i]->visible ? 255 : 0;
        marker->setOpacity(opacity);
        label->setOpacity(opacity);
        marker->setColor(colourOf(*channels[i]));
        const float ground = channels[i]->groundOffset;
        marker->setPosition(0.0f, ground);
        label->setString(groundLabelText(i)); // an unchanged text does nothing
        const float labelWidth = label->getContentSize().width;
        // The marker is widened to the label plus both insets; its height is kept.
        marker->setContentSize(Size(labelWidth + _groundInsetLeft + _groundInsetRight,
                                    marker->getContentSize().height));
        label->setPosition(_groundInsetLeft + labelWidth / 2, ground + kGroundLabelHeight * marker->getContentSize().height);
        const bool onTop = i == measured;
        marker->setLocalZOrder(onTop ? 3 : i);
        label->setLocalZOrder(onTop ? 3 : i);
        label->setColor(onTop ? kWhite : kInactiveLabel);
    }
}

void PowerUIAndTouchLayer::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // The overlay nodes are placed before ClippedLayer::visit draws them as children. An invisible
    // layer skips the placing.
    if (isVisible()) {
        const AppState& app = *AppState::getInstance();
        const Frame frame = readFrame();
        const bool connected = app.accessoryConnected.load();
        const int32_t runState = app.powerRunState.load();
        const bool captured = runState == 1 || runState == 3;
        drawLevelMarkers(frame, connected);
        drawPositionMarkers(frame, connected, captured);
        drawReadouts();
        drawGroundMarkers();
    }
    ClippedLayer::visit(renderer, parentTransform, parentFlags);
}

// --- touches ---------------------------------------------------------------------

CursorsLayer* PowerUIAndTouchLayer::sceneCursorsLayer()
{
    // Returns the first direct child of the running scene that is a CursorsLayer, or null.
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene)
        return nullptr;
    for (Node* child : scene->getChildren())
        if (auto* cursors = dynamic_cast<CursorsLayer*>(child))
            return cursors;
    return nullptr;
}

void PowerUIAndTouchLayer::sendSettings(bool clearHistory)
{
    // Nothing is sent when no accessory delegate is running.
    if (AccessoryCommunicationDelegate* delegate = SceneServices::runningAccessoryDelegate())
        delegate->requestSettingsChange(true, clearHistory, false);
}

void PowerUIAndTouchLayer::updatePreview()
{
    AppState& app = *AppState::getInstance();
    // A preview runs only while a gesture holds the touch with no more than two fingers down.
    if (!app.touchCaptured.load() || _touches.size() > 2 || _gesture == PowerGesture::None)
        return;
    // Without an accessory nothing new arrives to end a preview, and there
    // is nothing to preview: no drag or pinch starts.
    if (!app.accessoryConnected.load()) {
        app.previewActive = false;
        return;
    }
    // The first call of a gesture copies the settings into both the start and the current preview
    // fields; later calls leave the start values alone.
    if (!app.previewActive.load()) {
        const float position = atomicLoad(app.power_setting.triggerPosition);
        const int32_t time = atomicLoad(app.power_setting.timeScaleIndex);
        const int32_t amplitude = atomicLoad(app.power_setting.amplitudeScaleIndex);
        app.previewStartPosition = position;
        app.previewPosition = position;
        app.previewStartTimeIndex = time;
        app.previewTimeIndex = time;
        app.previewStartAmplitudeIndex = amplitude;
        app.previewAmplitudeIndex = amplitude;
        app.previewActive = true;
    }
}

bool PowerUIAndTouchLayer::onTouchBegan(Touch* touch, Event*)
{
    const Size size = getContentSize();
    const Vec2 p = convertToNodeSpace(touch->getLocation());
    // Touches outside the pane, or any touch while the layer runs an action, are refused and never
    // tracked. Any other touch is accepted even when no gesture is chosen, so that its moves and
    // end still arrive.
    if (getNumberOfRunningActions() > 0 || !Rect(0, 0, size.width, size.height).containsPoint(p))
        return false;
    // The touch is retained until forget or onExit releases it.
    touch->retain();
    _touches.push_back(touch);
    AppState& app = *AppState::getInstance();
    const bool connected = app.accessoryConnected.load();
    const Frame frame = readFrame();
    const int32_t runState = app.powerRunState.load();
    const bool captured = runState == 1 || runState == 3;

    if (_touches.size() == 1) {
        // The measured channel's marker first, even while hidden; then the
        // shown ones. A hit on the other channel's marker makes it measured.
        const PowerChannel* channels[2] = {&app.power_channel, &app.reference_channel};
        int hit = -1;
        const int measured = app.power_setting.cursorChannel;
        // The measured channel's marker is tested first, even while hidden; the loop then tries
        // the visible markers in order.
        if ((measured == 0 || measured == 1) && _groundMarkers[measured]->getBoundingBox().containsPoint(p))
            hit = measured;
        for (int i = 0; i < 2 && hit < 0; ++i)
            if (channels[i]->visible && _groundMarkers[i]->getBoundingBox().containsPoint(p))
                hit = i;
        // Touching the other channel's marker makes it the measured channel, and a ground drag
        // then moves it.
        if (hit >= 0 && hit != measured)
            app.power_setting.cursorChannel = hit;

        CursorsLayer* cursors = nullptr;
        // The order of precedence is the level bubble, then a ground marker, then the cursors
        // layer, then a position drag. The level bubble wins even over a ground-marker hit.
        if (!frame.roll && connected && atomicLoad(app.power_setting.triggerPower) == 1 &&
            _restingBubble->getBoundingBox().containsPoint(p)) {
            _draggedLevel = atomicLoad(app.power_setting.analogLevel);
            _gesture = PowerGesture::LevelDrag;
        } else if (hit >= 0) {
            _gesture = PowerGesture::GroundDrag;
        } else if ((cursors = sceneCursorsLayer()) &&
                   cursors->hitTest(cursors->convertToNodeSpace(touch->getLocation()))) {
            _gesture = PowerGesture::None; // the cursors layer takes it
        } else if (connected && (captured || !frame.roll)) {
            _draggedPosition = atomicLoad(app.power_setting.triggerPosition);
            _gesture = PowerGesture::PositionDrag;
        } else {
            _gesture = PowerGesture::None;
        }
        // `touchCaptured` is set whenever this layer took the touch for a gesture.
        app.touchCaptured = _gesture != PowerGesture::None;
    } else if (_touches.size() == 2 && connected) {
        _gesture = PowerGesture::Pinch;
        _pinchTravelX = 0.0f;
        _pinchTravelY = 0.0f;
        app.touchCaptured = true;
    }
    updatePreview();
    return true;
}

void PowerUIAndTouchLayer::onTouchMoved(Touch* touch, Event*)
{
    // Moves of touches this layer never accepted are ignored.
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end())
        return;
    AppState& app = *AppState::getInstance();
    const float W = getContentSize().width;
    const float H = getContentSize().height;
    if (_touches.size() == 1) {
        const Vec2 delta = convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
        switch (_gesture) {
        case PowerGesture::GroundDrag: {
            const int channel = app.power_setting.cursorChannel;
            PowerChannel* record = channel == 0 ? &app.power_channel : channel == 1 ? &app.reference_channel : nullptr;
            if (record) {
                // The ground is kept between 0 and the pane height less half the marker height. It
                // applies to whichever channel is measured now.
                const float highest = H - _groundMarkers[channel]->getContentSize().height / 2;
                record->groundOffset = std::max(0.0f, std::min(record->groundOffset + delta.y, highest));
            }
            break;
        }
        case PowerGesture::LevelDrag: {
            const Frame frame = readFrame();
            if (H > 0.0f && std::isfinite(frame.top - frame.bottom))
                _draggedLevel = std::clamp(_draggedLevel + delta.y * (frame.top - frame.bottom) / H,
                                           -PowerSettings::kAnalogLevelLimit, PowerSettings::kAnalogLevelLimit);
            break;
        }
        case PowerGesture::PositionDrag: {
            const float span = 10.0f * readFrame().timeScale;
            if (W > 0.0f)
                _draggedPosition += -span / W * delta.x;
            // The marker never moves past the right edge.
            _draggedPosition = std::max(_draggedPosition, (span != 0.0f ? -span : -1.0f) / 2.0f);
            break;
        }
        default:
            break;
        }
    } else if (_touches.size() == 2 && _gesture == PowerGesture::Pinch) {
        pinch(touch);
    }
    updatePreview();
    // A position drag publishes the dragged value. A pinch changes the settings directly, so its
    // current indices are copied from them.
    if (app.touchCaptured.load() && _touches.size() <= 2) {
        if (_gesture == PowerGesture::PositionDrag)
            app.previewPosition = _draggedPosition;
        else if (_gesture == PowerGesture::Pinch) {
            app.previewTimeIndex = atomicLoad(app.power_setting.timeScaleIndex);
            app.previewAmplitudeIndex = atomicLoad(app.power_setting.amplitudeScaleIndex);
        }
    }
}

void PowerUIAndTouchLayer::pinch(Touch* touch)
{
    AppState& app = *AppState::getInstance();
    Touch* a = _touches[0];
    Touch* b = _touches[1];
    // The fingers are spreading when they are further apart now than at their previous locations.
    const bool spreading = a->getLocation().distance(b->getLocation()) >
                           a->getPreviousLocation().distance(b->getPreviousLocation());
    // The listener is called once for each finger that moved, so each call
    // adds its own finger's travel: both fingers' together over one move.
    const Vec2 delta = touch->getLocation() - touch->getPreviousLocation();
    _pinchTravelX += std::fabs(delta.x);
    _pinchTravelY += std::fabs(delta.y);
    // The indices before the step are kept to give the popover its start indices.
    const int32_t timeBefore = app.power_setting.timeScaleIndex;
    const int32_t amplitudeBefore = app.power_setting.amplitudeScaleIndex;
    bool stepped = false;
    int timeCount;
    int amplitudeCount;
    std::string timeText;
    std::string amplitudeText;
    {
        // The scale lists belong to the accessory's description.
        RetryLock lock(app.sweepMutex);
        // Each axis steps once per 100 points of travel and then starts counting again. Spreading
        // steps to the next scale, pinching to the previous one. Moves of 60 and 50 points from
        // the two fingers add up to 110, which makes one step.
        if (_pinchTravelX >= kPinchStep) {
            stepped |= spreading ? app.nextTimeScale() : app.previousTimeScale();
            _pinchTravelX = 0.0f;
        }
        if (_pinchTravelY >= kPinchStep) {
            stepped |= spreading ? app.nextAmplitudeScale() : app.previousAmplitudeScale();
            _pinchTravelY = 0.0f;
        }
        // Counts and texts are read under the same lock as the step, so they match the new index.
        timeCount = static_cast<int>(app.hardwareInfo.timeScales.size());
        amplitudeCount = static_cast<int>(app.hardwareInfo.amplitudeScales.size());
        // An axis with fewer than two scales gets no text and a count of 0.
        if (amplitudeCount >= 2)
            amplitudeText = "A: " + formatValueWithUnit(app.currentAmplitudeScale(), 0) + "dBm";
        if (timeCount >= 2)
            timeText = "T: " + formatValueWithUnit(app.currentTimeScale(), 0) + "s";
    }
    // The popover is left untouched until some scale actually changed.
    if (!stepped)
        return;
    SceneServices* scene = SceneServices::running();
    ScalingPopoverLayer* popover = scene ? scene->scalingPopover() : nullptr;
    if (!popover)
        return;
    popover->setVerticalBoxes(true);
    popover->setHorizontalBoxes(true);
    popover->setVerticalCount(amplitudeCount >= 2 ? amplitudeCount : 0);
    popover->setVerticalIndex(app.power_setting.amplitudeScaleIndex);
    popover->setVerticalText(amplitudeText);
    popover->setHorizontalCount(timeCount >= 2 ? timeCount : 0);
    popover->setHorizontalIndex(app.power_setting.timeScaleIndex);
    popover->setHorizontalText(timeText);
    // Start indices are set only when the popover is not showing yet, so they stay at the scale
    // the gesture began from.
    if (!popover->isShowing()) {
        popover->setVerticalStartIndex(amplitudeBefore);
        popover->setHorizontalStartIndex(timeBefore);
    }
    popover->show();
}

void PowerUIAndTouchLayer::forget(Touch* touch)
{
    auto found = std::find(_touches.begin(), _touches.end(), touch);
    if (found == _touches.end())
        return;
    _touches.erase(found);
    touch->release();
}

void PowerUIAndTouchLayer::onTouchEnded(Touch* touch, Event*)
{
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end())
        return;
    AppState& app = *AppState::getInstance();
    if (_gesture == PowerGesture::LevelDrag) {
        // Commits the level. A run state of 3 becomes 2, and the settings are sent with the
        // history cleared.
        atomicStore(app.power_setting.analogLevel, _draggedLevel);
        int32_t armed = 3;
        app.powerRunState.compare_exchange_strong(armed, 2);
        sendSettings(true);
    } else if (_gesture == PowerGesture::PositionDrag) {
        // Commits the position and sends the settings without clearing the history.
        atomicStore(app.power_setting.triggerPosition, _draggedPosition);
        sendSettings(false);
    }
    forget(touch);
    // The popover hides once fewer than two fingers remain. A pinch keeps its gesture with one
    // finger left, and moves of that finger then do nothing.
    if (_touches.size() <= 1)
        if (SceneServices* scene = SceneServices::running())
            if (ScalingPopoverLayer* popover = scene->scalingPopover())
                popover->hide();
    // When the last finger lifts, the gesture ends and the touch is released. A pinch sends its
    // changed scales only now, once.
    if (_touches.empty()) {
        const bool pinched = _gesture == PowerGesture::Pinch;
        _gesture = PowerGesture::None;
        app.touchCaptured = false;
        if (pinched)
            sendSettings(false);
    }
}

void PowerUIAndTouchLayer::onTouchCancelled(Touch* touch, Event*)
{
    // A cancelled touch commits nothing and sends nothing; the dragged value is simply left
    // unused.
    forget(touch);
    if (_touches.empty()) {
        _gesture = PowerGesture::None;
        AppState::getInstance()->touchCaptured = false;
    }
}
