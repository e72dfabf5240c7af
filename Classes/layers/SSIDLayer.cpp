/*
 * Draws each visible Wi-Fi access point as a curve over a 2.4 GHz or 5 GHz channel axis: an arch
 * for 802.11b-only networks and a trapezoid otherwise. Its height comes from the animated signal
 * level, with the SSID as a label above it. update rebuilds _curves every frame under a
 * non-blocking lock. Draw nodes and labels are pooled by index, with _drawnShapes parallel to
 * _curveNodes so an unchanged curve is not redrawn. Labels carry their curve's index as a tag. In
 * SSID info mode a touch collects the hit curves into _candidates. One candidate goes through a
 * confirmation alert and several through a picker, and both end in choose, which writes
 * reportAccessPoint under accessPointMutex.
 */
#include "SSIDLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "AccessPoint.h"
#include "AccessPointText.h"
#include "AlertViewLayer.h"
#include "AppConstants.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "ChannelGuidePlans.h"
#include "Localization.h"
#include "RetryLock.h"
#include "SceneServices.h"
#include "Utf8Text.h"
#include "ValueFormat.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Device.h"
#include "cocos2d/Director.h"
#include "cocos2d/DrawNode.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventListenerTouchOneByOne.h"
#include "cocos2d/GLView.h"
#include "cocos2d/Label.h"
#include "cocos2d/Touch.h"

using namespace cocos2d;

namespace {

// Axes of the two Wi-Fi panes, MHz.
constexpr float kAxis2_4GHzSpan = 100.0f; // 2400..2500
// The 5 GHz centre formula (5 · channel − 145) places channel 36 at 35 MHz into the axis, which is
// 5180 MHz.
constexpr float kAxis5GHzSpan = 720.0f;   // 5145..5865
const Color4B kGrey(96, 96, 96, 255);
const Color4B kWhite(255, 255, 255, 255);

// Unknown size classes fall back to the smallest font.
float fontSizeFor(int sizeClass)
{
    switch (sizeClass) {
    case 0:
        return 10;
    case 1:
        return 12;
    case 2:
        return 15;
    case 3:
        return 13;
    default:
        return 5;
    }
}

bool contains(const std::vector<uint16_t>& list, int channel)
{
    return std::find(list.begin(), list.end(), channel) != list.end();
}

Color4F toColor4F(const Color4B& c)
{
    return Color4F(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

} // namespace

SSIDLayer* SSIDLayer::create()
{
    auto* layer = new (std::nothrow) SSIDLayer();
    return autoreleaseOnInit(layer, layer && layer->init());
}

SSIDLayer::~SSIDLayer()
{
    unscheduleUpdate();
    // The delegate is cleared first, so an alert that outlives this layer does not call back into
    // it.
    if (_confirmAlert) {
        _confirmAlert->setDelegate(nullptr);
        _confirmAlert->release();
    }
    // Pooled nodes and labels were retained when created, so each is detached and released here.
    for (DrawNode* node : _curveNodes) {
        node->clear();
        node->removeFromParent();
        node->release();
    }
    for (Label* label : _ssidLabels) {
        label->removeFromParent();
        label->release();
    }
}

bool SSIDLayer::init()
{
    if (!Layer::init())
        return false;
    _show2_4GHz = _show5GHz = true;
    _frameTime = 0;
    scheduleUpdate();
    auto* listener = EventListenerTouchOneByOne::create();
    // Touches that selectAccessPoint accepts are swallowed and do not reach layers below.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return selectAccessPoint(touch, event); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}


// --- shapes --------------------------------------------------------------------

std::optional<SSIDLayer::Shape> SSIDLayer::shape2_4GHz(const AccessPoint& ap, float width)
{
    const float k = width / kAxis2_4GHzSpan;
    const int channel = ap.primaryChannel;
    // Channel c is centred at 5c + 7 MHz into the axis: channel 1 at 12, which is 2412 MHz.
    const float centre = (5.0f * channel + 7.0f) * k;
    // The newest modulation the network speaks decides its shape (802.11n
    // ranks above 802.11a here).
    const uint8_t modes = ap.phyModes;
    uint8_t mode = 0;
    // The first flag found in this order decides. A network with no known flag keeps mode 0 and
    // gets the default shape.
    for (uint8_t flag : {AccessPoint::PhyAX, AccessPoint::PhyAC, AccessPoint::PhyN, AccessPoint::PhyA,
                         AccessPoint::PhyG, AccessPoint::PhyB})
        if (modes & flag) {
            mode = flag;
            break;
        }
    if (mode == AccessPoint::PhyB) {
        // 802.11b only: its 22 MHz DSSS hump; channel 14 sits at 2484 MHz.
        const float x = channel == 14 ? 84.0f * k : centre;
        return Shape{true, x, 22.0f * k, 0.0f};
    }
    // Networks whose best mode is not g or n (a, ac, ax or none) get the 22 MHz base and 20 MHz
    // top.
    if (mode != AccessPoint::PhyG && mode != AccessPoint::PhyN)
        return Shape{false, centre, 22.0f * k, 20.0f * k};
    switch (ap.width) {
    case 10:
        return Shape{false, centre, 10.0f * k, 10.0f * k};
    case 20:
    case 80:
    case 160:
    case -1:
        // Wider widths reported on 2.4 GHz are drawn as 20 MHz.
        return Shape{false, centre, 20.0f * k, 16.25f * k};
    case 40: {
        float x = centre;
        // The 40 MHz shape is centred 10 MHz above or below the primary, toward the secondary. For
        // example, channel 6 with secondary position 1 gives 47 MHz (2447) and with position 2
        // gives 27 MHz (2427). Outside the allowed channel ranges it stays on the primary.
        if (ap.secondaryPosition == 1 && channel <= 9)
            x = (5.0f * channel + 17.0f) * k;
        else if (ap.secondaryPosition == 2 && channel >= 5 && channel <= 13)
            x = (5.0f * channel - 3.0f) * k;
        return Shape{false, x, 40.0f * k, 33.75f * k};
    }
    default:
        return Shape{false, centre, 22.0f * k, 20.0f * k};
    }
}

std::optional<SSIDLayer::Shape> SSIDLayer::shape5GHz(const AccessPoint& ap, float width)
{
    const int p = ap.primaryChannel;
    // Primaries outside 36..165 are not drawn.
    if (p < 36 || p > 165)
        return std::nullopt;
    const float k = width / kAxis5GHzSpan;
    // Base and top are equally wide, so 5 GHz shapes are rectangles.
    auto at = [k](int channel, float mhz) { return Shape{false, (5.0f * channel - 145.0f) * k, mhz * k, mhz * k}; };
    // Built on the first call and shared by every later call.
    static const std::vector<uint16_t> l40 = channelGuideChannels(ChannelGuidePlans::Plan5GHz40);
    static const std::vector<uint16_t> l80 = channelGuideChannels(ChannelGuidePlans::Plan5GHz80);
    static const std::vector<uint16_t> l160 = channelGuideChannels(ChannelGuidePlans::Plan5GHz160);
    const int s0 = ap.centreSegment0;
    const int s1 = ap.centreSegment1;
    // A centre segment of 0 or 255 counts as absent.
    auto present = [](int segment) { return segment != 0 && segment != 255; };

    // The wide channels the centre segments name (80 and 160 MHz and the
    // 40 MHz rules' wider cases); none when they name no known channel.
    auto wide = [&]() -> std::optional<Shape> {
        // 160 MHz matches win over 80 MHz ones, and the primary is checked before the segments.
        if (contains(l160, p))
            return at(p, 160);
        if (contains(l160, s0))
            return at(s0, 160);
        if (contains(l160, s1))
            return at(s1, 160);
        if (contains(l80, p))
            return at(p, 80);
        if (contains(l80, s0) && contains(l80, s1))
            return s0 == s1 ? at(s0, 80) : at(s0, 160); // two separate 80 MHz segments
        if (contains(l80, s0))
            return at(s0, 80);
        return std::nullopt;
    };

    switch (ap.width) {
    case 40:
        // With no segments, the secondary position shifts the block 10 MHz up (position 1) or down
        // (otherwise) unless the primary is itself a 40 MHz centre. For example, p = 36 with
        // position 1 gives 45 MHz, which is 5190 MHz.
        if (!present(s0) && !present(s1)) {
            if (contains(l40, p) || ap.secondaryPosition == 0)
                return at(p, 40);
            const float x = ap.secondaryPosition == 1 ? 5.0f * p - 135.0f : 5.0f * p - 155.0f;
            return Shape{false, x * k, 40.0f * k, 40.0f * k};
        }
        if (!contains(l40, p) && s0 == p)
            return at(p, 40);
        if (auto shape = wide())
            return shape;
        if (!contains(l40, p)) {
            if (contains(l40, s0))
                return at(s0, 40);
            // A 40 MHz network whose channels match no plan is not drawn.
            return std::nullopt;
        }
        return at(p, 40);
    case 80:
    case 160:
        return wide();
    default:
        // Any other width, 20 MHz included, is drawn as 20 MHz on the primary.
        return at(p, 20);
    }
}

// --- animation and geometry ------------------------------------------------------

void SSIDLayer::animate(AccessPoint& ap, float frameTime)
{
    // fadeIn rises linearly to 1 over kFadeInSeconds and scales the curve's alpha in update.
    if (ap.fadeIn < 1.0f)
        ap.fadeIn = std::min(1.0f, ap.fadeIn + frameTime / kFadeInSeconds);
    // A new reading restarts the glide from wherever the level is shown now.
    if (ap.levelTo != ap.rssi) {
        ap.levelFrom = ap.levelShown;
        ap.levelTo = ap.rssi;
    }
    if (ap.levelShown != ap.levelTo) {
        // Each frame moves the shown level by (to − from) · frameTime / kGlideSeconds, so a whole
        // glide takes about kGlideSeconds whatever its size.
        ap.levelShown += (ap.levelTo - ap.levelFrom) * frameTime / kGlideSeconds;
        if (ap.levelShown > ap.levelTo)
            ap.levelTo = ap.levelShown;
    }
}

float SSIDLayer::levelHeight(float level, float bottom, float top, float height)
{
    // A range with top equal to bottom (a replay whose calibration reads
    // back as 0) has no scale: the curves lie flat.
    if (!(top > bottom) || !std::isfinite(top - bottom) || std::isnan(level))
        return 0.0f;
    // The level is clamped to the range. For example, bottom −100, top −20 and height 200 put −60
    // at 100 and −10 at 200.
    const float clamped = std::max(bottom, std::min(level, top));
    return (clamped - bottom) / (top - bottom) * height;
}

bool SSIDLayer::hitsCurve(const SSIDCurve& c, const Vec2& point)
{
    if (c.height <= 0.0f)
        return false;
    // An arch is hit inside the ellipse centred on its base point, with half-width baseWidth / 2
    // and height c.height.
    if (c.arch) {
        const float dx = (point.x - c.x) / (c.baseWidth / 2);
        const float dy = (point.y - c.y0) / c.height;
        return dx * dx + dy * dy <= 1.0f;
    }
    if (point.y < c.y0 || point.y > c.y0 + c.height)
        return false;
    // The trapezoid's width at the touch height is interpolated linearly from the base width to
    // the top width.
    const float widthThere = c.baseWidth + (c.topWidth - c.baseWidth) * (point.y - c.y0) / c.height;
    return std::fabs(point.x - c.x) <= widthThere / 2;
}

// --- drawing -----------------------------------------------------------------------

void SSIDLayer::update(float dt)
{
    Layer::update(dt);
    // The time since the curves last moved: a frame that finds the list
    // taken (the data step merging a scan) leaves them as they are rather
    // than wait, and the next one moves them on by both frames.
    _frameTime += dt;
    AppState* state = AppState::getInstance();
    const Size size = getContentSize();
    const float fontSize = fontSizeFor(state->sizeClass.load());
    const bool infoMode = atomicLoad(state->spectrum_settings.ssidInfoMode) != 0;
    const float bottom = state->visibleRangeBottom.load();
    const float top = state->visibleRangeTop.load();

    // try_lock: a frame that finds the list taken returns early, keeping _frameTime for the next
    // frame.
    std::unique_lock<std::mutex> lock(state->accessPointMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Rebuilt every frame in list order, so a curve's index here is also its pool slot, its node
    // tag and its label tag.
    _curves.clear();
    std::size_t labelsUsed = 0;
    const uint8_t* chosen = state->reportAccessPoint.bssid;
    for (const auto& record : state->accessPoints) {
        AccessPoint& ap = *record;
        std::optional<Shape> shape;
        if (ap.band == 0 && _show2_4GHz)
            shape = shape2_4GHz(ap, size.width);
        else if (ap.band == 1 && _show5GHz)
            shape = shape5GHz(ap, size.width);
        if (!shape)
            continue;

        // Only access points that get a shape are animated; hidden bands keep their levels where
        // they were.
        animate(ap, _frameTime);
        // A level that glides moves its curve and name by a fraction of a
        // pixel most frames, and a fall approaches its target for a long
        // while: drawn on whole pixels, they ask for a frame only when they
        // move on screen.
        const float height =
            utils::nearestPixel(this, Vec2(0.0f, levelHeight(ap.levelShown, bottom, top, size.height))).y;
        const int n = static_cast<int>(_curves.size());

        DrawNode* node;
        if (static_cast<std::size_t>(n) < _curveNodes.size()) {
            node = _curveNodes[n];
        } else {
            node = DrawNode::create(kLineWidth);
            node->retain();
            addChild(node);
            _curveNodes.push_back(node);
            _drawnShapes.emplace_back();
        }

        const bool isChosen = std::equal(std::begin(ap.bssid), std::end(ap.bssid), chosen);
        // In info mode the chosen access point is white and every other one grey; otherwise each
        // uses its own colour.
        Color4B colour = infoMode ? (isChosen ? kWhite : kGrey)
                                  : Color4B(ap.colour[0], ap.colour[1], ap.colour[2], ap.colour[3]);
        colour.a = static_cast<uint8_t>(static_cast<float>(colour.a) * ap.fadeIn);

        const std::string name = ssidDisplayText(ap.ssid, ap.ssidLength);
        if (!name.empty()) {
            Label* label;
            if (labelsUsed < _ssidLabels.size()) {
                label = _ssidLabels[labelsUsed];
                label->setString(name);
            } else {
                // The font size applies only to newly created labels; reused ones keep the size
                // they were made with.
                label = Label::createWithTTF(name, AppConstants::kRegularFontPath, fontSize);
                label->retain();
                addChild(label);
                _ssidLabels.push_back(label);
            }
            ++labelsUsed;
            label->setTextColor(colour);
            const float labelHeight = label->getContentSize().height;
            // A label that would reach past the top is pinned just under the top edge; otherwise
            // it sits on top of the curve.
            if (height + labelHeight >= size.height)
                label->setPosition(shape->x, size.height - labelHeight / 2);
            else
                label->setPosition(shape->x, height + labelHeight / 2);
            // Ties the label to its curve, so a touch on the name selects that curve.
            label->setTag(n);
        }

        // A curve that looks as it did is left alone: redrawing it would
        // count as a change of what is shown.
        const DrawnShape drawn{*shape, height, colour};
        if (!(_drawnShapes[n] == drawn)) {
            _drawnShapes[n] = drawn;
            node->clear();
            drawShape(node, *shape, height, toColor4F(colour));
        }
        node->setTag(n);

        SSIDCurve curve;
        std::copy(std::begin(ap.bssid), std::end(ap.bssid), curve.bssid);
        // At most 32 SSID bytes are kept.
        curve.ssid.assign(reinterpret_cast<const char*>(ap.ssid), std::min<int>(ap.ssidLength, 32));
        curve.arch = shape->arch;
        curve.x = shape->x;
        curve.height = height;
        curve.baseWidth = shape->baseWidth;
        curve.topWidth = shape->topWidth;
        _curves.push_back(curve);
    }

    _frameTime = 0;
    // Pool entries beyond this frame's curves are released, and _drawnShapes shrinks with them to
    // stay parallel.
    while (_curveNodes.size() > _curves.size()) {
        _curveNodes.back()->removeFromParent();
        _curveNodes.back()->release();
        _curveNodes.pop_back();
        _drawnShapes.pop_back();
    }
    while (_ssidLabels.size() > labelsUsed) {
        _ssidLabels.back()->removeFromParent();
        _ssidLabels.back()->release();
        _ssidLabels.pop_back();
    }
}

void SSIDLayer::drawShape(DrawNode* node, const Shape& shape, float height, const Color4F& colour)
{
    if (shape.arch) {
        // An ellipse through the base points and the top; its lower half
        // lies below the layer and is clipped.
        const float radius = shape.baseWidth / 2;
        // A circle scaled by height / radius in y becomes an ellipse that is baseWidth wide and
        // reaches height.
        node->drawCircle(Vec2(shape.x, 0), radius, 0, kArchSegments, false, 1.0f, height / radius, colour);
        return;
    }
    const float x = shape.x;
    const float b = shape.baseWidth / 2;
    const float t = shape.topWidth / 2;
    // Three sides only; the base lies on the layer's bottom edge.
    node->drawLine(Vec2(x - b, 0), Vec2(x - t, height), colour);
    node->drawLine(Vec2(x - t, height), Vec2(x + t, height), colour);
    node->drawLine(Vec2(x + b, 0), Vec2(x + t, height), colour);
}

// --- touches and choosing ------------------------------------------------------------

bool SSIDLayer::selectAccessPoint(Touch* touch, Event* /*event*/)
{
    AppState* state = AppState::getInstance();
    // Returning false leaves the touch to other listeners: while the layer runs actions, while
    // another control holds the touch, or outside info mode.
    if (getNumberOfRunningActions() > 0 || state->touchCaptured.load())
        return false;
    // A finger's reach in points.
    float reach = 0.0f;
    // The reach is scaled by the screen's DPI and converted from frame pixels to design points, so
    // it stays about the same physical size on any screen.
    if (GLView* view = Director::getInstance()->getOpenGLView())
        reach = view->getDesignResolutionSize().width * static_cast<float>(Device::getDPI()) * 0.123f /
                view->getFrameSize().width;
    const Vec2 p = convertToNodeSpace(touch->getLocation());
    const Size size = getContentSize();
    const Rect grown(-reach, -reach, size.width + 2 * reach, size.height + 2 * reach);
    if (!grown.containsPoint(p) || !atomicLoad(state->spectrum_settings.ssidInfoMode))
        return false;

    // A name wins over the curves.
    std::set<int> hits;
    // Labels are tested first; curves are tested only when no label was hit. The set drops
    // duplicates and orders hits by curve index.
    for (Label* label : _ssidLabels)
        if (label->getBoundingBox().containsPoint(p))
            hits.insert(label->getTag());
    if (hits.empty())
        for (std::size_t n = 0; n < _curves.size(); ++n)
            if (hitsCurve(_curves[n], p))
                hits.insert(static_cast<int>(n));

    _candidates.clear();
    for (int n : hits)
        if (n >= 0 && static_cast<std::size_t>(n) < _curves.size())
            _candidates.push_back(_curves[n]);

    if (_candidates.size() == 1) {
        bool alreadyChosen;
        {
            RetryLock lock(state->accessPointMutex);
            alreadyChosen = std::equal(std::begin(_candidates[0].bssid), std::end(_candidates[0].bssid),
                                       state->reportAccessPoint.bssid);
        }
        // Touching the access point that is already chosen opens nothing.
        if (!alreadyChosen)
            confirm(_candidates[0]);
    } else if (_candidates.size() > 1) {
        openPicker();
    }
    // A touch that got this far is swallowed, even when it hit nothing.
    return true;
}

void SSIDLayer::confirm(const SSIDCurve& curve)
{
    // Only one confirmation alert at a time.
    if (_confirmAlert)
        return;
    std::string name =
        ssidDisplayText(reinterpret_cast<const uint8_t*>(curve.ssid.data()), curve.ssid.size());
    if (name.empty())
        name = localizedString("SSID_LAYER_HIDDEN_SSID");
    const std::string message =
        formatString(localizedString("SSID_LAYER_SELECT_AP_CONFIRM_ALERT_MSG").c_str(), name.c_str());
    AlertViewLayer* alert = AlertViewLayer::create(localizedString("SSID_LAYER_SELECT_AP_CONFIRM_ALERT_TITLE"),
                                                   message, localizedString("ALERTVIEW_CANCEL"),
                                                   {localizedString("ALERTVIEW_OK")});
    if (!alert)
        return;
    alert->setDelegate(this);
    // Retained so the alert stays alive until alertViewClickedButton releases it.
    alert->retain();
    _confirmAlert = alert;
    alert->show();
}

void SSIDLayer::openPicker()
{
    SceneServices* scene = SceneServices::running();
    if (!scene)
        return;
    std::vector<std::string> rows;
    for (unsigned row = 0; row < numberOfRows(); ++row)
        rows.push_back(titleForRow(row));
    const Size size = getContentSize();
    const Vec2 centre = convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
    // The picker's callback calls back into the layer only while _alive still has an owner, so a
    // selection made after the layer is gone does nothing.
    std::weak_ptr<char> alive = _alive;
    scene->pickRow(std::move(rows), centre, [this, alive](int row) {
        if (!alive.expired())
            pickerDidSelectRow(row);
    });
}

void SSIDLayer::alertViewClickedButton(AlertViewLayer* alert, int index)
{
    if (alert == _confirmAlert) {
        _confirmAlert = nullptr;
        alert->release();
    }
    // Index 0 chooses the single candidate the alert was opened for.
    if (index == 0 && !_curves.empty() && !_candidates.empty())
        choose(_candidates.front());
}

std::string SSIDLayer::titleForRow(unsigned row) const
{
    // Row 0 is the heading; row r shows candidate r − 1, so the rows number one more than the
    // candidates.
    if (row == 0)
        return localizedString("SSID_LAYER_SELECT_AP_SECTION");
    if (row > _candidates.size())
        return "UNKNOWN";
    const SSIDCurve& c = _candidates[row - 1];
    std::string text = ssidDisplayText(reinterpret_cast<const uint8_t*>(c.ssid.data()), c.ssid.size());
    // A hidden network shows its BSSID instead.
    if (text.empty())
        text = bssidText(c.bssid);
    return utf8ShortenMiddle(text, kLongestPickerText, kPickerTextKeep);
}

void SSIDLayer::pickerDidSelectRow(int row)
{
    // Row 0, the heading, and rows past the candidates choose nothing.
    if (row >= 1 && static_cast<std::size_t>(row - 1) < _candidates.size())
        choose(_candidates[row - 1]);
}

void SSIDLayer::choose(const SSIDCurve& curve)
{
    AppState* state = AppState::getInstance();
    RetryLock lock(state->accessPointMutex);
    ReportAccessPoint& chosen = state->reportAccessPoint;
    std::copy(std::begin(curve.bssid), std::end(curve.bssid), chosen.bssid);
    // The raw bytes: the report and the panel make their own display text.
    std::fill(std::begin(chosen.ssid), std::end(chosen.ssid), 0);
    const std::size_t length = std::min<std::size_t>(curve.ssid.size(), sizeof chosen.ssid);
    std::memcpy(chosen.ssid, curve.ssid.data(), length);
    chosen.ssidLength = static_cast<uint8_t>(length);
}
