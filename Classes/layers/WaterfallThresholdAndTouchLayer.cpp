/*
 * Draws the waterfall's two colour-limit handles on the graph's right edge and, while a limit is
 * dragged and for a moment after, boxes with the limit values, leader lines and a colour bar.
 * Arrow keys and two-finger pinches change the waterfall's duration. init creates and retains
 * every child node, and draw places them again each frame from AppState's settings and the
 * hardware display range. The touch callbacks keep the fingers in _touches, choose a mode from the
 * first and second finger, and write to spectrum_settings or waterfallSpan. Limit changes raise
 * densityChanged on the stores under the sweep mutex; duration changes ask the running scene to
 * reload data, and update hides a key press's popover once its time is up.
 */
#include "WaterfallThresholdAndTouchLayer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "AppConstants.h"
#include "AppState.h"
#include "ColorMapBuilders.h"
#include "Localization.h"
#include "RetryLock.h"
#include "ScalingPopoverLayer.h"
#include "SceneServices.h"
#include "ValueFormat.h"
#include "WallClock.h"
#include "WaterfallTimeScale.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Director.h"
#include "cocos2d/DrawNode.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventListenerKeyboard.h"
#include "cocos2d/EventListenerTouchOneByOne.h"
#include "cocos2d/Label.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/TextureCache.h"
#include "cocos2d/Touch.h"

using namespace cocos2d;

namespace {

// One texture whose quarters give the handle's three shapes: inside the graph, below it and above
// it.
const char* const kHandleImage = "WhiteBubbleTextureMap.png";
// One entry per colour index 0..255, the range WaterfallRing::colourIndex gives.
constexpr int kPaletteEntries = 256;
constexpr float kBoxFillGrey = 0.1f;
constexpr float kBoxFillAlpha = 0.55f;
constexpr float kBarAlpha = 0.65f;

// Palette channels are 0..255 and Color4F takes 0..1: a channel of 255 becomes 1.0, and 51 becomes
// 0.2.
Color4F withAlpha(const ColorMap::Entry& c, float alpha)
{
    return Color4F(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, alpha);
}

} // namespace

WaterfallThresholdAndTouchLayer* WaterfallThresholdAndTouchLayer::create()
{
    // init runs only when allocation succeeded, because the && stops at a null layer.
    auto* layer = new (std::nothrow) WaterfallThresholdAndTouchLayer();
    return autoreleaseOnInit(layer, layer && layer->init());
}

WaterfallThresholdAndTouchLayer::~WaterfallThresholdAndTouchLayer()
{
    // These are the five nodes init retains. The null checks cover an init that returned early,
    // for example without its font, which leaves the handles and the draw node unset.
    for (Node* node : {static_cast<Node*>(_lowerHandle), static_cast<Node*>(_upperHandle),
                       static_cast<Node*>(_lowerLabel), static_cast<Node*>(_upperLabel),
                       static_cast<Node*>(_drawNode)})
        if (node)
            node->release();
}

bool WaterfallThresholdAndTouchLayer::init()
{
    if (!Layer::init())
        return false;
    // The popover timeout in update reads the time only through _clock.
    _clock = nowMilliseconds;
    auto* touches = EventListenerTouchOneByOne::create();
    // Other listeners still receive each touch, so the pane under this layer keeps getting its own
    // touches.
    touches->setSwallowTouches(false);
    // Two fingers pinch the duration.
    touches->setMultiTouch(true);
    touches->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    touches->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    touches->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    touches->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](EventKeyboard::KeyCode code, Event* event) { onKeyPressed(code, event); };
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);

    // The font size follows the size class: 0 gives 14, 1 gives 12, and any other value gives 16.
    switch (AppState::getInstance()->sizeClass.load()) {
    case 0:
        _fontSize = 14.0f;
        break;
    case 1:
        _fontSize = 12.0f;
        break;
    default:
        _fontSize = 16.0f;
        break;
    }
    // At 0 the labels stay hidden until the first drag.
    _fadeAlpha = 0.0f;
    _drawNode = DrawNode::create(2);
    _drawNode->retain();
    addChild(_drawNode);
    // Boxes as wide as the widest value they may show, and a quarter more.
    Label* sample = Label::createWithTTF("-00000.00dBm", AppConstants::kRegularFontPath, _fontSize);
    // Without the sample label the box size keeps its previous value. With a sample 80 points wide
    // the box is 100 wide.
    if (sample)
        _labelBoxSize = Size(sample->getContentSize().width * 1.25f, sample->getContentSize().height);
    for (Label** label : {&_lowerLabel, &_upperLabel}) {
        *label = Label::createWithTTF("-00.00 dBm", AppConstants::kRegularFontPath, _fontSize);
        // Without its font the layer is not made: the scene goes without it.
        if (!*label)
            return false;
        (*label)->retain();
        (*label)->setTextColor(Color4B::WHITE);
        addChild(*label);
    }
    // This must come before the sprites, because insideQuarter derives its rect from this size.
    if (Texture2D* image = Director::getInstance()->getTextureCache()->addImage(kHandleImage))
        _handleImageSize = image->getContentSize();
    for (Sprite** handle : {&_lowerHandle, &_upperHandle}) {
        *handle = Sprite::create(kHandleImage, insideQuarter());
        // A plain sprite stands in when the image is missing, so both handles are set once init
        // succeeds.
        if (!*handle)
            *handle = Sprite::create();
        (*handle)->retain();
        addChild(*handle);
    }
    // draw places both handles again on every frame.
    _upperHandle->setPosition(100, 100);
    // A zero rect makes graphRect use the layer's whole content.
    _graphRect = Rect::ZERO;
    // 0 means no key-press popover is waiting to be hidden.
    _popoverShownAt = 0;
    return true;
}

Rect WaterfallThresholdAndTouchLayer::insideQuarter() const
{
    // Each quarter is half the image in each direction: with a 64×64 image this gives Rect(32, 32,
    // 32, 32).
    const float w = _handleImageSize.width / 2, h = _handleImageSize.height / 2;
    return Rect(w, h, w, h); // bottom right
}

Rect WaterfallThresholdAndTouchLayer::belowQuarter() const
{
    const float w = _handleImageSize.width / 2, h = _handleImageSize.height / 2;
    // placeHandle uses this shape for a limit below the graph, pinned at the graph's bottom edge.
    return Rect(w, 0, w, h); // top right
}

Rect WaterfallThresholdAndTouchLayer::aboveQuarter() const
{
    const float w = _handleImageSize.width / 2, h = _handleImageSize.height / 2;
    return Rect(0, 0, w, h); // top left
}

void WaterfallThresholdAndTouchLayer::onEnter()
{
    Layer::onEnter();
    // scheduleUpdate makes update run every frame, for the popover timeout and the frame time that
    // draw's fade uses.
    scheduleUpdate();
}

void WaterfallThresholdAndTouchLayer::onExit()
{
    Layer::onExit();
    // Fingers held down while the layer left are dropped, so a later touch starts again with one
    // finger.
    _touches.clear();
    unscheduleUpdate();
}

void WaterfallThresholdAndTouchLayer::update(float dt)
{
    Layer::update(dt);
    // draw subtracts this many seconds from the fade on each frame it runs.
    _frameTime = dt;
    // A key press's popover goes by itself a moment later (checked every
    // frame, drawn or not).
    if (_popoverShownAt != 0 && _clock() >= _popoverShownAt + kPopoverTimeMs) {
        // The time is cleared before hiding, so the popover is hidden once per key press.
        _popoverShownAt = 0;
        if (SceneServices* scene = SceneServices::running())
            if (ScalingPopoverLayer* popover = scene->scalingPopover())
                popover->hide();
    }
}

Rect WaterfallThresholdAndTouchLayer::graphRect() const
{
    if (_graphRect.equals(Rect::ZERO))
        return Rect(Vec2::ZERO, getContentSize());
    return _graphRect;
}

Rect WaterfallThresholdAndTouchLayer::scissorRect() const
{
    const Rect g = graphRect();
    // The graph rect, shifted by the layer's position into the parent's coordinates.
    return Rect(g.origin.x + getPositionX(), g.origin.y + getPositionY(), g.size.width, g.size.height);
}

void WaterfallThresholdAndTouchLayer::levelRange(float& bottom, float& top) const
{
    AppState& app = *AppState::getInstance();
    int band = -1;
    // Only the first band that forEachBand reports sets the range.
    forEachBand([&band](int k) {
        if (band < 0)
            band = k;
    });
    if (band < 0) {
        // With no band the range is 0..1, which keeps pointsPerDb finite.
        bottom = 0.0f;
        top = 1.0f;
        return;
    }
    // The hardware description is replaced under the sweep mutex.
    RetryLock lock(app.sweepMutex);
    // The same offset moves both ends, so the range keeps its height in dB.
    const float offset = app.amplitudeOffset();
    bottom = app.hardwareInfo.displayRange[band].bottom + offset;
    top = app.hardwareInfo.displayRange[band].top + offset;
}

float WaterfallThresholdAndTouchLayer::pointsPerDb(float bottom, float top) const
{
    // For example, a graph 300 points high with a range of −120..−20 dBm gives 3 points per dB.
    // Equal ends divide by zero, and that case returns 0.
    const float perDb = graphRect().size.height / (top - bottom);
    return std::isfinite(perDb) ? perDb : 0.0f; // an empty range: nothing moves
}

void WaterfallThresholdAndTouchLayer::placeHandle(Sprite* handle, float y) const
{
    const Rect g = graphRect();
    // The handle's right edge lies on the graph's right edge. Outside the graph it is pinned to
    // the nearer edge and takes the matching quarter.
    handle->setPositionX(g.getMaxX());
    if (y < g.getMinY()) {
        handle->setTextureRect(belowQuarter());
        handle->setAnchorPoint(Vec2(1.0f, 0.0f));
        handle->setPositionY(g.getMinY());
    } else if (y > g.getMaxY()) {
        handle->setTextureRect(aboveQuarter());
        handle->setAnchorPoint(Vec2(1.0f, 1.0f));
        handle->setPositionY(g.getMaxY());
    } else {
        handle->setTextureRect(insideQuarter());
        handle->setAnchorPoint(Vec2(1.0f, 0.5f));
        handle->setPositionY(y);
    }
}

std::string WaterfallThresholdAndTouchLayer::levelText(float level) const
{
    if (AppState::getInstance()->common_settings.unitsWatts)
        return formatValueAutoPrecision(dbmToMilliwatt(level) * 0.001f, false) + "W";
    return formatFloat(level, 2) + "dBm";
}

void WaterfallThresholdAndTouchLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Layer::draw(renderer, transform, flags);
    AppState& app = *AppState::getInstance();

    ColorMap palette;
    // The palette is rebuilt every frame from the chosen colour map, so a change of map shows at
    // once. The handles take its first and last colours.
    makeWaterfallColorMap(palette, app.spectrum_settings.waterfallColorMap, kPaletteEntries);
    const ColorMap::Entry lowerEntry = palette.at(0);
    const ColorMap::Entry upperEntry = palette.at(kPaletteEntries - 1);
    _lowerHandle->setColor(Color3B(lowerEntry.r, lowerEntry.g, lowerEntry.b));
    _upperHandle->setColor(Color3B(upperEntry.r, upperEntry.g, upperEntry.b));

    float bottom = 0.0f, top = 1.0f;
    levelRange(bottom, top);
    const float perDb = pointsPerDb(bottom, top);
    const Rect g = graphRect();
    const float upper = app.spectrum_settings.waterfallTop;
    // The lower limit is capped at the upper, so the drawn lower line never sits above the upper
    // one.
    const float lower = std::min(upper, app.spectrum_settings.waterfallBottom);
    // Example: with bottom −120 and 3 points per dB, a level of −60 sits 180 points above the
    // graph's bottom.
    auto yOf = [&](float level) { return g.getMinY() + (level - bottom) * perDb; };
    const float yL = yOf(lower);
    const float yU = yOf(upper);
    placeHandle(_lowerHandle, yL);
    placeHandle(_upperHandle, yU);

    _drawNode->clear();
    // A drag holds the fade at 1. After release it falls by each frame's seconds, about a second
    // in all.
    if (_touchMode == LowerDrag || _touchMode == UpperDrag) {
        _fadeAlpha = 1.0f;
    } else if (_fadeAlpha > 0.0f) {
        _fadeAlpha -= _frameTime;
    }
    if (_fadeAlpha <= 0.0f) {
        // A second after a drag only the handles remain.
        _fadeAlpha = 0.0f;
        _lowerLabel->setOpacity(0);
        _upperLabel->setOpacity(0);
        return;
    }
    // The fade runs while the scene is drawn, where changes ask for no
    // frame: it asks for the next one itself until it is done.
    Director::getInstance()->setNeedsRedraw();
    // The fade as a byte: 0.5 gives 127.
    const auto textAlpha = static_cast<uint8_t>(_fadeAlpha * 255.0f);
    _lowerLabel->setString(levelText(lower));
    _upperLabel->setString(levelText(upper));
    for (Label* label : {_lowerLabel, _upperLabel}) {
        // Opacity was set to 0 when the last fade ended, so it is restored here, and the text
        // colour's alpha carries the fade.
        label->setOpacity(255);
        label->setTextColor(Color4B(255, 255, 255, textAlpha));
    }
    drawBoxes(yL, yU, withAlpha(lowerEntry, _fadeAlpha), withAlpha(upperEntry, _fadeAlpha));

    // The colour bar along the right edge: the map between the limits, the
    // limits' own colours beyond them.
    const float barAlpha = _fadeAlpha * kBarAlpha;
    // The bar is half as wide as the handle image and lies against the graph's right edge.
    const float x0 = g.getMaxX() - _handleImageSize.width / 2;
    const float x1 = g.getMaxX();
    const Color4F barLower = withAlpha(lowerEntry, barAlpha);
    const Color4F barUpper = withAlpha(upperEntry, barAlpha);
    // A lower limit at or above the top fills the whole bar with the lower colour. An upper limit
    // at or below y 0 fills it with the upper colour.
    if (yL >= g.getMaxY()) {
        _drawNode->drawSolidRect(Vec2(x0, 0), Vec2(x1, g.getMaxY()), barLower);
    } else if (yU <= 0.0f) {
        _drawNode->drawSolidRect(Vec2(x0, 0), Vec2(x1, g.getMaxY()), barUpper);
    } else {
        if (yU < g.getMaxY())
            _drawNode->drawSolidRect(Vec2(x0, yU), Vec2(x1, g.getMaxY()), barUpper);
        if (yU != yL) {
            // The 256 strips start at yL, each d high, with entry i at yL + i·d. Equal lines leave
            // no room for strips.
            const float d = (yU - yL) / (kPaletteEntries - 1);
            for (int i = 0; i < kPaletteEntries; ++i)
                _drawNode->drawSolidRect(Vec2(x0, yL + i * d), Vec2(x1, yL + (i + 1) * d),
                                         withAlpha(palette.at(i), barAlpha));
        }
        // Below the lower line the bar takes the lower limit's colour.
        if (yL > 0.0f)
            _drawNode->drawSolidRect(Vec2(x0, 0), Vec2(x1, yL), barLower);
    }
}

void WaterfallThresholdAndTouchLayer::drawBoxes(float yLower, float yUpper, const Color4F& lowerColour,
                                                const Color4F& upperColour)
{
    const Rect g = graphRect();
    const float bw = _labelBoxSize.width;
    const float bh = _labelBoxSize.height;
    // The boxes sit left of the handles, one handle height plus a box width from the right edge.
    // The ticks are 1% of the graph's width.
    const float left = g.getMaxX() - (_handleImageSize.height + bw);
    const float tick = g.size.width / 100;
    const Color4F fill(kBoxFillGrey, kBoxFillGrey, kBoxFillGrey, _fadeAlpha * kBoxFillAlpha);
    struct Box {
        float level; // y of its line, limited to the graph
        float bottom;
        Color4F colour;
        Label* label;
    };
    // Each line is clamped into the graph, so the boxes and leaders of an off-graph limit stay at
    // the edge.
    const float lowerLine = std::clamp(yLower, g.getMinY(), g.getMaxY());
    const float upperLine = std::clamp(yUpper, g.getMinY(), g.getMaxY());
    // The lower box hangs below its line, the upper one stands on its line,
    // both kept inside the graph.
    float lowerBottom = lowerLine - bh;
    if (lowerLine < bh)
        lowerBottom = g.getMinY();
    else if (lowerLine > g.getMaxY() - bh)
        lowerBottom = g.getMaxY() - 2 * bh;
    // Example with bh 20: a line at 10 gives 20, a line at 150 gives 150, and a line at 295 gives
    // 280.
    const float upperBottom = upperLine < bh ? bh : std::min(g.getMaxY() - bh, upperLine);
    for (const Box& box : {Box{lowerLine, lowerBottom, lowerColour, _lowerLabel},
                           Box{upperLine, upperBottom, upperColour, _upperLabel}}) {
        const float b = box.bottom;
        const float yc = box.level;
        _drawNode->drawSolidRect(Vec2(left, b), Vec2(left + bw, b + bh), fill);
        // A leader runs from x 0 to the box at its line's height. Each box edge gets a bracket of
        // two ticks, and a second leader runs from the box to the graph's right edge.
        const Vec2 segments[8][2] = {
            {{0, yc}, {left, yc}},
            {{left, b}, {left + tick, b}},
            {{left, b}, {left, b + bh}},
            {{left, b + bh}, {left + tick, b + bh}},
            {{left + bw - tick, b}, {left + bw, b}},
            {{left + bw, b}, {left + bw, b + bh}},
            {{left + bw - tick, b + bh}, {left + bw, b + bh}},
            {{left + bw, yc}, {g.getMaxX(), yc}},
        };
        for (const auto& segment : segments)
            _drawNode->drawLine(segment[0], segment[1], box.colour);
        box.label->setPosition(left + bw / 2, b + bh / 2);
    }
}

bool WaterfallThresholdAndTouchLayer::isTracked(Touch* touch) const
{
    return _touches.contains(touch);
}

void WaterfallThresholdAndTouchLayer::forget(Touch* touch)
{
    _touches.eraseObject(touch);
}

bool WaterfallThresholdAndTouchLayer::onTouchBegan(Touch* touch, Event*)
{
    // No touch is taken while the layer runs an action.
    if (getNumberOfRunningActions() > 0)
        return false;
    const Vec2 p = convertToNodeSpace(touch->getLocation());
    if (!Rect(Vec2::ZERO, getContentSize()).containsPoint(p))
        return false;
    AppState& app = *AppState::getInstance();
    // Touches away from the handles are tracked as well (true is returned), so their moves and
    // ends still arrive and a second finger can start a pinch.
    _touches.pushBack(touch);
    if (_touches.size() == 1) {
        // The upper handle is tested first, so where the handles overlap the upper one is dragged.
        if (_upperHandle->getBoundingBox().containsPoint(p)) {
            _touchMode = UpperDrag;
        } else if (_lowerHandle->getBoundingBox().containsPoint(p)) {
            _touchMode = LowerDrag;
        } else {
            _touchMode = None;
            app.touchCaptured = false;
            return true;
        }
    } else if (_touches.size() == 2) {
        _touchMode = Pinch;
        _pinchAccumX = 0.0f;
        _pinchAccumY = 0.0f;
    } else {
        return true;
    }
    // Only a handle drag or a pinch sets touchCaptured.
    app.touchCaptured = true;
    return true;
}

void WaterfallThresholdAndTouchLayer::onTouchMoved(Touch* touch, Event*)
{
    if (!isTracked(touch))
        return;
    AppState& app = *AppState::getInstance();
    if (_touches.size() == 1) {
        if (_touchMode != UpperDrag && _touchMode != LowerDrag)
            return;
        const float dy =
            convertToNodeSpace(touch->getLocation()).y - convertToNodeSpace(touch->getPreviousLocation()).y;
        float bottom = 0.0f, top = 1.0f;
        levelRange(bottom, top);
        const float perDb = pointsPerDb(bottom, top);
        // An empty range gives 0 points per dB, and no limit moves.
        if (perDb == 0.0f)
            return;
        SpectrumSettings& settings = app.spectrum_settings;
        if (_touchMode == UpperDrag) {
            settings.waterfallTop += dy / perDb;
            // Pushing one limit past the other carries the other along, so bottom ≤ top holds.
            if (settings.waterfallBottom > settings.waterfallTop)
                settings.waterfallBottom = settings.waterfallTop;
        } else {
            settings.waterfallBottom += dy / perDb;
            if (settings.waterfallTop < settings.waterfallBottom)
                settings.waterfallTop = settings.waterfallBottom;
        }
        raiseRepaintFlags();
        return;
    }
    // With three or more fingers, moves do nothing.
    if (_touches.size() != 2)
        return;
    // A pinch. The listener hears each moved finger on its own, so each
    // finger's travel counts once.
    Touch* a = _touches.at(0);
    Touch* b = _touches.at(1);
    const float now = a->getLocation().distanceSquared(b->getLocation());
    const float before = a->getPreviousLocation().distanceSquared(b->getPreviousLocation());
    // Comparing squared distances tells whether the fingers spread apart, without a square root.
    const bool spread = now > before;
    _pinchAccumX += std::fabs(touch->getDelta().x);
    _pinchAccumY += std::fabs(touch->getDelta().y);
    // Only vertical travel steps the duration: one step per kPinchStep points summed over both
    // fingers.
    if (_pinchAccumY >= kPinchStep) {
        _pinchAccumY = 0.0f;
        // Spreading the fingers shortens the duration, and pinching them together lengthens it.
        stepDuration(spread);
    }
}

void WaterfallThresholdAndTouchLayer::onTouchEnded(Touch* touch, Event* event)
{
    onTouchCancelled(touch, event);
    // The popover goes once at most one finger remains, which is when a pinch ends.
    if (_touches.size() <= 1)
        if (SceneServices* scene = SceneServices::running())
            if (ScalingPopoverLayer* popover = scene->scalingPopover())
                popover->hide();
}

void WaterfallThresholdAndTouchLayer::onTouchCancelled(Touch* touch, Event*)
{
    if (isTracked(touch))
        forget(touch);
    // The mode and touchCaptured reset only when the last finger lifts.
    if (_touches.empty()) {
        _touchMode = None;
        AppState::getInstance()->touchCaptured = false;
    }
}

void WaterfallThresholdAndTouchLayer::onKeyPressed(EventKeyboard::KeyCode code, Event*)
{
    if (code != EventKeyboard::KeyCode::KEY_UP_ARROW && code != EventKeyboard::KeyCode::KEY_DOWN_ARROW)
        return;
    // The up arrow shortens the duration and the down arrow lengthens it.
    stepDuration(code == EventKeyboard::KeyCode::KEY_UP_ARROW);
    // The popover goes by itself a moment later.
    if (SceneServices::running())
        _popoverShownAt = _clock();
}

void WaterfallThresholdAndTouchLayer::stepDuration(bool shorter)
{
    AppState& app = *AppState::getInstance();
    const int64_t ms = app.waterfallSpan.load();
    // Milliseconds become whole seconds, clamped to the unsigned range: 90500 ms gives 90 s.
    const auto seconds = static_cast<unsigned>(std::clamp<int64_t>(ms / 1000, 0, 0xFFFFFFFFLL));
    const unsigned next =
        shorter ? WaterfallTimeScale::shorterDuration(seconds) : WaterfallTimeScale::longerDuration(seconds);
    app.waterfallSpan = static_cast<int64_t>(next) * 1000;
    // Clearing the accumulator makes the next pinch step need a full kPinchStep of travel again.
    _pinchAccumY = 0.0f;
    if (SceneServices* scene = SceneServices::running()) {
        showDurationPopover(next);
        scene->setNeedsDataReload();
    }
}

void WaterfallThresholdAndTouchLayer::showDurationPopover(unsigned seconds)
{
    SceneServices* scene = SceneServices::running();
    ScalingPopoverLayer* popover = scene ? scene->scalingPopover() : nullptr;
    if (!popover)
        return;
    // 100 at one minute, 0 at three hours.
    const double p = (static_cast<double>(seconds) - 60.0) * 100.0 / (60.0 - 10800.0) + 100.0;
    popover->setHorizontalBoxes(false);
    popover->setVerticalBoxes(false);
    popover->setHorizontalCount(0);
    popover->setVerticalCount(100);
    popover->setVerticalIndex(static_cast<int>(std::lround(p)));
    popover->setHorizontalText("");
    popover->setVerticalText(Localization::getInstance()->getString("SCALING_DURATION_TITLE") + " " +
                             formatDuration(seconds));
    popover->show();
}

void WaterfallThresholdAndTouchLayer::raiseRepaintFlags()
{
    AppState& app = *AppState::getInstance();
    RetryLock lock(app.sweepMutex);
    // Every band's density is flagged, so each pane redraws with the new limits.
    for (int band = 0; band < 4; ++band)
        app.sweepStore(band).density.densityChanged = true;
}
