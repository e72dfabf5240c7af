/*
 * Draws and drives the replay time bar: a track between a left margin and the play button, with
 * trim markers (from, to), a replay-position marker (at), the waterfall span's two markers, and
 * labels for the window and durations. Every frame update reads the recorded window and replay
 * times from AppState, maps them to x through ReplayTrack, places the markers, redraws the track
 * only when what it shows changed, and places and fades the labels. One touch at a time picks a
 * drag mode when it begins, moves markers through ReplayTrack::drag against the window frozen at
 * touch time, and on release commits times back to AppState and asks the running scene to reload.
 * Layout runs in update while _needsLayout is set, which init sets.
 */
#include "PlayMenuBar.h"

#include <ctime>
#include <limits>
#include <new>

#include "AppConstants.h"
#include "AppState.h"
#include "SceneServices.h"
#include "ValueFormat.h"

using namespace cocos2d;

namespace {

const Color4F kTrackColour(0.25f, 0.25f, 0.25f, 1.0f);
const Color4F kPlayingFillColour(112.0f / 255.0f, 100.0f / 255.0f, 25.0f / 255.0f, 1.0f);
const Color4F kPausedFillColour(0.125f, 0.71f, 1.0f, 1.0f);
const Color4F kClearColour(0.0f, 0.0f, 0.0f, 0.0f);
const Color4F kShadeColour(0.05f, 0.05f, 0.05f, 0.5f);
const Color3B kPausedMarkerColour(255, 255, 255);
const Color3B kPlayingMarkerColour(209, 188, 49);
const Color3B kPlayButtonTint(112, 100, 25);
constexpr float kDrawLineWidth = 2.0f;

// Size classes 0 and 1 get 8 and 9 points, every other class 12.
float labelFontSize(int layoutMode)
{
    switch (layoutMode) {
    case 0:
        return 8.0f;
    case 1:
        return 9.0f;
    default:
        return 12.0f;
    }
}

// Whole seconds from `earlier` to `later`, saturating instead of
// overflowing (the stamps may come from a capture file).
int64_t secondsBetween(int64_t later, int64_t earlier)
{
    // Integer division truncates toward zero: 2500 ms gives 2 seconds, -2500 ms gives -2.
    return ReplayTrack::difference(later, earlier) / 1000;
}

// The newest recorded time as local month/day/year hour:minute; empty when
// the time has no local form.
std::string localDateTime(int64_t milliseconds)
{
    const time_t seconds = static_cast<time_t>(milliseconds / 1000);
    struct tm local;
    // localtime_r fails for a time with no local form; tm counts months from 0 and years from
    // 1900, hence the corrections below.
    if (!localtime_r(&seconds, &local))
        return std::string();
    return formatString("%02d/%02d/%04d %02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                        local.tm_hour, local.tm_min);
}

void setText(ui::Text* text, const std::string& value)
{
    // Called every frame, so a label is set only when its text changes.
    if (text->getString() != value)
        text->setString(value);
}

void setOpacityIfChanged(Node* node, uint8_t opacity)
{
    if (node->getOpacity() != opacity)
        node->setOpacity(opacity);
}

} // namespace

bool PlayMenuBar::Drawn::operator==(const Drawn& other) const
{
    // Exact comparison of every field: any change, even by a fraction of a pixel, makes drawTrack
    // redraw.
    return xs == other.xs && from == other.from && to == other.to && width == other.width &&
           height == other.height && fill == other.fill && trimGuide == other.trimGuide && any == other.any;
}

PlayMenuBar::LabelVisibility PlayMenuBar::labelVisibility(const Rect& fromLabel, const Rect& toLabel,
                                                          const Rect& rangeLabel, const Rect& atMarker)
{
    LabelVisibility result;
    // The from label always shows; the to label hides when it overlaps the from label or the at
    // marker; the range label hides when it overlaps the from label, or the to label while that
    // one shows.
    result.to = !toLabel.intersectsRect(fromLabel) && !toLabel.intersectsRect(atMarker);
    result.range = !rangeLabel.intersectsRect(fromLabel) && !(result.to && rangeLabel.intersectsRect(toLabel));
    return result;
}

PlayMenuBar* PlayMenuBar::create()
{
    auto* bar = new (std::nothrow) PlayMenuBar();
    if (!bar)
        return nullptr;
    if (!bar->init()) {
        // Releasing the only reference deletes the bar; its destructor then lets go of the pieces
        // adopted so far, the rest still null.
        bar->release();
        return nullptr;
    }
    bar->autorelease();
    return bar;
}

PlayMenuBar::~PlayMenuBar()
{
    // The update scheduled in init must not run on a bar being destroyed.
    unscheduleUpdate();
    CC_SAFE_RELEASE_NULL(_background);
    CC_SAFE_RELEASE_NULL(_trackNode);
    CC_SAFE_RELEASE_NULL(_rangeNode);
    for (Sprite** marker : {&_fromMarker, &_toMarker, &_atMarker, &_spanStartMarker, &_spanEndMarker})
        CC_SAFE_RELEASE_NULL(*marker);
    CC_SAFE_RELEASE_NULL(_playButton);
    for (ui::Text** label : {&_windowStartLabel, &_windowEndLabel, &_fromLabel, &_toLabel, &_rangeLabel})
        CC_SAFE_RELEASE_NULL(*label);
}

bool PlayMenuBar::init()
{
    if (!Layer::init())
        return false;
    setCascadeOpacityEnabled(true);
    // Read once here: the font size and the at marker's scale keep the size class of init.
    const int layoutMode = AppState::getInstance()->sizeClass.load();
    const float fontSize = labelFontSize(layoutMode);

    // Each piece is kept as it is made, so that the destructor lets go of
    // exactly those made. One that cannot be made (its image or the font
    // unreadable) fails the bar, which the menu bar then goes without.
    auto adopt = [this](Node* node) {
        if (!node)
            return false;
        // Retained besides being a child, balanced by the destructor's releases.
        node->retain();
        node->setCascadeOpacityEnabled(true);
        addChild(node);
        return true;
    };
    _background = ui::Button::create("BlankIcon.png");
    if (!adopt(_background))
        return false;
    _background->setAnchorPoint(Vec2::ZERO);
    _background->setPosition(Vec2::ZERO);
    _background->setEnabled(false);
    // The background only draws; it takes no touches.
    _background->setTouchEnabled(false);
    _trackNode = DrawNode::create(kDrawLineWidth);
    if (!adopt(_trackNode))
        return false;
    _rangeNode = DrawNode::create(kDrawLineWidth);
    if (!adopt(_rangeNode))
        return false;
    _fromMarker = Sprite::create("TimeBarFrom.png");
    if (!adopt(_fromMarker))
        return false;
    _toMarker = Sprite::create("TimeBarFrom.png");
    if (!adopt(_toMarker))
        return false;
    _atMarker = Sprite::create("TimeBarAt.png");
    if (!adopt(_atMarker))
        return false;
    // Size class 1 draws the at marker at 0.9 of its image.
    if (layoutMode == 1)
        _atMarker->setScale(0.9f);
    _spanStartMarker = Sprite::create("TimeBarDisplay.png");
    if (!adopt(_spanStartMarker))
        return false;
    _spanEndMarker = Sprite::create("TimeBarDisplay.png");
    if (!adopt(_spanEndMarker))
        return false;
    _playButton = ui::Button::create("TimeBarPlay.png");
    if (!adopt(_playButton))
        return false;
    _playButton->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) { onPlayButton(type); });
    for (ui::Text** label : {&_windowStartLabel, &_windowEndLabel, &_fromLabel, &_toLabel, &_rangeLabel}) {
        *label = ui::Text::create("", AppConstants::kRegularFontPath, fontSize);
        if (!adopt(*label))
            return false;
    }

    _needsLayout = true;
    scheduleUpdate();
    auto* listener = EventListenerTouchOneByOne::create();
    // A touch the bar claims does not reach listeners below it.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch); };
    listener->onTouchMoved = [this](Touch* touch, Event*) { onTouchMoved(touch); };
    listener->onTouchEnded = [this](Touch* touch, Event*) { onTouchEnded(touch); };
    listener->onTouchCancelled = [this](Touch* touch, Event*) { onTouchCancelled(touch); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    // -1 means the bar holds no touch.
    _touchId = -1;
    _dragMode = ReplayTrack::None;
    _windowStartAtTouch = _windowEndAtTouch = -1;
    return true;
}

// --- layout -------------------------------------------------------------------------------

void PlayMenuBar::layout()
{
    const Size size = getContentSize();
    const float W = size.width;
    const float H = size.height;
    _background->ignoreContentAdaptWithSize(false);
    _background->setContentSize(size);

    const int layoutMode = AppState::getInstance()->sizeClass.load();
    // Large means any size class other than 0 and 1.
    const bool large = layoutMode != 0 && layoutMode != 1;
    const float rightMargin = large ? 15.0f : 10.0f;
    _labelGap = Vec2(large ? 20.0f : 15.0f, 5.0f);
    _leftMargin = kLeftMargin;
    _barHeight = kBarHeight;

    _playButton->setAnchorPoint(Vec2(1.0f, 0.5f));
    _playButton->setPosition(Vec2(W - rightMargin, H / 2.0f));
    // Example: width 400, a 30-point button, large class: reserve 30+20+15 = 65, leaving 335 less
    // the left margin for the track.
    _rightReserve = _playButton->getBoundingBox().size.width + _labelGap.x + rightMargin;
    _trackLength = W - _rightReserve - _leftMargin;

    // The bar is centred vertically in the bar's height.
    const float top = (H + _barHeight) / 2.0f;
    const float bottom = (H - _barHeight) / 2.0f;
    for (Sprite* marker : {_fromMarker, _toMarker}) {
        marker->setAnchorPoint(Vec2(0.5f, 0.5f));
        marker->setPositionY(H / 2.0f);
    }
    // The at marker stands on the bar's top; the span markers hang from its bottom.
    _atMarker->setAnchorPoint(Vec2(0.5f, 0.0f));
    _atMarker->setPositionY(top);
    for (Sprite* marker : {_spanStartMarker, _spanEndMarker}) {
        marker->setAnchorPoint(Vec2(0.5f, 1.0f));
        // Undoes the rotation placeSpanStartMarker may have given it.
        marker->setRotation(0.0f);
        marker->setPositionY(bottom);
    }

    if (large) {
        _windowStartLabel->setAnchorPoint(Vec2(0.0f, 1.0f));
        // Only the markers' y is set yet, which is all getMinY needs: the labels sit just under
        // the span markers.
        _windowStartLabel->setPosition(Vec2(_leftMargin, _spanStartMarker->getBoundingBox().getMinY()));
        _windowEndLabel->setAnchorPoint(Vec2(1.0f, 1.0f));
        _windowEndLabel->setPosition(Vec2(W - _rightReserve, _spanEndMarker->getBoundingBox().getMinY()));
    } else {
        _windowStartLabel->setAnchorPoint(Vec2::ZERO);
        _windowStartLabel->setPosition(Vec2(_leftMargin, 0.0f));
        _windowEndLabel->setAnchorPoint(Vec2(1.0f, 0.0f));
        _windowEndLabel->setPosition(Vec2(W - _rightReserve, 0.0f));
    }
    for (ui::Text* label : {_fromLabel, _toLabel}) {
        label->setAnchorPoint(Vec2(0.5f, 0.0f));
        // From and to labels sit a gap above the bar; the range label sits on its top.
        label->setPositionY(top + _labelGap.y);
    }
    _rangeLabel->setAnchorPoint(Vec2(0.5f, 0.0f));
    _rangeLabel->setPositionY(top);

    updatePlayButton();
    _needsLayout = false;
}

void PlayMenuBar::updatePlayButton()
{
    // Keyed on the replay clock's pause value: non-zero shows the play image
    // tinted, zero the pause image in white.
    const bool playing = AppState::getInstance()->replayPaused.load() != 0;
    const char* image = playing ? "TimeBarPlay.png" : "TimeBarPause.png";
    // The texture is reloaded only when the image changes, as this runs every frame.
    if (_playButton->getNormalFile().file != image)
        _playButton->loadTextureNormal(image);
    const Color3B tint = playing ? kPlayButtonTint : Color3B::WHITE;
    if (_playButton->getColor() != tint)
        _playButton->setColor(tint);
}

void PlayMenuBar::onPlayButton(ui::Widget::TouchEventType type)
{
    if (type != ui::Widget::TouchEventType::ENDED)
        return;
    std::atomic<int32_t>& value = AppState::getInstance()->replayPaused;
    // Any non-zero value turns into 0, and 0 into 1.
    value = value.load() == 0 ? 1 : 0;
    updatePlayButton();
}

// --- every frame ----------------------------------------------------------------------------

ReplayTrack PlayMenuBar::track(int64_t start, int64_t end) const
{
    return ReplayTrack(_leftMargin, _trackLength, start, end);
}

ReplayTrack::Markers PlayMenuBar::markers() const
{
    return _markers;
}

void PlayMenuBar::setMarkers(const ReplayTrack::Markers& markers)
{
    _markers = markers;
    // _markers keeps the unrounded x that drags build on; the sprites sit on the nearest pixel.
    _fromMarker->setPositionX(onPixel(markers.from));
    _atMarker->setPositionX(onPixel(markers.at));
    _toMarker->setPositionX(onPixel(markers.to));
}

float PlayMenuBar::onPixel(float x) const
{
    return utils::nearestPixel(this, Vec2(x, 0.0f)).x;
}

void PlayMenuBar::setMarkersVisible(bool visible, bool trimGuide)
{
    auto show = [](Node* node, bool shown) {
        if (node->isVisible() != shown)
            node->setVisible(shown);
    };
    // The at and span markers need only the track; trim markers and labels need the trim guide as
    // well.
    for (Node* node : {_atMarker, _spanStartMarker, _spanEndMarker})
        show(node, visible);
    // Without the trim guide the trim markers and labels are transparent;
    // hidden as well, their texts (which count seconds) cost no frames.
    for (Node* node : std::initializer_list<Node*>{_fromMarker, _toMarker, _fromLabel, _toLabel, _rangeLabel})
        show(node, visible && trimGuide);
}

void PlayMenuBar::update(float delta)
{
    Layer::update(delta);
    if (_needsLayout)
        layout();

    AppState* state = AppState::getInstance();
    const bool replay = state->replayMode.load();
    // While dragging, the window frozen at touch time is used, so the axis does not move under the
    // finger as recording goes on.
    const bool dragging = _dragMode != ReplayTrack::None;
    const int64_t start = dragging ? _windowStartAtTouch : state->recordedStart.load();
    const int64_t end = dragging ? _windowEndAtTouch : state->recordedEnd.load();
    const ReplayTrack axis = track(start, end);

    const bool trimGuide = state->replayTrimGuide.load();
    updateLabels(axis, replay);
    if (!axis.usable()) {
        // Too narrow for a track: nothing to show or to drag.
        setMarkersVisible(false, trimGuide);
        // Cleared only once: resetting _drawn makes the next usable frame redraw.
        if (_drawn.any) {
            _trackNode->clear();
            _rangeNode->clear();
            _drawn = Drawn();
        }
        return;
    }
    setMarkersVisible(true, trimGuide);
    // While dragging, the markers keep their dragged places instead of the stored times.
    if (!dragging)
        placeMarkers(axis);
    // Uses _spanStartX, which only placeMarkers updates.
    placeSpanStartMarker();

    // The play button follows the clock, whoever changed it (a view switch
    // starts it again).
    updatePlayButton();
    const int32_t pauseValue = state->replayPaused.load();
    // Markers and fill take the playing colours only for pause values 1 to 3.
    const bool playing = pauseValue >= 1 && pauseValue <= 3;
    const Color3B markerColour = playing ? kPlayingMarkerColour : kPausedMarkerColour;
    for (Sprite* marker : {_fromMarker, _toMarker, _atMarker, _spanStartMarker, _spanEndMarker})
        if (marker->getColor() != markerColour)
            marker->setColor(markerColour);

    // The window start's x, clamped onto the track and rounded to a pixel; the fill runs from
    // there to the track's end.
    const float xs = onPixel(axis.clamp(static_cast<float>(axis.x(start))));
    drawTrack(xs, _fromMarker->getPositionX(), _toMarker->getPositionX(),
              playing ? kPlayingFillColour : kPausedFillColour, trimGuide);
    placeMarkerLabels(trimGuide);
}

void PlayMenuBar::updateLabels(const ReplayTrack& axis, bool replay)
{
    AppState* state = AppState::getInstance();
    const int64_t end = axis.windowEnd();
    const double windowStart = axis.windowStart();
    // Recording: the start label is "--:--" for a window start of 0 or less, otherwise the
    // window's span; replay: blank, with the end label showing the newest recorded time.
    if (replay)
        setText(_windowStartLabel, "");
    else if (windowStart <= 0.0)
        setText(_windowStartLabel, "--:--");
    else
        setText(_windowStartLabel, formatDuration(axis.windowSpan() / 1000));
    setText(_windowEndLabel, replay ? localDateTime(end) : "0s");

    if (_dragMode == ReplayTrack::None) {
        const int64_t from = state->replayFrom.load();
        const int64_t to = state->replayTo.load();
        // Durations back from the window end: an end of 100000 ms and a from of 40000 ms give 60
        // seconds.
        setText(_fromLabel, formatDuration(secondsBetween(end, from)));
        setText(_toLabel, formatDuration(secondsBetween(end, to)));
        setText(_rangeLabel, formatDuration(secondsBetween(to, from)));
    } else {
        // The times the markers would commit.
        const float fromX = _markers.from;
        const float toX = _markers.to;
        setText(_fromLabel, formatDuration(secondsBetween(end, axis.t(fromX))));
        setText(_toLabel, formatDuration(secondsBetween(end, axis.t(toX))));
        setText(_rangeLabel, formatDuration(axis.duration(toX - fromX) / 1000));
    }
}

void PlayMenuBar::placeMarkers(const ReplayTrack& axis)
{
    AppState* state = AppState::getInstance();
    const int64_t at = state->replayPosition.load();
    // The waterfall span reaches back from the replay position.
    const int64_t spanStart = ReplayTrack::difference(at, state->waterfallSpan.load());
    ReplayTrack::Markers placed;
    placed.from = static_cast<float>(axis.x(state->replayFrom.load()));
    placed.at = static_cast<float>(axis.x(at));
    placed.to = static_cast<float>(axis.x(state->replayTo.load()));
    setMarkers(placed);
    _spanStartX = static_cast<float>(axis.x(spanStart));
    // The span's end marker sits on the at marker.
    _spanEndMarker->setPositionX(onPixel(placed.at));
}

void PlayMenuBar::placeSpanStartMarker()
{
    // The waterfall's span may begin before the window: its marker then
    // lies on its side at the track's left end.
    if (_spanStartX < _leftMargin) {
        _spanStartMarker->setPositionX(_leftMargin);
        _spanStartMarker->setAnchorPoint(Vec2(1.0f, 1.0f));
        _spanStartMarker->setRotation(-90.0f);
    } else {
        _spanStartMarker->setPositionX(onPixel(_spanStartX));
        _spanStartMarker->setRotation(0.0f);
        _spanStartMarker->setAnchorPoint(Vec2(0.5f, 1.0f));
    }
}

void PlayMenuBar::drawTrack(float xs, float fromX, float toX, const Color4F& fill, bool trimGuide)
{
    const Size size = getContentSize();
    Drawn wanted;
    wanted.xs = xs;
    // Without the guide the marker positions are zeroed, so their moves alone cause no redraw.
    wanted.from = trimGuide ? fromX : 0.0f;
    wanted.to = trimGuide ? toX : 0.0f;
    wanted.width = size.width;
    wanted.height = size.height;
    wanted.fill = fill;
    wanted.trimGuide = trimGuide;
    wanted.any = true;
    if (wanted == _drawn)
        return;
    _drawn = wanted;

    const float bottom = (size.height - _barHeight) / 2.0f;
    const float top = (size.height + _barHeight) / 2.0f;
    const float right = size.width - _rightReserve;
    _trackNode->clear();
    // The whole track in grey, from the left margin to the reserve for the button.
    _trackNode->drawSolidRect(Vec2(_leftMargin, bottom), Vec2(right, top), kTrackColour);
    _rangeNode->clear();
    _rangeNode->drawSolidRect(Vec2(xs, bottom), Vec2(_leftMargin + _trackLength, top), fill);
    if (trimGuide) {
        // Outside the trim range the track is dimmed.
        _rangeNode->drawSolidRect(Vec2(_leftMargin, bottom), Vec2(fromX, top), kShadeColour);
        _rangeNode->drawSolidRect(Vec2(fromX, bottom), Vec2(toX, top), kClearColour);
        _rangeNode->drawSolidRect(Vec2(toX, bottom), Vec2(right, top), kShadeColour);
    }
}

void PlayMenuBar::placeMarkerLabels(bool trimGuide)
{
    const float fromX = _fromMarker->getPositionX();
    const float toX = _toMarker->getPositionX();
    const float right = _leftMargin + _trackLength;
    // The range label is centred between the markers.
    _rangeLabel->setPositionX((fromX + toX) / 2.0f);
    // Each label stays over the track.
    const float fromHalf = _fromLabel->getContentSize().width / 2.0f;
    float x = fromX;
    // Clamped into the track: a from marker 5 points past the left margin with a 40-wide label
    // puts the label at margin + 20.
    if (x - fromHalf < _leftMargin)
        x = _leftMargin + fromHalf;
    else if (x + fromHalf > right)
        x = right - fromHalf;
    _fromLabel->setPositionX(x);
    const float toHalf = _toLabel->getContentSize().width / 2.0f;
    x = toX;
    if (x + toHalf > right)
        x = right - toHalf;
    else if (x - toHalf < _leftMargin)
        x = _leftMargin + toHalf;
    _toLabel->setPositionX(x);

    // Faded too when the guide is off; setMarkersVisible also hides them.
    if (!trimGuide) {
        for (Node* node : std::initializer_list<Node*>{_fromMarker, _toMarker, _fromLabel, _toLabel, _rangeLabel})
            setOpacityIfChanged(node, 0);
        return;
    }
    for (Node* node : std::initializer_list<Node*>{_fromMarker, _toMarker, _fromLabel})
        setOpacityIfChanged(node, 255);
    // Bounding boxes taken after this frame's positions.
    const LabelVisibility shown = labelVisibility(_fromLabel->getBoundingBox(), _toLabel->getBoundingBox(),
                                                  _rangeLabel->getBoundingBox(), _atMarker->getBoundingBox());
    setOpacityIfChanged(_toLabel, shown.to ? 255 : 0);
    setOpacityIfChanged(_rangeLabel, shown.range ? 255 : 0);
}

// --- touches -------------------------------------------------------------------------------

bool PlayMenuBar::onTouchBegan(Touch* touch)
{
    // No touch while any action runs on the bar.
    if (getNumberOfRunningActions() > 0)
        return false;
    // Not while the menu buttons are shown in its place.
    for (const Node* node = this; node; node = node->getParent())
        if (!node->isVisible())
            return false;
    const Vec2 point = convertTouchToNodeSpace(touch);
    const Size& size = getContentSize();
    if (!Rect(0.0f, 0.0f, size.width, size.height).containsPoint(point))
        return false;
    // A second finger is refused while one touch is held.
    if (_touchId != -1)
        return false;
    _touchId = touch->getID();
    AppState* state = AppState::getInstance();
    // The window is frozen here for the whole drag and its commit.
    _windowStartAtTouch = state->recordedStart.load();
    _windowEndAtTouch = state->recordedEnd.load();
    _dragMode = ReplayTrack::None;
    // With no track the touch is claimed but drags nothing.
    if (_trackLength <= 0.0f)
        return true;
    // The at marker is tested first, so it wins where it overlaps the trim markers; trim markers
    // and range only with the guide.
    if (_atMarker->getBoundingBox().containsPoint(point)) {
        _dragMode = ReplayTrack::AtMarker;
    } else if (state->replayTrimGuide.load()) {
        // Three bar heights tall, centred on the bar: height 40 with a bar of 8 gives y 8 to 32.
        const Rect zone(_leftMargin, (size.height - _barHeight) / 2.0f - _barHeight, _trackLength, 3.0f * _barHeight);
        if (_fromMarker->getBoundingBox().containsPoint(point)) {
            _dragMode = ReplayTrack::FromMarker;
        } else if (_toMarker->getBoundingBox().containsPoint(point)) {
            _dragMode = ReplayTrack::ToMarker;
        } else if (zone.containsPoint(point)) {
            _dragMode = ReplayTrack::Range;
            // The range's width is kept so the range drag can hold it.
            _rangeWidthAtTouch = _markers.to - _markers.from;
        }
    }
    // Claimed even when nothing was hit; the release then commits nothing.
    return true;
}

void PlayMenuBar::onTouchMoved(Touch* touch)
{
    if (touch->getID() != _touchId || _dragMode == ReplayTrack::None)
        return;
    ReplayTrack::Markers current = markers();
    track(_windowStartAtTouch, _windowEndAtTouch)
        .drag(_dragMode, current, convertTouchToNodeSpace(touch).x, touch->getDelta().x, _rangeWidthAtTouch);
    setMarkers(current);
}

void PlayMenuBar::onTouchEnded(Touch* touch)
{
    if (touch->getID() != _touchId)
        return;
    const ReplayTrack axis = track(_windowStartAtTouch, _windowEndAtTouch);
    if (_dragMode != ReplayTrack::None && axis.usable()) {
        AppState* state = AppState::getInstance();
        const ReplayTrack::Commit commit =
            axis.commit(_dragMode, markers(), state->recordedStart.load(), state->recordedEnd.load());
        state->replayFrom = commit.from;
        state->replayTo = commit.to;
        state->replayPosition = commit.at;
        // Pins are written only when the commit sets them.
        if (commit.setsRangePins) {
            state->fromAtStart = commit.fromPinned;
            state->toAtEnd = commit.toPinned;
        }
        if (commit.setsAtPin)
            state->atAtEnd = commit.atPinned;
        // The scene reloads its data only when one is running.
        if (SceneServices* scene = SceneServices::running())
            scene->setNeedsDataReload();
    }
    _dragMode = ReplayTrack::None;
    _touchId = -1;
}

void PlayMenuBar::onTouchCancelled(Touch* touch)
{
    if (touch->getID() != _touchId)
        return;
    // Nothing is committed; the next update puts the markers back at the stored times.
    _dragMode = ReplayTrack::None;
    _touchId = -1;
}
