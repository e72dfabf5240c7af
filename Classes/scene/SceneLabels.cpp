/*
 * Creates, places and fills the text readouts drawn over the graph: scales, trigger state and
 * cursor readouts. create makes kCount labels from sample texts. layout chooses which labels show
 * and where, from the cursor mode, spectrum or power mode and pane layout, and sets every opacity
 * once at the end. update then writes texts and colours from AppState, skipping groups whose
 * labels isShown reports as hidden; figures guarded by the sweep mutex are read under it. Column
 * widths are measured once, on the first layout, into static members that every instance shares.
 */
#include "SceneLabels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "AppConstants.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "Localization.h"
#include "RetryLock.h"
#include "ValueFormat.h"

using namespace cocos2d;

// Shared by all instances and filled by the first layout that finds the amplitude scale label.
SceneLabels::Widths SceneLabels::_widths;
bool SceneLabels::_widthsMeasured = false;

namespace {

constexpr int kLabelZOrder = 60;
const char* const kDelta = "\xCE\x94";    // Greek capital delta
const char* const kInfinity = "\xE2\x88\x9E";
const char* const kDegree = "\xC2\xB0";
const Color3B kLightYellow(255, 255, 130);
const Color3B kCyan(0, 255, 255);
// NaN marks a value that could not be computed; valueOrDashes shows it as "--".
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct LabelSpec {
    const char* text;
    Color3B color;
};

std::string delta(const char* rest)
{
    return std::string(kDelta) + rest;
}

// The sample texts and colours the labels are created with.
std::vector<LabelSpec> creationSpecs()
{
    // Static so the c_str pointers stored in the returned specs stay valid after the function
    // returns.
    static const std::string deltaHz = delta("Hz: 2500 MHz");
    static const std::string deltaDbm = delta("dBm: -100.00dBm");
    const Color3B red(255, 0, 0);
    const Color3B orange(255, 127, 0);
    return {
        {"A:10.00dBm/div", Color3B::WHITE},
        {"Hz:10.00GHz/div", Color3B::WHITE},
        {"TRIG?", kCyan},
        {"@Hz: 2500 MHz", red},
        {deltaHz.c_str(), red},
        {"@Hz: 2500 MHz", red},
        {deltaHz.c_str(), red},
        {"@dBm: -100.00dBm", orange},
        {deltaDbm.c_str(), orange},
        {"@dBm: -100.00dBm", Color3B(255, 0, 255)},
        {deltaDbm.c_str(), Color3B(255, 0, 255)},
        {"@dBm: -100.00dBm", Color3B(255, 255, 0)},
        {deltaDbm.c_str(), Color3B(255, 255, 0)},
    };
}

// "--" for a value that is not a number.
std::string valueOrDashes(float value, const std::string& text)
{
    return std::isnan(value) ? std::string("--") : text;
}

std::string autoPrecision(float value)
{
    return formatValueAutoPrecision(value, false);
}

// Readouts move in steps of 1/1000 of the width and 1/800 of the height.
float snap(float value, float extent, float steps)
{
    // Example: an extent of 500 over 1000 steps gives a step of 0.5, so 123.7 becomes 123.5. trunc
    // rounds toward zero, so -0.7 becomes -0.5.
    const float step = extent / steps;
    return std::trunc(value / step) * step;
}

Color3B channelColor(const PowerChannel& channel)
{
    return Color3B(channel.color[0], channel.color[1], channel.color[2]);
}

} // namespace

SceneLabels::~SceneLabels()
{
    for (Label*& label : _labels)
        CC_SAFE_RELEASE_NULL(label);
}

void SceneLabels::create(Node* parent, float fontSize)
{
    const std::vector<LabelSpec> specs = creationSpecs();
    for (int i = 0; i < kCount; ++i) {
        Label* label = Label::createWithTTF(specs[i].text, AppConstants::kRegularFontPath, fontSize, Size::ZERO,
                                            TextHAlignment::LEFT, TextVAlignment::TOP);
        // A label that cannot be made leaves its slot null; every method that touches a label
        // checks for that.
        if (!label)
            continue;
        label->retain();
        // Labels get a left-middle anchor at creation; place switches each label it shows to a
        // centre anchor.
        label->setAnchorPoint(Vec2(0.0f, 0.5f));
        label->setColor(specs[i].color);
        parent->addChild(label, kLabelZOrder);
        _labels[i] = label;
    }
}

void SceneLabels::bandLimits(int band, int subBand, float& low, float& high)
{
    static const float subGHz[8][2] = {{902, 928}, {755, 787}, {862, 869}, {916, 928},
                                       {917, 924}, {866, 928}, {299, 345}, {387, 464}};
    switch (band) {
    case 1:
        low = 5145;
        high = 5865;
        return;
    case 3:
        low = 5925;
        high = 7125;
        return;
    case 2: {
        // A sub-band outside 0..7 falls back to the first row; band 0 and any band not listed take
        // the default case.
        const int region = (subBand >= 0 && subBand < 8) ? subBand : 0;
        low = subGHz[region][0];
        high = subGHz[region][1];
        return;
    }
    default:
        low = 2400;
        high = 2500;
        return;
    }
}

void SceneLabels::measureWidths()
{
    // Widths are measured in the amplitude scale label's font. Without that label nothing is
    // measured and _widthsMeasured stays false, so the next layout tries again.
    Label* reference = _labels[AmplitudeScale];
    if (!reference)
        return;
    const TTFConfig& config = reference->getTTFConfig();
    auto width = [&config](const std::string& text) {
        Label* sample = Label::createWithTTF(text, config.fontFilePath, config.fontSize);
        return sample ? sample->getContentSize().width : 0.0f;
    };
    // Samples with X placeholders and the longest expected values give the widths. Each column
    // then takes the wider of its marker and delta readouts, so either fits.
    _widths.scale = width("A:XX.XXdBm/div");
    _widths.span = width("Hz:XX.XXGHz/div");
    _widths.trigger = width(localizedString("MAIN_SCENE_LABEL_UNCERTAIN_TRIGGER"));
    _widths.markerX = width("@Hz: 2500 MHz");
    _widths.deltaX = width(delta("Hz: 2500 MHz"));
    _widths.markerLevel = width("@dBm: -XXX.XX0dBm");
    _widths.deltaLevel = width(delta("dBm: -XXX.XXdBm"));
    _widths.xColumn = std::max(_widths.deltaX, _widths.markerX);
    _widths.levelColumn = std::max(_widths.deltaLevel, _widths.markerLevel);
    _widthsMeasured = true;
}

void SceneLabels::place(Index index, float x, float y, uint8_t alpha)
{
    if (Label* label = _labels[index]) {
        label->setAnchorPoint(Vec2(0.5f, 0.5f));
        label->setPosition(Vec2(x, y));
        _alphas[index] = alpha;
    }
}

void SceneLabels::setText(Index index, const std::string& text)
{
    if (_labels[index])
        _labels[index]->setString(text);
}

void SceneLabels::setColor(Index index, const Color3B& color)
{
    if (_labels[index])
        _labels[index]->setColor(color);
}

void SceneLabels::layout(float visibleFraction, const Geometry& geometry)
{
    if (!created())
        return;
    if (!_widthsMeasured)
        measureWidths();
    // The fraction is clamped to 0..1 and scaled, so 0.5 gives alpha 127.
    const uint8_t alpha = static_cast<uint8_t>(std::clamp(visibleFraction, 0.0f, 1.0f) * 255.0f);

    // Everything starts hidden; each case shows what it places. The
    // opacities are set once, at the end: a label set to 0 and back every
    // frame would ask for a frame every frame.
    std::fill(std::begin(_alphas), std::end(_alphas), uint8_t{0});
    placeAll(alpha, geometry);
    for (int i = 0; i < kCount; ++i)
        if (_labels[i])
            _labels[i]->setOpacity(_alphas[i]);
}

void SceneLabels::placeAll(uint8_t alpha, const Geometry& geometry)
{
    const Widths& k = _widths;
    const AppState* state = AppState::getInstance();
    const float ox = geometry.origin.x;
    const float oy = geometry.origin.y;
    const float w = geometry.size.width;
    const float b = geometry.barHeight;
    // Columns span only the width left of the fly button.
    const float W = w - geometry.flyButtonWidth;
    // Three text rows sit at 3/4, 1/2 and 1/4 of the bar height: a 40-point bar at y 0 gives 30,
    // 20 and 10.
    const float top = oy + b * 0.75f;
    const float middle = oy + b / 2;
    const float bottom = oy + b * 0.25f;

    const bool power = !state->isSpectrumMode();
    const CursorSettings& cursors = state->cursors;
    const bool cursorsOn = atomicLoad(cursors.on) != 0;
    const bool vertical = atomicLoad(cursors.verticalPair) != 0;
    const uint8_t paneLayout = atomicLoad(state->spectrum_settings.paneLayout);

    // Columns from the left with equal gaps, one of them before the first
    // column; the centres of the columns of the given widths.
    auto columns = [&](const std::vector<float>& widths) {
        float used = 0;
        for (float width : widths)
            used += width;
        // Example: W 600 and widths {100, 200} leave 300 over three gaps of 100, so the centres
        // are at ox + 150 and ox + 400.
        const float gap = (W - used) / static_cast<float>(widths.size() + 1);
        std::vector<float> centres;
        float x = ox + gap;
        for (float width : widths) {
            centres.push_back(x + width / 2);
            x += width + gap;
        }
        return centres;
    };
    // One label per column, all in row y.
    struct Column {
        Index index;
        float width;
    };
    auto row = [&](std::initializer_list<Column> items, float y) {
        std::vector<float> widths;
        for (const Column& item : items)
            widths.push_back(item.width);
        const std::vector<float> x = columns(widths);
        size_t i = 0;
        for (const Column& item : items)
            place(item.index, x[i++], y, alpha);
    };

    // Without cursors only power mode shows anything: the two scales at the edges and the trigger
    // in the middle.
    if (!cursorsOn) {
        if (power) {
            place(AmplitudeScale, ox + 5 + k.scale / 2, middle, alpha);
            place(TimeScale, ox + W - 5 - k.span / 2, middle, alpha);
            place(Trigger, ox + w / 2, middle, alpha);
        }
        return;
    }

    if (power) {
        // Power mode with cursors uses five columns, with the two readout columns wide enough for
        // either a level or an x readout.
        const float c = std::max(k.levelColumn, k.xColumn);
        const std::vector<float> x = columns({k.scale, c, k.trigger, c, k.span});
        place(AmplitudeScale, x[0], middle, alpha);
        place(Trigger, x[2], middle, alpha);
        place(TimeScale, x[4], middle, alpha);
        // The level readouts sit below the time readouts, or alone.
        const float levelRow = vertical ? bottom : middle;
        if (vertical) {
            place(MarkerX, x[1], top, alpha);
            place(DeltaX, x[3], top, alpha);
        }
        place(MarkerLevel0, x[1], levelRow, alpha);
        place(DeltaLevel0, x[3], levelRow, alpha);
        return;
    }

    // Pane layout 1 puts the level and x pairs in one row; layout 2 with horizontal cursors adds
    // the time pair beside the levels.
    const bool split = paneLayout == 2;
    if (paneLayout == 1)
        row({{MarkerLevel0, k.levelColumn}, {MarkerX, k.xColumn}, {DeltaLevel0, k.levelColumn}, {DeltaX, k.xColumn}},
            middle);
    else if (!vertical && split)
        row({{MarkerLevel0, k.markerLevel}, {MarkerTime, k.markerX}, {DeltaLevel0, k.deltaLevel},
             {DeltaTime, k.deltaX}},
            middle);
    else if (!vertical)
        row({{MarkerLevel0, k.markerLevel}, {DeltaLevel0, k.deltaLevel}}, middle);
    // Layout 1 and horizontal cursors are done here; vertical cursors continue below.
    if (paneLayout == 1 || !vertical)
        return;

    // Vertical cursors: one level pair per listed trace slot.
    std::vector<int> listed;
    // A slot is listed when its trace kind is neither None nor HeatMap.
    for (int slot = 0; slot < 3; ++slot) {
        const uint8_t kind = atomicLoad(state->spectrum_settings.traceKinds[slot]);
        if (kind != SpectrumSettings::None && kind != SpectrumSettings::HeatMap)
            listed.push_back(slot);
    }
    // With no listed trace, only the x readouts show, plus the time readouts when the layout is
    // split.
    if (listed.empty()) {
        if (split)
            row({{MarkerX, k.markerX}, {MarkerTime, k.markerX}, {DeltaX, k.deltaX}, {DeltaTime, k.deltaX}}, middle);
        else
            row({{MarkerX, k.markerX}, {DeltaX, k.deltaX}}, middle);
        return;
    }
    const std::vector<float> x = columns({k.markerX, k.markerLevel, k.deltaX, k.deltaLevel});
    place(MarkerX, x[0], split ? top : middle, alpha);
    place(DeltaX, x[2], split ? top : middle, alpha);
    if (split) {
        place(MarkerTime, x[0], bottom, alpha);
        place(DeltaTime, x[2], bottom, alpha);
    }
    std::vector<float> rows;
    // One listed trace uses the middle row, two use the top and bottom rows, and three use all
    // rows.
    if (listed.size() == 1)
        rows = {middle};
    else if (listed.size() == 2)
        rows = {top, bottom};
    else
        rows = {top, middle, bottom};
    for (size_t i = 0; i < listed.size(); ++i) {
        const int slot = listed[i];
        // Each slot's marker and delta labels sit two Index values apart, counting from
        // MarkerLevel0 and DeltaLevel0, so slot 2 uses MarkerLevel0 + 4.
        place(static_cast<Index>(MarkerLevel0 + 2 * slot), x[1], rows[i], alpha);
        place(static_cast<Index>(DeltaLevel0 + 2 * slot), x[3], rows[i], alpha);
    }
}

void SceneLabels::update(const Geometry& geometry)
{
    if (!created())
        return;
    const AppState* state = AppState::getInstance();
    // Graph width, and graph height above the bar, each less 2.
    const float gw = geometry.size.width - 2;
    const float gh = geometry.size.height - geometry.barHeight - 2;
    const bool power = !state->isSpectrumMode();

    updatePowerScales();
    updateTrigger();

    // When none of these readouts is shown, the cursor texts are not computed.
    const bool readouts = isShown(MarkerX) || isShown(MarkerLevel0) || isShown(MarkerLevel1) ||
                          isShown(MarkerLevel2) || isShown(MarkerTime) || isShown(DeltaTime);
    if (!readouts)
        return;
    const uint8_t paneLayout = atomicLoad(state->spectrum_settings.paneLayout);
    // Spectrum pane layouts 1 and 2 get the waterfall readouts. Layout 2 goes on to the cursor
    // readouts, which may set MarkerLevel0 and DeltaLevel0 again, leaving the time texts in
    // MarkerTime and DeltaTime.
    if (!power && (paneLayout == 1 || paneLayout == 2)) {
        updateWaterfallReadouts(gw, paneLayout == 2);
        if (paneLayout == 1)
            return;
    }
    if (atomicLoad(state->cursors.verticalPair) == 0)
        updateAmplitudeCursors(gh, power);
    else
        updateVerticalCursors(gw, power);
}

void SceneLabels::updatePowerScales()
{
    AppState* state = AppState::getInstance();
    const bool watts = atomicLoad(state->common_settings.unitsWatts) != 0;
    float range = kNaN;
    float timeScale = kNaN;
    {
        RetryLock lock(state->sweepMutex);
        const HardwareInfo& hardware = state->hardwareInfo;
        // The range is one of eight divisions of the hardware power range: top 20 and bottom -60
        // give 10 per division.
        range = (hardware.powerRange.top - hardware.powerRange.bottom) * 0.125f;
        const std::vector<float>& scales = hardware.timeScales;
        if (!scales.empty()) {
            // The stored index is clamped into the list; an empty list leaves NaN, which shows as
            // "--".
            const int index = std::clamp<int>(state->power_setting.timeScaleIndex, 0,
                                              static_cast<int>(scales.size()) - 1);
            timeScale = scales[index];
        }
    }
    if (isShown(AmplitudeScale)) {
        if (watts)
            setText(AmplitudeScale,
                    "A:" + valueOrDashes(range, formatValueWithUnit(dbmToMilliwatt(range) * 0.001f, 2)) + "W/div");
        else
            setText(AmplitudeScale, "A:" + valueOrDashes(range, formatFloat(range, 2)) + "dBm/div");
    }
    if (isShown(TimeScale))
        setText(TimeScale, "T:" + valueOrDashes(timeScale, formatValueWithUnit(timeScale, 0)) + "sec/div");
}

void SceneLabels::updateTrigger()
{
    if (!isShown(Trigger))
        return;
    AppState* state = AppState::getInstance();
    bool fast;
    {
        RetryLock lock(state->sweepMutex);
        fast = state->isFastTimeScale();
    }
    // A fast time scale shows no trigger text.
    if (fast) {
        setText(Trigger, "");
        return;
    }
    // Statuses 0 and 2 have fixed texts, and status 1 depends on the auto-trigger setting. Any
    // other status leaves the text unchanged.
    switch (state->triggerStatus.load()) {
    case 0:
        setText(Trigger, localizedString("MAIN_SCENE_LABEL_TRIGGERED"));
        break;
    case 1:
        setText(Trigger, localizedString(atomicLoad(state->power_setting.triggerAuto)
                                             ? "MAIN_SCENE_LABEL_AUTO_TRIGGER"
                                             : "MAIN_SCENE_LABEL_UNCERTAIN_TRIGGER"));
        break;
    case 2:
        setText(Trigger, localizedString("MAIN_SCENE_LABEL_UNCERTAIN_TRIGGER"));
        break;
    default:
        break;
    }
}

void SceneLabels::updateFrequencyReadouts(float gw)
{
    const AppState* state = AppState::getInstance();
    const CursorSettings::Pair pair = state->cursors.positions[CursorSettings::Vertical];
    // The selected cursor is the reference for the marker; the other cursor gives the difference.
    const int s = state->cursors.selected ? 1 : 0;
    const float reference = s ? pair.second : pair.first;
    const float other = s ? pair.first : pair.second;
    float low, high;
    bandLimits(atomicLoad(state->spectrum_settings.band), atomicLoad(state->spectrum_settings.subBand), low, high);
    const float xs = gw * reference;
    const float xo = gw * other;
    // The band's limits are in MHz and span is in Hz: band 0 spans 100 MHz, so 1e8 Hz.
    const double span = (static_cast<double>(high) - low) * 1e6;
    // Example: gw 1000 and reference 0.5 give xs 500, already on the 1-point grid, so f = 500 *
    // 1e8 / 1000 + 2.4e9 = 2.45e9 Hz for band 0.
    const float f = static_cast<float>(snap(xs, gw, 1000) * span / gw + low * 1e6);
    const float df = static_cast<float>(std::fabs(snap(xs - xo, gw, 1000)) * span / gw);
    setText(MarkerX, "@Hz: " + valueOrDashes(f, autoPrecision(f)) + "Hz");
    // A NaN difference fails df >= 0 and shows kInfinity.
    setText(DeltaX, delta("Hz: ") + (df >= 0 ? autoPrecision(df) : std::string(kInfinity)) + "Hz");
}

void SceneLabels::updateWaterfallReadouts(float gw, bool split)
{
    const AppState* state = AppState::getInstance();
    updateFrequencyReadouts(gw);
    const CursorSettings::Pair pair = state->cursors.positions[CursorSettings::Time];
    const int s = state->cursors.selected ? 1 : 0;
    const float reference = s ? pair.second : pair.first;
    const float other = s ? pair.first : pair.second;
    // The span is clamped to 60000..10800000 and divided by 1000 for seconds. A span of 600000 and
    // reference 0.25 give t = 600000 * 0.75 / 1000 = 450 s.
    const float span = static_cast<float>(std::clamp<int64_t>(state->waterfallSpan.load(), 60000, 10800000));
    const float t = span * (1 - reference) / 1000;
    const float dt = std::fabs(reference - other) * span / 1000;
    const std::string marker = "@t: " + autoPrecision(t) + "s";
    const std::string difference = delta("t: ") + autoPrecision(dt) + "s";
    setText(MarkerLevel0, marker);
    setText(DeltaLevel0, difference);
    // The split layout also writes the same texts to the time labels.
    if (split) {
        setText(MarkerTime, marker);
        setText(DeltaTime, difference);
    }
    setColor(MarkerX, kLightYellow);
    setColor(DeltaX, kLightYellow);
    // Frequency readouts take light yellow and time readouts cyan.
    for (Index index : {MarkerLevel0, DeltaLevel0, MarkerTime, DeltaTime})
        setColor(index, kCyan);
}

void SceneLabels::updateAmplitudeCursors(float gh, bool power)
{
    AppState* state = AppState::getInstance();
    const CursorSettings& cursors = state->cursors;
    const CursorSettings::Pair pair = cursors.positions[CursorSettings::Level];
    const int s = cursors.selected ? 1 : 0;
    const float reference = s ? pair.second : pair.first;
    const float other = s ? pair.first : pair.second;
    const bool watts = atomicLoad(state->common_settings.unitsWatts) != 0;
    // cursorChannel 1 chooses the reference channel's colour and ground offset; any other value
    // chooses the power channel.
    const PowerChannel& channel =
        atomicLoad(state->power_setting.cursorChannel) == 1 ? state->reference_channel : state->power_channel;
    const Color3B color = power ? channelColor(channel) : kLightYellow;
    const float groundOffset = power ? channel.groundOffset : 0.0f;
    // Spectrum mode always uses unit type 0, the level readout.
    const uint8_t unitType = power ? cursors.horizontalUnitType : 0;
    const uint8_t option = cursors.horizontalUnitOption;
    setColor(MarkerLevel0, color);
    setColor(DeltaLevel0, color);

    if (unitType == 0) {
        // Spectrum mode maps positions against the visible range. Power mode replaces it with the
        // hardware power range, read together with the offset under the sweep mutex.
        float bottom = state->visibleRangeBottom.load();
        float top = state->visibleRangeTop.load();
        float offset;
        {
            RetryLock lock(state->sweepMutex);
            offset = state->amplitudeOffset();
            if (power) {
                bottom = state->hardwareInfo.powerRange.bottom;
                top = state->hardwareInfo.powerRange.top;
            }
        }
        // Example: gh 400, p 0.5, no ground offset, bottom -100 and top 0 give 200 on the
        // 0.5-point grid, so the level is -100 + 200 * 100 / 400 = -50 before the offset.
        auto level = [&](float p) { return snap(gh * p - groundOffset, gh, 800) * (top - bottom) / gh + bottom; };
        const float ls = level(reference) + offset;
        const float lo = level(other) + offset;
        const float d = std::fabs(lo - ls);
        const unsigned decimals = power ? 2 : 1;
        if (watts) {
            const float ws = dbmToMilliwatt(ls) * 0.001f;
            // The watt difference is taken between the two linear powers, not from the dB
            // difference.
            const float dw = std::fabs(dbmToMilliwatt(lo) - dbmToMilliwatt(ls)) * 0.001f;
            setText(MarkerLevel0, "@W:" + valueOrDashes(ws, autoPrecision(ws)) + "W");
            setText(DeltaLevel0, delta("W:") + (dw >= 0 ? autoPrecision(dw) : std::string(kInfinity)) + "W");
        } else {
            setText(MarkerLevel0, "@dBm:" + valueOrDashes(ls, formatFloat(ls, decimals)) + "dBm");
            setText(DeltaLevel0,
                    delta("dBm:") + (d >= 0 ? formatFloat(d, decimals) + "dB" : std::string(kInfinity)));
        }
        return;
    }
    // Unit types other than 0 and 2 leave the level texts as they were.
    if (unitType != 2)
        return;

    float r = kNaN;
    float dr = kNaN;
    if (option == 0) {
        // Option 0 gives a percent of graph height, so reference 0.25 gives 25 %. The difference
        // always uses second minus first, whichever cursor is selected.
        r = snap(gh * reference, gh, 800) * 100 / gh;
        dr = std::fabs(snap(gh * pair.second - gh * pair.first, gh, 800)) * 100 / gh;
    } else if (option == 1) {
        const CursorSettings::Pair interval = cursors.positions[CursorSettings::LevelReference];
        const float a = gh * interval.first;
        const float c = gh * interval.second;
        // Option 1 is relative to the LevelReference pair: ends at 100 and 300 make a 200-point
        // range, so a cursor at 200 reads 50 %. Equal ends leave NaN, which shows as "--" and
        // kInfinity.
        if (a != c) {
            const float range = snap(c - a, gh, 800);
            r = snap(gh * reference - a, gh, 800) / range * 100;
            dr = std::fabs(snap(gh * pair.second - gh * pair.first, gh, 800) / range * 100);
        }
    }
    if (watts) {
        setText(MarkerLevel0, "@W:" + valueOrDashes(r, autoPrecision(r)) + "%");
        setText(DeltaLevel0, delta("W:") + (dr >= 0 ? autoPrecision(dr) + "%" : std::string(kInfinity)));
    } else {
        setText(MarkerLevel0, "@dBm:" + valueOrDashes(r, formatFloat(r, 2)) + "%");
        setText(DeltaLevel0, delta("dBm:") + (dr >= 0 ? formatFloat(dr, 2) + "%" : std::string(kInfinity)));
    }
}

void SceneLabels::updateVerticalCursors(float gw, bool power)
{
    AppState* state = AppState::getInstance();
    const CursorSettings& cursors = state->cursors;
    const int s = cursors.selected ? 1 : 0;
    const bool watts = atomicLoad(state->common_settings.unitsWatts) != 0;

    // Level readouts of one trace kind (index into the cursor readouts).
    // The traces hold levels as measured; what is shown carries the
    // amplitude offset, as the axis and the amplitude cursors do.
    float levels[5][2];
    float offset;
    std::vector<float> timeScales;
    {
        RetryLock lock(state->sweepMutex);
        // Ten floats copied row by row fill levels[5][2] in one step while the lock is held, so
        // the formatting below works on a snapshot.
        std::copy(&state->peakTable.cursorLevels[0][0], &state->peakTable.cursorLevels[0][0] + 10, &levels[0][0]);
        offset = state->amplitudeOffset();
        timeScales = state->hardwareInfo.timeScales;
    }
    // kind selects the row of levels; s picks the selected cursor's column and 1 - s the other's.
    auto levelTexts = [&](Index marker, Index difference, int kind, unsigned decimals) {
        const float ls = levels[kind][s] + offset;
        const float lo = levels[kind][1 - s] + offset;
        if (watts) {
            const float ws = dbmToMilliwatt(ls) * 0.001f;
            const float dw = std::fabs(dbmToMilliwatt(lo) - dbmToMilliwatt(ls)) * 0.001f;
            setText(marker, "@W:" + valueOrDashes(ws, autoPrecision(ws)) + "W");
            setText(difference, "Ws:" + valueOrDashes(dw, autoPrecision(dw)) + "W");
        } else {
            const float d = std::fabs(lo - ls);
            setText(marker, "@dBm:" + valueOrDashes(ls, formatFloat(ls, decimals)) + "dBm");
            setText(difference,
                    delta("dBm:") + (d >= 0 ? formatFloat(d, decimals) + "dB" : std::string(kInfinity)));
        }
    };

    if (power) {
        const PowerChannel& channel =
            atomicLoad(state->power_setting.cursorChannel) == 1 ? state->reference_channel : state->power_channel;
        for (Index index : {MarkerLevel0, DeltaLevel0, MarkerX, DeltaX})
            setColor(index, channelColor(channel));
        // Power mode shows the first level row with two decimals, coloured like the chosen
        // channel.
        levelTexts(MarkerLevel0, DeltaLevel0, 0, 2);
    } else {
        for (int slot = 0; slot < 3; ++slot) {
            const uint8_t kind = atomicLoad(state->spectrum_settings.traceKinds[slot]);
            // Kinds 1 to 5 map to row kind - 1 of levels and traceColors; other kinds leave that
            // slot's labels unchanged.
            if (kind < 1 || kind > 5)
                continue;
            const uint8_t* rgb = state->spectrum_settings.traceColors[kind - 1];
            const Index marker = static_cast<Index>(MarkerLevel0 + 2 * slot);
            const Index difference = static_cast<Index>(DeltaLevel0 + 2 * slot);
            setColor(marker, Color3B(rgb[0], rgb[1], rgb[2]));
            setColor(difference, Color3B(rgb[0], rgb[1], rgb[2]));
            levelTexts(marker, difference, kind - 1, 1);
        }
        setColor(MarkerX, kLightYellow);
        setColor(DeltaX, kLightYellow);
    }

    const CursorSettings::Pair pair = cursors.positions[CursorSettings::Vertical];
    const float reference = s ? pair.second : pair.first;
    const float other = s ? pair.first : pair.second;
    // Spectrum mode uses unit type 0, which leads to the frequency readouts.
    const uint8_t unitType = power ? cursors.verticalUnitType : 0;
    const uint8_t option = cursors.verticalUnitOption;

    if (unitType == 0) {
        if (!power) {
            updateFrequencyReadouts(gw);
            return;
        }
        float span = 1.0f;
        if (!timeScales.empty()) {
            const int index =
                std::clamp<int>(state->power_setting.timeScaleIndex, 0, static_cast<int>(timeScales.size()) - 1);
            // The span is ten divisions of the chosen time scale; with no scales it stays 1.
            span = timeScales[index] * 10;
        }
        // x0 is where time zero falls: the centre shifted by the trigger position and capped at
        // gw. Example: gw 1000, span 0.01 s and trigger position 0.001 give x0 = 500 - 100 = 400,
        // and a reference at 0.6 reads (600 - 400) * 0.01 / 1000 = 0.002 s.
        const float x0 = std::min(gw / 2 - gw / span * atomicLoad(state->power_setting.triggerPosition), gw);
        const float t = snap(gw * reference - x0, gw, 1000) * span / gw;
        const float to = snap(gw * other - x0, gw, 1000) * span / gw;
        float v = t;
        float dv = std::fabs(to - t);
        std::string unit = "s";
        if (option == 1) {
            // Option 1 shows reciprocals in Hz. A zero t reads 0, and equal cursors give -1, which
            // shows as kInfinity.
            v = t == 0 ? 0.0f : std::fabs(1 / t);
            dv = t == to ? -1.0f : std::fabs(1 / (to - t));
            unit = "Hz";
        }
        setText(MarkerX, "@t: " + valueOrDashes(v, autoPrecision(v)) + unit);
        setText(DeltaX, delta("t: ") + (dv >= 0 ? autoPrecision(dv) : std::string(kInfinity)) + unit);
        return;
    }
    if (unitType != 1 && unitType != 2)
        return;

    // Phase in degrees (type 1) or ratio in percent (type 2).
    const float full = unitType == 1 ? 360.0f : 100.0f;
    const char* unit = unitType == 1 ? kDegree : "%";
    float value = kNaN;
    float difference = kNaN;
    if (option == 0) {
        // Option 0 maps the full width to -full..+full: type 1, gw 1000 and reference 0.75 give
        // 750 * 720 / 1000 - 360 = 180.
        value = snap(gw * reference, gw, 1000) * 2 * full / gw - full;
        difference = std::fabs(snap(gw * pair.second - gw * pair.first, gw, 1000)) * 2 * full / gw;
    } else if (option == 1) {
        const CursorSettings::Pair interval = cursors.positions[CursorSettings::VerticalReference];
        const float a = gw * interval.first;
        const float c = gw * interval.second;
        // Option 1 is relative to the VerticalReference pair; equal ends leave NaN.
        if (a != c) {
            const float range = snap(c - a, gw, 1000);
            value = snap(gw * reference - a, gw, 1000) / range * full;
            difference = std::fabs(snap(gw * pair.second - gw * pair.first, gw, 1000) / range * full);
        }
    }
    setText(MarkerX, "@t:" + valueOrDashes(value, autoPrecision(value)) + unit);
    setText(DeltaX, delta("t:") + (difference >= 0 ? autoPrecision(difference) + unit : std::string(kInfinity)));
}
