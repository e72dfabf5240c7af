/*
 * Draws the channel guide over the spectrum pane and passes the selected channel's zoom to the
 * accessory worker. update runs each frame, but it only does work when the three per-band plan
 * ids, the guide's visibility or _selectedChannel differ from their cached copies, or when _dirty
 * is set. It then either lays out one button per channel or opens the popover for the selection,
 * removes the buttons it did not use, and sets or clears the zoom. Button taps, popoverDidClose,
 * the expand icon and finger slides only change _selectedChannel or guideVisible, and the next
 * update redraws. The static rules turn kHz ranges into pane x positions by scaling (kHz −
 * axis.low) by the pane width over the axis span.
 */
#include "ChannelGuideLayer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "AccessoryCommunicationDelegate.h"
#include "AppConstants.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "ChannelGuidePlans.h"
#include "ChannelGuidePopoverLayer.h"
#include "RetryLock.h"
#include "SceneServices.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/DrawNode.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventListenerTouchOneByOne.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/Touch.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;

namespace {

// The shading for the band outside the chosen channel is dark grey at 65% opacity, so the spectrum
// stays visible beneath it.
const Color4F kShade(0.1f, 0.1f, 0.1f, 0.65f);
const Color4F kOutline(1, 1, 1, 1);

// A channel's frequency range in kHz.
void channelRange(int plan, int channel, float* low, float* high)
{
    channelGuideFrequencySpan(plan, static_cast<uint16_t>(channel), low, high);
}

bool contains(const Rect& r, const Vec2& p)
{
    return r.containsPoint(p);
}

// Whether the current band has a plan whose buttons the guide would show.
bool guideHasButtons()
{
    const SpectrumSettings& s = AppState::getInstance()->spectrum_settings;
    const int band = atomicLoad(s.band);
    // Bands 0, 1 and 3 are the ones currentGuide maps to a plan setting. Band 2 always gives 0,
    // and a plan id of 0 means no buttons.
    return (band == 0 || band == 1 || band == 3) && ChannelGuideLayer::currentGuide() != 0 &&
           atomicLoad(s.guideVisible);
}

} // namespace

ChannelGuideLayer* ChannelGuideLayer::create()
{
    // The nothrow new gives null when allocation fails. The && then skips init, so init only runs
    // on an object that exists.
    auto* layer = new (std::nothrow) ChannelGuideLayer();
    return autoreleaseOnInit(layer, layer && layer->init());
}

ChannelGuideLayer::~ChannelGuideLayer()
{
    // The popover is told to forget this layer before it is released. A popover still kept alive
    // by its parent cannot then call popoverDidClose on a destroyed layer.
    if (_popover)
        _popover->setDelegate(nullptr);
    CC_SAFE_RELEASE_NULL(_popover);
    CC_SAFE_RELEASE_NULL(_expandIcon);
    CC_SAFE_RELEASE_NULL(_drawNode);
    // Each button was retained once when buildButtons created it; this balances that retain.
    for (ui::Button* button : _buttons)
        button->release();
}

bool ChannelGuideLayer::init()
{
    if (!Layer::init())
        return false;
    _selectedChannel = -1;
    _touchTracking = false;
    // The sprite's texture holds two icons side by side, and update picks which half to show.
    _expandIcon = Sprite::create("ExpandShrinkIcon.png");
    _drawNode = DrawNode::create(2.0f);
    if (!_expandIcon || !_drawNode) {
        // Not retained yet: the destructor must not let them go.
        _expandIcon = nullptr;
        _drawNode = nullptr;
        return false;
    }
    _expandIcon->retain();
    _expandIcon->setAnchorPoint(Vec2(0, 1));
    addChild(_expandIcon, kIconZOrder);
    _drawNode->retain();
    addChild(_drawNode, kShadingZOrder);

    // The layer's own listener handles a finger sliding along the axis. It swallows only the
    // touches that onTouchBegan accepts.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    // A second listener, tied to the icon node, serves the show/hide toggle.
    auto* iconListener = EventListenerTouchOneByOne::create();
    iconListener->setSwallowTouches(true);
    iconListener->onTouchBegan = [this](Touch* t, Event* e) { return onExpandButtonTouchBegan(t, e); };
    iconListener->onTouchEnded = [this](Touch* t, Event* e) { onExpandButtonTouchEnded(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(iconListener, _expandIcon);
    // Makes update run every frame.
    scheduleUpdate();
    return true;
}

Rect ChannelGuideLayer::scissorRect() const
{
    Rect r = ClippedLayer::scissorRect();
    // The origin stays the same, so the extra point of height extends the clip upward past the top
    // edge.
    r.size.height += 1;
    return r;
}

// --- rules -------------------------------------------------------------------------

int ChannelGuideLayer::currentGuide()
{
    const SpectrumSettings& s = AppState::getInstance()->spectrum_settings;
    // Here 6 GHz is band 3. Band 2 falls to the default and has no plan.
    switch (atomicLoad(s.band)) {
    case 0:
        return atomicLoad(s.guide2_4GHz);
    case 1:
        return atomicLoad(s.guide5GHz);
    case 3:
        return atomicLoad(s.guide6GHz);
    default:
        return 0;
    }
}

ChannelGuideLayer::ButtonMetrics ChannelGuideLayer::buttonMetrics(int sizeClass)
{
    // Each entry is {height, gap, smallFont, largeFont}. Any size class above 2 keeps class 2's
    // box with a 16-point large font.
    switch (sizeClass) {
    case 0:
        return {21, 3, 5, 10};
    case 1:
        return {25, 5, 8, 13};
    case 2:
        return {35, 5, 12, 20};
    default:
        return {35, 5, 12, 16};
    }
}

ChannelGuideLayer::Axis ChannelGuideLayer::axisFor(int plan)
{
    // This test relies on the 5 GHz plan ids running contiguously from Plan5GHz20 to Plan5GHz160.
    // Every plan that is neither 5 nor 6 GHz, the custom one included, is drawn on the
    // 2400000..2500000 kHz axis.
    if (plan >= ChannelGuidePlans::Plan5GHz20 && plan <= ChannelGuidePlans::Plan5GHz160)
        return {5145000, 5865000};
    if (plan == ChannelGuidePlans::Plan6GHz80 || plan == ChannelGuidePlans::Plan6GHz160)
        return {5925000, 7125000};
    return {2400000, 2500000};
}

int ChannelGuideLayer::nearestChannel(int plan, float x, float width)
{
    const Axis axis = axisFor(plan);
    // This scale divides by the axis span plus 1000 kHz. Example: on the 2.4 GHz axis at 1010
    // points wide, s = 0.01 point per kHz, so a channel spanning 2401000..2423000 has its centre
    // at (2412000 − 2400000) × 0.01 = 120 points.
    const float s = width / (axis.high - axis.low + 1000.0f);
    int best = -1;
    float bestDistance = 0;
    for (uint16_t channel : channelGuideChannels(plan)) {
        float low, high;
        channelRange(plan, channel, &low, &high);
        const float centre = (low + high) / 2 * s - axis.low * s;
        const float distance = std::fabs(centre - x);
        // The first channel is always taken, because best < 0 at that point. After that, strict <
        // keeps the earlier channel on a tie.
        if (best < 0 || distance < bestDistance) {
            best = channel;
            bestDistance = distance;
        }
    }
    return best;
}

Vec2 ChannelGuideLayer::popoverPlacement(float xL, float xR, float popoverWidth, float width)
{
    // The left side is tried first. With xL = 150 and a 120-point popover, 150 ≥ 122, giving
    // anchor 1 at x = 148, so its right edge sits 2 points left of the channel. If neither side
    // fits, it is anchored at x = 0, over the channel.
    if (xL >= popoverWidth + 2)
        return Vec2(1, xL - 2); // left of the channel
    if (width >= popoverWidth + xR + 2)
        return Vec2(0, xR + 2); // right of it
    return Vec2(0, 0);
}

// --- each frame -------------------------------------------------------------------------

void ChannelGuideLayer::update(float dt)
{
    Layer::update(dt);
    AppState* state = AppState::getInstance();
    const SpectrumSettings& s = state->spectrum_settings;
    const Size size = getContentSize();
    // The icon is pinned to the top-left corner (anchor (0,1)) on every frame, before the early
    // return, so it follows content-size changes.
    _expandIcon->setPosition(0, size.height);

    const int32_t guide2_4 = atomicLoad(s.guide2_4GHz);
    const int32_t guide5 = atomicLoad(s.guide5GHz);
    const int32_t guide6 = atomicLoad(s.guide6GHz);
    const bool visible = atomicLoad(s.guideVisible);
    const bool plansChanged =
        guide2_4 != _cachedGuide2_4GHz || guide5 != _cachedGuide5GHz || guide6 != _cachedGuide6GHz;
    // Only the three plan ids, visibility, the selection and _dirty can trigger a rebuild. When
    // none of them changed, the buttons, popover and zoom stay as they are.
    if (!_dirty && !plansChanged && visible == _cachedVisible && _selectedChannel == _cachedSelection)
        return;
    if (plansChanged)
        _selectedChannel = -1;

    const int band = atomicLoad(s.band);
    const int plan = currentGuide();
    std::size_t used = 0;
    bool popoverOpen = false;
    // Band 2 has no guide, so the icon turns transparent. onExpandButtonTouchBegan also rejects
    // its touches there, because currentGuide is 0.
    if (band == 2 || plan == 0) {
        _expandIcon->setOpacity(0);
    } else {
        _expandIcon->setOpacity(255);
        const Size icon = _expandIcon->getTexture()->getContentSize();
        // The right half while the guide shows, the left half while hidden.
        if (!visible) {
            _expandIcon->setTextureRect(Rect(0, 0, icon.width / 2, icon.height));
        } else {
            _expandIcon->setTextureRect(Rect(icon.width / 2, 0, icon.width / 2, icon.height));
            // With no selection the buttons are shown; with a selection the popover replaces them.
            if (_selectedChannel < 0) {
                used = static_cast<std::size_t>(buildButtons());
            } else {
                openPopover(plan);
                popoverOpen = true;
            }
        }
    }

    // Buttons beyond the count used are taken out of the scene and their buildButtons retain is
    // released. With the guide hidden or a popover open, used is 0 and every button goes.
    while (_buttons.size() > used) {
        _buttons.back()->removeFromParentAndCleanup(true);
        _buttons.back()->release();
        _buttons.pop_back();
    }
    // When no popover was opened this frame, any old shading and popover are cleared.
    if (!popoverOpen) {
        _drawNode->clear();
        removePopover();
    }
    // shownButtonBoxes reads this, so whatever is drawn beneath stops avoiding the buttons while
    // the popover replaces them.
    state->channelGuidePopoverShown = popoverOpen;

    bool zoomCapable;
    {
        // support_rssi_zoom is read under the sweep mutex, which the accessory worker also takes.
        RetryLock lock(state->sweepMutex);
        zoomCapable = state->hardwareInfo.support_rssi_zoom;
    }
    // While a finger slides, the zoom waits. onTouchEnded sets _dirty, so the update after the
    // lift applies the zoom for the final channel.
    if (!_touchTracking && state->accessoryConnected.load() && zoomCapable)
        applyChannelZoom(popoverOpen, plan);

    // The caches are recorded only after the work, so a change seen during this frame is compared
    // again on the next one.
    _dirty = false;
    _cachedGuide2_4GHz = guide2_4;
    _cachedGuide5GHz = guide5;
    _cachedGuide6GHz = guide6;
    _cachedVisible = visible;
    _cachedSelection = _selectedChannel;
}

void ChannelGuideLayer::applyChannelZoom(bool zoom, int plan)
{
    AppState* state = AppState::getInstance();
    // Read before anything changes, so that clearing a zoom that was never on can be told apart
    // from ending one.
    const bool wasActive = state->channelGuideSelected.load();
    if (!zoom) {
        // Lowered first: the worker never sees the flag with a half-cleared
        // channel.
        state->channelGuideSelected = false;
        atomicStore(state->channelGuideSpan[0], 0.0f);
        atomicStore(state->channelGuideSpan[1], 0.0f);
        RetryLock lock(state->sweepMutex);
        state->selectedGuideChannels.clear();
    } else {
        float low, high;
        // The range comes back in kHz. The covered-channel list is built from the same plan and
        // channel.
        channelRange(plan, _selectedChannel, &low, &high);
        {
            RetryLock lock(state->sweepMutex);
            state->selectedGuideChannels =
                channelGuideCoveredChannels(plan, static_cast<uint16_t>(_selectedChannel));
        }
        // The span is stored in MHz: a 2401000..2423000 kHz channel becomes 2401..2423.
        atomicStore(state->channelGuideSpan[0], low * 0.001f);
        atomicStore(state->channelGuideSpan[1], high * 0.001f);
        state->channelGuideSelected = true;
    }
    // Clearing a zoom that was never on sends nothing. Every other call asks the running accessory
    // delegate, if there is one, for a settings change.
    if (!wasActive && !zoom)
        return;
    if (AccessoryCommunicationDelegate* delegate = SceneServices::runningAccessoryDelegate())
        delegate->requestSettingsChange(true, false, false);
}

void ChannelGuideLayer::removePopover()
{
    if (!_popover)
        return;
    // The delegate is cleared before removal, so this popover can no longer call back into the
    // layer.
    _popover->setDelegate(nullptr);
    _popover->removeFromParentAndCleanup(true);
    CC_SAFE_RELEASE_NULL(_popover);
}

void ChannelGuideLayer::openPopover(int plan)
{
    // The old shading and popover go first, so the pane only ever shows one of each.
    _drawNode->clear();
    removePopover();
    const std::vector<uint16_t> channels = channelGuideChannels(plan);
    // A selection that is not in this plan's list gives neither shading nor a popover.
    if (std::find(channels.begin(), channels.end(), _selectedChannel) == channels.end())
        return;
    const Size size = getContentSize();
    const Axis axis = axisFor(plan);
    const float s = size.width / (axis.high - axis.low);
    float low, high;
    channelRange(plan, _selectedChannel, &low, &high);
    const float xL = low * s - axis.low * s;
    const float xR = high * s - axis.low * s;

    // The chosen channel stays clear; the rest of the band is shaded.
    _drawNode->drawSolidRect(Vec2(-10, 0), Vec2(xL, size.height), kShade);
    // The rectangles reach 10 points past both pane edges, so within the pane's width only the
    // outline sides at the channel's edges appear.
    _drawNode->drawRect(Vec2(-10, 0), Vec2(xL, size.height), kOutline);
    _drawNode->drawSolidRect(Vec2(xR, 0), Vec2(size.width + 10, size.height), kShade);
    _drawNode->drawRect(Vec2(xR, 0), Vec2(size.width + 10, size.height), kOutline);

    _popover = ChannelGuidePopoverLayer::create();
    if (!_popover)
        return;
    _popover->retain();
    _popover->setDelegate(this);
    addChild(_popover, kPopoverZOrder);
    _popover->setIgnoreAnchorPointForPosition(false);
    // The popover is given the range in MHz, converted from the kHz that channelRange returns.
    _popover->planText(plan, _selectedChannel, low / 1000, high / 1000);
    const Vec2 place = popoverPlacement(xL, xR, _popover->getContentSize().width, size.width);
    // The popover is centred vertically on the pane and placed beside the channel on the side
    // popoverPlacement chose.
    _popover->setAnchorPoint(Vec2(place.x, 0.5f));
    _popover->setPosition(place.y, size.height / 2);
}

std::vector<Rect> ChannelGuideLayer::buttonBoxes(int plan, const Size& size)
{
    const ButtonMetrics metrics = buttonMetrics(AppState::getInstance()->sizeClass.load());
    // The plan's span in channels sets how many rows the boxes cycle through, with at least one
    // row.
    const int rows = std::max(1, channelGuideSpanInChannels(plan));
    const std::vector<uint16_t> channels = channelGuideChannels(plan);
    const Axis axis = axisFor(plan);
    const float scale = size.width / (axis.high - axis.low);
    std::vector<Rect> boxes;
    boxes.reserve(channels.size());
    for (std::size_t k = 0; k < channels.size(); ++k) {
        float low, high;
        channelRange(plan, channels[k], &low, &high);
        if (plan == ChannelGuidePlans::Custom) {
            // Only the box is widened, by 1000 kHz in total. The popover and the zoom still use
            // the plain range.
            low -= kCustomPlanWidening;
            high += kCustomPlanWidening;
        }
        // Overlapping channels step down one row each and wrap.
        const int row = static_cast<int>(k) % rows;
        // Row r's top lies r button heights and r + 1 gaps below the pane's top. With class 0
        // metrics (21, 3) on a 200-point pane, row 0 spans y 176..197 and row 1 spans 152..173.
        const float top = size.height - row * metrics.height - (row + 1) * metrics.gap;
        boxes.emplace_back(low * scale - axis.low * scale, top - metrics.height, (high - low) * scale, metrics.height);
    }
    return boxes;
}

std::vector<Rect> ChannelGuideLayer::shownButtonBoxes(const Size& size)
{
    // Static, and it reads only AppState, so code drawing beneath the guide can call it without a
    // layer instance.
    if (!guideHasButtons() || AppState::getInstance()->channelGuidePopoverShown.load())
        return {};
    return buttonBoxes(currentGuide(), size);
}

int ChannelGuideLayer::buildButtons()
{
    // Returning 0 makes update remove every button.
    if (!guideHasButtons())
        return 0;
    const int plan = currentGuide();
    const ButtonMetrics metrics = buttonMetrics(AppState::getInstance()->sizeClass.load());
    const std::vector<uint16_t> channels = channelGuideChannels(plan);
    const std::vector<Rect> boxes = buttonBoxes(plan, getContentSize());
    // The custom and 5 GHz 20 MHz plans get the small title font; all others get the large one.
    const bool smallTitles = plan == ChannelGuidePlans::Custom || plan == ChannelGuidePlans::Plan5GHz20;

    for (std::size_t k = 0; k < channels.size(); ++k) {
        const int channel = channels[k];
        ui::Button* button;
        // Buttons are reused by index and only the missing ones are created, so a plan change
        // relabels the existing buttons.
        if (k < _buttons.size()) {
            button = _buttons[k];
        } else {
            button = ui::Button::create("ChannelGuideButton.png");
            button->setScale9Enabled(true);
            button->setTitleFontName(AppConstants::kRegularFontPath);
            button->setAnchorPoint(Vec2(0, 1));
            button->addTouchEventListener([this](Ref* sender, ui::Widget::TouchEventType type) {
                // A tap selects the channel stored in the button's tag, and only while the guide
                // shows. The next update then swaps the buttons for the popover.
                if (type != ui::Widget::TouchEventType::ENDED)
                    return;
                if (atomicLoad(AppState::getInstance()->spectrum_settings.guideVisible))
                    _selectedChannel = static_cast<ui::Button*>(sender)->getTag();
            });
            addChild(button, kButtonZOrder);
            // Each button gets exactly one retain, released either when update trims it or in the
            // destructor.
            button->retain();
            _buttons.push_back(button);
        }
        button->setTitleFontSize(smallTitles ? metrics.smallFont : metrics.largeFont);
        button->setTag(channel);
        button->setContentSize(boxes[k].size);
        // With anchor (0,1), this point is the box's top-left corner.
        button->setPosition(boxes[k].getMinX(), boxes[k].getMaxY());
        button->setTitleText(std::to_string(channel));
    }
    return static_cast<int>(channels.size());
}

void ChannelGuideLayer::popoverDidClose(ChannelGuidePopoverLayer* /*popover*/)
{
    // The next update sees the selection change, brings the buttons back and, since no popover is
    // open, ends the zoom.
    _selectedChannel = -1;
}

// --- touches ------------------------------------------------------------------------------

bool ChannelGuideLayer::onTouchBegan(Touch* touch, Event* /*event*/)
{
    // Touches are refused while an action runs on the layer.
    if (getNumberOfRunningActions() > 0)
        return false;
    const Vec2 p = convertToNodeSpace(touch->getLocation());
    const Size size = getContentSize();
    // A slide starts only inside the pane, with the guide showing and a channel already selected,
    // that is, while its popover is up. Any other touch is left unclaimed.
    if (!contains(Rect(0, 0, size.width, size.height), p) ||
        !atomicLoad(AppState::getInstance()->spectrum_settings.guideVisible) || _selectedChannel < 0)
        return false;
    const int plan = currentGuide();
    if (plan == 0)
        return false;
    // The finger moves the selection straight to the nearest channel, and update reopens the
    // popover there.
    _selectedChannel = nearestChannel(plan, p.x, size.width);
    _touchTracking = true;
    return true;
}

void ChannelGuideLayer::onTouchMoved(Touch* touch, Event* /*event*/)
{
    _touchTracking = true;
    if (!atomicLoad(AppState::getInstance()->spectrum_settings.guideVisible) || _selectedChannel < 0)
        return;
    const int channel = nearestChannel(currentGuide(), convertToNodeSpace(touch->getLocation()).x,
                                       getContentSize().width);
    // A -1 from a plan without channels leaves the selection unchanged.
    if (channel >= 0)
        _selectedChannel = channel;
}

void ChannelGuideLayer::onTouchEnded(Touch* /*touch*/, Event* /*event*/)
{
    _touchTracking = false;
    // The next draw applies the zoom for where the finger lifted.
    _dirty = true;
}

void ChannelGuideLayer::onTouchCancelled(Touch* /*touch*/, Event* /*event*/)
{
    _touchTracking = false;
}

bool ChannelGuideLayer::onExpandButtonTouchBegan(Touch* touch, Event* /*event*/)
{
    if (getNumberOfRunningActions() > 0 || currentGuide() == 0)
        return false;
    const Vec2 p = _expandIcon->convertToNodeSpace(touch->getLocation());
    const Size icon = _expandIcon->getContentSize();
    // The icon's content size is the half of the texture being shown, so only that half answers a
    // touch.
    return contains(Rect(0, 0, icon.width, icon.height), p);
}

void ChannelGuideLayer::onExpandButtonTouchEnded(Touch* /*touch*/, Event* /*event*/)
{
    SpectrumSettings& s = AppState::getInstance()->spectrum_settings;
    const bool visible = !atomicLoad(s.guideVisible);
    atomicStore(s.guideVisible, visible);
    // Showing the guide again starts with the buttons rather than an earlier popover.
    if (visible)
        _selectedChannel = -1;
}
