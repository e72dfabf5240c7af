#include "SpectrumMeasureLayer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

#include "AccessPointText.h"
#include "AppConstants.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "ChannelGuideLayer.h"
#include "Localization.h"
#include "RetryLock.h"
#include "Utf8Text.h"
#include "ValueFormat.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Label.h"
#include "cocos2d/LayerColor.h"

using namespace cocos2d;

const Color4B SpectrumMeasureLayer::kTextColour(192, 192, 192, 255);
const Color4B SpectrumMeasureLayer::kBackgroundColour(26, 26, 26, 166);

namespace {

// Sizes of one layout class: font, line gap, right and top margins.
struct Metrics {
    float fontSize, lineGap, rightMargin, topMargin;
};

Metrics metricsFor(int sizeClass)
{
    switch (sizeClass) {
    case 0:
        return {12, 2, 64, 7};
    case 1:
        return {12, 3, 73, 6};
    case 2:
        return {16, 3, 74, 12};
    default:
        return {16, 3, 64, 12};
    }
}

// "-12.34dBm", or "--" for a level that is not shown as a number.
std::string levelText(float dbm)
{
    return isShownLevel(dbm) ? formatFloat(dbm, 2) + "dBm" : std::string("--");
}

// The union of the labels that show text (an empty label still has a line's
// height, which would leave an empty band in the panel).
Rect unionOf(std::initializer_list<Label*> labels)
{
    Rect box;
    bool first = true;
    for (Label* label : labels) {
        if (label->getString().empty())
            continue;
        const Rect r = label->getBoundingBox();
        box = first ? r : box.unionWithRect(r);
        first = false;
    }
    return box;
}

// Where the panel, at `panel` now, goes beside the channel guide's
// `buttons`: the highest top edge, at most its own, at which it covers no
// button standing in its columns and its bottom edge stays on the pane (at
// or above 0). Right below a button it keeps up to `margin` from it, as far
// as the room beneath allows. A pane without such a place has the panel
// rest on its bottom edge, over the buttons it cannot avoid.
float topClearOf(const std::vector<Rect>& buttons, const Rect& panel, float margin)
{
    std::vector<Rect> inColumns;
    for (const Rect& button : buttons)
        if (button.getMinX() < panel.getMaxX() && panel.getMinX() < button.getMaxX())
            inColumns.push_back(button);
    const float height = panel.size.height;
    auto covers = [&](float top) {
        return std::any_of(inColumns.begin(), inColumns.end(), [&](const Rect& button) {
            return top - height < button.getMaxY() && button.getMinY() < top;
        });
    };
    // Where it stands, or right below one of them.
    std::vector<float> tops{panel.getMaxY()};
    for (const Rect& button : inColumns)
        tops.push_back(button.getMinY());
    std::sort(tops.begin(), tops.end(), std::greater<float>());
    for (float top : tops) {
        if (top > panel.getMaxY() || top < height || covers(top))
            continue;
        if (top == panel.getMaxY())
            return top;
        // What lies beneath: the highest button below it, or the pane's
        // bottom edge.
        float floor = 0;
        for (const Rect& button : inColumns)
            if (button.getMaxY() <= top - height)
                floor = std::max(floor, button.getMaxY());
        return std::max(top - margin, floor + height);
    }
    return std::min(panel.getMaxY(), height);
}

} // namespace

SpectrumMeasureLayer* SpectrumMeasureLayer::create()
{
    auto* layer = new (std::nothrow) SpectrumMeasureLayer();
    return autoreleaseOnInit(layer, layer && layer->init());
}

SpectrumMeasureLayer::~SpectrumMeasureLayer()
{
    CC_SAFE_RELEASE_NULL(_background);
    for (Label** label : {&_titleLine, &_gradeCaption, &_gradeValue, &_levelLine, &_marginLine})
        CC_SAFE_RELEASE_NULL(*label);
}

bool SpectrumMeasureLayer::init()
{
    if (!Layer::init())
        return false;
    const Metrics m = metricsFor(AppState::getInstance()->sizeClass.load());
    _fontSize = m.fontSize;
    _lineGap = m.lineGap;
    _rightMargin = m.rightMargin;
    _topMargin = m.topMargin;
    for (Label** label : {&_titleLine, &_gradeCaption, &_gradeValue, &_levelLine, &_marginLine}) {
        *label = Label::createWithTTF("", AppConstants::kRegularFontPath, _fontSize);
        if (!*label)
            return false;
        (*label)->retain();
        (*label)->setTextColor(kTextColour);
        (*label)->setAnchorPoint(Vec2(1, 1));
        (*label)->setAlignment(TextHAlignment::RIGHT);
        addChild(*label);
    }
    scheduleUpdate();
    return true;
}

Color4B SpectrumMeasureLayer::gradeColour(float percent)
{
    if (percent >= 80.0f)
        return Color4B(0, 255, 0, 255);
    if (percent >= 70.0f)
        return Color4B(255, 255, 0, 255);
    return Color4B(255, 0, 0, 255);
}

void SpectrumMeasureLayer::update(float dt)
{
    Layer::update(dt);
    AppState* state = AppState::getInstance();
    const int32_t band = atomicLoad(state->spectrum_settings.band);
    if (!atomicLoad(state->spectrum_settings.ssidInfoMode) || (band != 0 && band != 1)) {
        hide();
        return;
    }
    if (!_background) {
        _background = LayerColor::create(kBackgroundColour);
        _background->retain();
        addChild(_background, -1);
    }
    updateTexts();
    layout();
}

void SpectrumMeasureLayer::hide()
{
    if (_background) {
        _background->removeFromParentAndCleanup(true);
        CC_SAFE_RELEASE_NULL(_background);
    }
    for (Label* label : {_titleLine, _gradeCaption, _gradeValue, _levelLine, _marginLine})
        label->setOpacity(0);
}

void SpectrumMeasureLayer::updateTexts()
{
    AppState* state = AppState::getInstance();
    const int32_t band = atomicLoad(state->spectrum_settings.band);
    uint8_t product;
    {
        // The hardware description is replaced under the sweep mutex.
        RetryLock lock(state->sweepMutex);
        product = state->hardwareInfo.product;
    }
    const float noiseFloor = state->noiseFloorLevel.load();

    // Drawn every frame: a frame that finds the list taken keeps the texts
    // it has rather than wait for the data step.
    std::unique_lock<std::mutex> lock(state->accessPointMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    const ReportAccessPoint& chosen = state->reportAccessPoint;
    std::string ssid = ssidDisplayText(chosen.ssid, chosen.ssidLength);
    float level = NAN;
    float noiseMargin = NAN;
    float channelMargin = NAN;
    std::string grade = "--";
    Color4B gradeColour = kTextColour;
    for (const auto& ap : state->accessPoints) {
        if (!std::equal(std::begin(ap->bssid), std::end(ap->bssid), std::begin(chosen.bssid)))
            continue;
        ssid = ssidDisplayText(ap->ssid, ap->ssidLength);
        // A network of the other band has no level on this spectrum.
        if ((ap->band == 0 && band != 0) || (ap->band == 1 && band != 1))
            break;
        level = ap->rssi;
        if (!std::isnan(noiseFloor))
            noiseMargin = level - noiseFloor;
        if (!std::isnan(ap->channelLevel))
            channelMargin = level - ap->channelLevel;
        if (ap->graded) {
            grade = localizedString(gradeLetterKey(ap->grade));
            gradeColour = SpectrumMeasureLayer::gradeColour(ap->grade);
        }
        break;
    }

    if (!isZeroBssid(chosen.bssid)) {
        _titleLine->setString(ssid + "  " + bssidText(chosen.bssid));
        _gradeCaption->setString(localizedString("SPECTRUM_SSID_MEASURE_GRADE_LINE_2_1") + " ");
        _gradeValue->setString(grade);
        _gradeValue->setTextColor(gradeColour);
        _levelLine->setString(
            "  " + formatString(localizedString("SPECTRUM_SSID_MEASURE_GRADE_LINE_2_2").c_str(), levelText(level).c_str()));
        _marginLine->setString(formatString(localizedString("SPECTRUM_SSID_MEASURE_GRADE_LINE_3").c_str(),
                                            levelText(noiseMargin).c_str(), levelText(channelMargin).c_str()));
        return;
    }
    const bool quiet = product == 12 || state->channelGuidePopoverShown.load();
    _titleLine->setString(quiet ? std::string() : localizedString("SPECTRUM_SSID_MEASURE_NO_SSID_SELECTED"));
    for (Label* label : {_gradeCaption, _gradeValue, _levelLine, _marginLine})
        label->setString("");
}

void SpectrumMeasureLayer::placeLabels(float top)
{
    const float x = getContentSize().width - _rightMargin - _labelInsets.right;
    _titleLine->setPosition(x, top - _labelInsets.top);
    _levelLine->setPosition(x, _titleLine->getBoundingBox().getMinY() - _lineGap);
    _gradeValue->setPosition(_levelLine->getBoundingBox().getMinX(), _levelLine->getPositionY());
    _gradeCaption->setPosition(_gradeValue->getBoundingBox().getMinX(), _levelLine->getPositionY());
    _marginLine->setPosition(x, _gradeCaption->getBoundingBox().getMinY() - _lineGap);
}

void SpectrumMeasureLayer::layout()
{
    const Size size = getContentSize();
    const float firstTop = size.height - _topMargin;
    placeLabels(firstTop);
    Rect box = unionOf({_titleLine, _gradeCaption, _gradeValue, _levelLine, _marginLine});
    // The channel guide lies over the graph area from this pane's top edge
    // and is as wide as this pane: its buttons' boxes are in this layer's
    // coordinates.
    const Size panelSize(box.size.width + _labelInsets.left + _labelInsets.right,
                         box.size.height + _labelInsets.top + _labelInsets.bottom);
    const Rect panel(Vec2(box.getMinX() - _labelInsets.left, firstTop - panelSize.height), panelSize);
    const float top = topClearOf(ChannelGuideLayer::shownButtonBoxes(size), panel, _topMargin);
    if (top != firstTop) {
        placeLabels(top);
        box = unionOf({_titleLine, _gradeCaption, _gradeValue, _levelLine, _marginLine});
    }

    _background->setIgnoreAnchorPointForPosition(false);
    _background->setAnchorPoint(Vec2(1, 1));
    _background->setContentSize(panelSize);
    _background->setPosition(box.getMaxX() + _labelInsets.right, box.getMaxY() + _labelInsets.top);
    for (Label* label : {_titleLine, _gradeCaption, _gradeValue, _levelLine, _marginLine})
        label->setOpacity(255);
}
