/*
 * Draws two pairs of cursor lines over a pane and lets touches drag them: a vertical pair and a
 * horizontal pair, which is the level pair or, in time mode, the time pair. Positions live in the
 * shared application state as fractions of the pane. On touch-down the layer picks the pair and
 * cursor near the touch, and movePair shifts them on each move. Each frame, update compares a
 * snapshot of everything drawn with the last drawn snapshot and asks the director for a frame;
 * draw rebuilds the DrawNode only when the snapshot changed.
 */
#include "CursorsLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "AppState.h"
#include "RetryLock.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Device.h"
#include "cocos2d/Director.h"
#include "cocos2d/DrawNode.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventListenerTouchOneByOne.h"
#include "cocos2d/GLView.h"
#include "cocos2d/Touch.h"

using namespace cocos2d;

const Color3B CursorsLayer::kSpectrumColour(255, 255, 130);
const Color3B CursorsLayer::kTimeColour(0, 255, 255);

namespace {

// The touch reach in inches, turned into design points by touchTolerance.
constexpr float kToleranceInches = 0.123f;
constexpr int kVerticalDashes = 40;
constexpr int kHorizontalDashes = 50;
// Each dash fills 66% of its slot: 40 vertical dashes over a 400-point pane give 10-point slots
// with 6.6-point dashes.
constexpr float kDashFraction = 0.66f;

// Cursor i (0 or 1) of a pair.
float& at(CursorSettings::Pair& pair, int i)
{
    return i == 0 ? pair.first : pair.second;
}

float at(const CursorSettings::Pair& pair, int i)
{
    return i == 0 ? pair.first : pair.second;
}

// The selected cursor: anything but 0 counts as 1.
int selectedCursor(const CursorSettings& cursors)
{
    return cursors.selected == 0 ? 0 : 1;
}

Color4F opaque(const Color3B& c)
{
    return Color4F(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
}

// Moves one pair by `delta` (a fraction of the pane). Alone, the selected
// cursor stops at the edges; tracking, both move and keep their distance,
// the one that reaches an edge stopping both.
void movePair(CursorSettings::Pair& pair, int s, float delta, bool tracking)
{
    // o is the other cursor of the pair.
    const int o = 1 - s;
    if (!tracking) {
        at(pair, s) = std::clamp(at(pair, s) + delta, 0.0f, 1.0f);
        return;
    }
    // The spacing is kept so that, when one cursor is stopped at an edge, the other is placed at
    // the same distance: s = 0.9, o = 0.7, delta 0.2 gives s = 1.1, clamped to 1, and o = 1 − 0.2
    // = 0.8.
    const float d = at(pair, s) - at(pair, o);
    at(pair, s) += delta;
    at(pair, o) += delta;
    if (at(pair, s) > 1.0f) {
        at(pair, s) = 1.0f;
        at(pair, o) = 1.0f - d;
    }
    if (at(pair, o) > 1.0f) {
        at(pair, o) = 1.0f;
        at(pair, s) = 1.0f + d;
    }
    if (at(pair, s) < 0.0f) {
        at(pair, s) = 0.0f;
        at(pair, o) = -d;
    }
    if (at(pair, o) < 0.0f) {
        at(pair, o) = 0.0f;
        at(pair, s) = d;
    }
}

} // namespace

CursorsLayer* CursorsLayer::create()
{
    auto* layer = new (std::nothrow) CursorsLayer();
    return autoreleaseOnInit(layer, layer && layer->init());
}

CursorsLayer::~CursorsLayer()
{
    // Releases the retain taken in init, on top of the reference the node holds as a child.
    unscheduleUpdate();
    if (_drawNode)
        _drawNode->release();
}

bool CursorsLayer::init()
{
    if (!Layer::init())
        return false;
    _drawNode = DrawNode::create(2);
    _drawNode->retain();
    _lineColour = Color3B(0, 255, 0);
    addChild(_drawNode);
    auto* listener = EventListenerTouchOneByOne::create();
    // When onTouchBegan claims a touch, the layers beneath do not get it.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    // A cancelled touch is handled as an ended one, so the drag flags are cleared.
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    // update runs every frame to check whether the lines need redrawing.
    scheduleUpdate();
    return true;
}

float CursorsLayer::touchTolerance()
{
    float ratio = 1.0f;
    if (const GLView* view = Director::getInstance()->getOpenGLView()) {
        const float frameWidth = view->getFrameSize().width;
        if (frameWidth > 0.0f)
            ratio = view->getDesignResolutionSize().width / frameWidth;
    }
    return static_cast<float>(Device::getDPI()) * kToleranceInches * ratio;
}

bool CursorsLayer::verticalActive(const CursorSettings& cursors) const
{
    // In time mode both pairs are active, whatever the settings say.
    return cursors.verticalPair || timeMode();
}

bool CursorsLayer::horizontalActive(const CursorSettings& cursors) const
{
    return cursors.horizontalPair || timeMode();
}

int CursorsLayer::horizontalPairIndex() const
{
    return timeMode() ? CursorSettings::Time : CursorSettings::Level;
}

Color3B CursorsLayer::mainColour() const
{
    if (_spectrumMode)
        return kSpectrumColour;
    const AppState& app = *AppState::getInstance();
    const uint8_t* c = nullptr;
    // Channel 0 takes the power channel's colour and 1 the reference channel's; any other value
    // falls back to _lineColour, green from init.
    if (app.power_setting.cursorChannel == 0)
        c = app.power_channel.color;
    else if (app.power_setting.cursorChannel == 1)
        c = app.reference_channel.color;
    return c ? Color3B(c[0], c[1], c[2]) : _lineColour;
}

bool CursorsLayer::hitTest(const Vec2& point) const
{
    const CursorSettings& cursors = AppState::getInstance()->cursors;
    const float t = touchTolerance();
    const Size size = getContentSize();
    // The pane grown by t on each side, so a touch just outside the edge still reaches a cursor
    // lying on it.
    if (!cursors.on || !Rect(-t, -t, size.width + 2 * t, size.height + 2 * t).containsPoint(point))
        return false;
    if (verticalActive(cursors)) {
        const CursorSettings::Pair& v = cursors.positions[CursorSettings::Vertical];
        for (int i = 0; i < 2; ++i)
            if (std::fabs(point.x - at(v, i) * size.width) <= t)
                return true;
    }
    if (horizontalActive(cursors)) {
        const CursorSettings::Pair& h = cursors.positions[horizontalPairIndex()];
        for (int i = 0; i < 2; ++i)
            if (std::fabs(point.y - at(h, i) * size.height) <= t)
                return true;
    }
    return false;
}

bool CursorsLayer::onTouchBegan(Touch* touch, Event*)
{
    AppState& app = *AppState::getInstance();
    // Touches are refused while the layer runs any action or while the shared touch-captured flag
    // is set.
    if (getNumberOfRunningActions() > 0 || app.touchCaptured.load())
        return false;
    CursorSettings& cursors = app.cursors;
    const Vec2 p = convertToNodeSpace(touch->getLocation());
    const float t = touchTolerance();
    const Size size = getContentSize();
    if (!cursors.on || !Rect(-t, -t, size.width + 2 * t, size.height + 2 * t).containsPoint(p))
        return false;

    const int s = selectedCursor(cursors);
    // The cursor of a pair nearest the touch, when either is within reach:
    // the selected one unless the other is strictly nearer.
    auto hit = [&](const CursorSettings::Pair& pair, float along, float length, int& which) {
        const float dS = std::fabs(along - at(pair, s) * length);
        const float dO = std::fabs(along - at(pair, 1 - s) * length);
        if (dS > t && dO > t)
            return false;
        // Ties go to the selected cursor: with s = 0, dS = 10, dO = 6 and t = 20, the other cursor
        // (1) is taken.
        which = dO < dS ? 1 - s : s;
        return true;
    };
    int vHit = s, hHit = s;
    bool vertical = verticalActive(cursors) &&
                    hit(cursors.positions[CursorSettings::Vertical], p.x, size.width, vHit);
    bool horizontal =
        horizontalActive(cursors) && hit(cursors.positions[horizontalPairIndex()], p.y, size.height, hHit);
    if (!vertical && !horizontal)
        return false;
    // If the hits differ, the winner's hit is already the selected cursor: vHit = 1, hHit = 0 and
    // s = 0 drop the vertical drag, so selection needs no change.
    if (vertical && horizontal) {
        // Near a cursor of each pair: both move when they are the same
        // cursor; otherwise the pair whose hit is the selected cursor wins.
        if (vHit == hHit)
            cursors.selected = static_cast<uint8_t>(vHit);
        else if (vHit == s)
            horizontal = false;
        else
            vertical = false;
    } else {
        // The touched cursor becomes the selected one, so onTouchMoved moves that cursor.
        cursors.selected = static_cast<uint8_t>(vertical ? vHit : hHit);
    }
    _draggingVertical = vertical;
    _draggingHorizontal = horizontal;
    return true;
}

void CursorsLayer::onTouchMoved(Touch* touch, Event*)
{
    AppState& app = *AppState::getInstance();
    if (app.touchCaptured.load())
        return;
    CursorSettings& cursors = app.cursors;
    const Size size = getContentSize();
    // The delta is in points since the last move; dividing by the pane size turns it into a
    // fraction, applied to the cursor selected at touch-down.
    const Vec2 d = touch->getDelta();
    const int s = selectedCursor(cursors);
    // A pane without width or height cannot be dragged across.
    if (verticalActive(cursors) && _draggingVertical && size.width > 0.0f)
        movePair(cursors.positions[CursorSettings::Vertical], s, d.x / size.width, cursors.tracking);
    if (horizontalActive(cursors) && _draggingHorizontal && size.height > 0.0f)
        movePair(cursors.positions[horizontalPairIndex()], s, d.y / size.height, cursors.tracking);
}

void CursorsLayer::onTouchEnded(Touch*, Event*)
{
    _draggingHorizontal = false;
    _draggingVertical = false;
}

std::vector<float> CursorsLayer::drawInputs() const
{
    AppState& app = *AppState::getInstance();
    const CursorSettings& c = app.cursors;
    const Size size = getContentSize();
    const Color3B colour = mainColour();
    // Everything the lines depend on, flattened into floats, so that one comparison detects any
    // change.
    std::vector<float> in = {static_cast<float>(c.on),
                             static_cast<float>(selectedCursor(c)),
                             static_cast<float>(verticalActive(c)),
                             static_cast<float>(horizontalActive(c)),
                             static_cast<float>(timeMode()),
                             static_cast<float>(_spectrumMode),
                             size.width,
                             size.height,
                             static_cast<float>(colour.r),
                             static_cast<float>(colour.g),
                             static_cast<float>(colour.b)};
    for (const CursorSettings::Pair& pair : c.positions)
        in.insert(in.end(), {pair.first, pair.second});
    // Colours are added only for kinds 1 to 5, so the length varies; differsFromDrawn compares
    // lengths first.
    for (uint8_t kind : app.spectrum_settings.traceKinds) {
        in.push_back(kind);
        if (kind >= 1 && kind <= 5)
            for (uint8_t channel : app.spectrum_settings.traceColors[kind - 1])
                in.push_back(channel);
    }
    // The trace layers write the heights under the sweep mutex, so they are read under it too.
    RetryLock lock(app.sweepMutex);
    for (const auto& kind : app.peakTable.cursorHeights)
        in.insert(in.end(), {kind[0], kind[1]});
    return in;
}

bool CursorsLayer::differsFromDrawn(const std::vector<float>& inputs) const
{
    // Bit for bit, so a NaN height that stays NaN is no change.
    return inputs.size() != _drawnInputs.size() ||
           std::memcmp(inputs.data(), _drawnInputs.data(), inputs.size() * sizeof(float)) != 0;
}

void CursorsLayer::update(float dt)
{
    // Asks for a frame only once until draw has run, since draw resets the flag.
    Layer::update(dt);
    // The lines are drawn from the application state: a frame is due when
    // anything they show changed. Asked once until drawn, so a layer that
    // is not on screen does not ask in every frame.
    if (!_redrawAsked && differsFromDrawn(drawInputs())) {
        _redrawAsked = true;
        Director::getInstance()->setNeedsRedraw();
    }
}

void CursorsLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Layer::draw(renderer, transform, flags);
    // Inputs are read again here; a frame requested for another reason does not rebuild unchanged
    // lines.
    std::vector<float> inputs = drawInputs();
    if (!differsFromDrawn(inputs))
        return;
    _redrawAsked = false;
    _drawnInputs = std::move(inputs);
    redraw();
}

void CursorsLayer::redraw()
{
    ++_redraws;
    AppState& app = *AppState::getInstance();
    const CursorSettings& cursors = app.cursors;
    // Cleared first; with cursors off, the node is left empty and hidden.
    _drawNode->clear();
    _drawNode->setVisible(cursors.on != 0);
    if (!cursors.on)
        return;
    const float W = getContentSize().width;
    const float H = getContentSize().height;
    const int s = selectedCursor(cursors);
    const Color4F main = opaque(mainColour());

    // The readout heights are written by the trace layers under the sweep
    // mutex.
    float heights[5][2];
    {
        RetryLock lock(app.sweepMutex);
        // Copied, so the lock is held only for the copy and not while drawing.
        std::memcpy(heights, app.peakTable.cursorHeights, sizeof heights);
    }
    // Each tick spans W/100 on either side of the line; a height that is not finite draws no tick.
    auto tick = [&](float x, float y, const Color4F& colour) {
        if (std::isfinite(y))
            _drawNode->drawLine(Vec2(x - W / 100, y), Vec2(x + W / 100, y), colour);
    };
    auto ticks = [&](float x, int cursor) {
        // Outside spectrum mode there is one tick, from row 0, in the main colour. In spectrum
        // time mode there are no ticks. Otherwise each trace kind 1 to 5 adds a tick in its own
        // colour.
        if (!_spectrumMode) {
            tick(x, heights[0][cursor], main);
            return;
        }
        if (timeMode())
            return;
        for (uint8_t kind : app.spectrum_settings.traceKinds)
            if (kind >= 1 && kind <= 5) {
                const uint8_t* c = app.spectrum_settings.traceColors[kind - 1];
                tick(x, heights[kind - 1][cursor], opaque(Color3B(c[0], c[1], c[2])));
            }
    };

    if (verticalActive(cursors)) {
        const CursorSettings::Pair& v = cursors.positions[CursorSettings::Vertical];
        // The selected cursor is drawn solid and the other one dashed.
        const float x1 = at(v, s) * W;
        const float x2 = at(v, 1 - s) * W;
        _drawNode->drawLine(Vec2(x1, 0), Vec2(x1, H), main);
        ticks(x1, s);
        for (int i = 0; i < kVerticalDashes; ++i)
            _drawNode->drawLine(Vec2(x2, i * H / kVerticalDashes), Vec2(x2, (i + kDashFraction) * H / kVerticalDashes),
                                main);
        ticks(x2, 1 - s);
    }
    if (horizontalActive(cursors)) {
        const CursorSettings::Pair& h = cursors.positions[horizontalPairIndex()];
        // The time pair is drawn in kTimeColour; the level pair uses the main colour.
        const Color4F colour = timeMode() ? opaque(kTimeColour) : main;
        const float y1 = at(h, s) * H;
        const float y2 = at(h, 1 - s) * H;
        _drawNode->drawLine(Vec2(0, y1), Vec2(W, y1), colour);
        for (int i = 0; i < kHorizontalDashes; ++i)
            _drawNode->drawLine(Vec2(i * W / kHorizontalDashes, y2),
                                Vec2((i + kDashFraction) * W / kHorizontalDashes, y2), colour);
    }
}
