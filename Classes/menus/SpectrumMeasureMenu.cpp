/*
 * Implements the spectrum measurement menu. Static rules convert between stored settings and
 * slider percents, picker rows and localized text. init builds only the rows the accessory and the
 * scan state allow, layoutRow sizes them, and refresh copies the spectrum settings into the
 * widgets. Handlers and picker callbacks store settings atomically and then ask for a refresh, so
 * widgets change through refresh, except that a peak slider rewrites its own row at once. One
 * picker serves both the peak-trace choice and the three guide bands: _pickerTag, set as a picker
 * opens, tells numberOfRows, titleForRow and pickerViewDidClose which of them is showing.
 */
#include "SpectrumMeasureMenu.h"

#include <algorithm>
#include <cmath>

#include "SceneServices.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "Localization.h"
#include "PickerViewMenu.h"
#include "RetryLock.h"

using namespace cocos2d;

namespace {

// Returned unlocalized for any kind, plan or picker row outside the tables below.
constexpr const char* kUnknown = "UNKNOWN";
// The title column fits two lines of this; the value column two digits.
constexpr const char* kTitleColumnText = "CHANNEL \n(ON TOP): ";
constexpr const char* kValueColumnText = "  99";

// Indexed by trace kind; waveKey bounds the index by SpectrumSettings::HeatMap rather than by this
// table's size, so the table needs one entry for each kind up to it.
const char* const kWaveKeys[] = {"SPECTRUM_WAVE_NONE",    "SPECTRUM_WAVE_RAW",      "SPECTRUM_WAVE_DECAY",
                                 "SPECTRUM_WAVE_AVERAGE", "SPECTRUM_WAVE_MAX_HOLD", "SPECTRUM_WAVE_MIN_HOLD",
                                 "SPECTRUM_WAVE_HEAT_MAP"};

// Plan ids 0 to 13.
const char* const kGuideKeys[] = {"SPECTRUM_MEASURE_GUIDE_NONE",
                                  "SPECTRUM_MEASURE_GUIDE_B",
                                  "SPECTRUM_MEASURE_GUIDE_G",
                                  "SPECTRUM_MEASURE_GUIDE_2_4GHZ_20MHZ",
                                  "SPECTRUM_MEASURE_GUIDE_2_4GHZ_40MHZ_BELOW",
                                  "SPECTRUM_MEASURE_GUIDE_2_4GHZ_40MHZ_ABOVE",
                                  "SPECTRUM_MEASURE_GUIDE_ZIGBEE",
                                  "SPECTRUM_MEASURE_GUIDE_SES_CUSTOM",
                                  "SPECTRUM_MEASURE_GUIDE_5GHZ_20MHZ",
                                  "SPECTRUM_MEASURE_GUIDE_5GHZ_40MHZ",
                                  "SPECTRUM_MEASURE_GUIDE_5GHZ_80MHZ",
                                  "SPECTRUM_MEASURE_GUIDE_5GHZ_160MHZ",
                                  "SPECTRUM_MEASURE_GUIDE_6E_80MHZ",
                                  "SPECTRUM_MEASURE_GUIDE_6E_160MHZ"};

// Peak-row titles of trace kinds 0 to 6 (none and heat map mark no peaks).
const char* const kPeakTitleKeys[] = {"SPECTRUM_MEASURE_PEAKS_NONE_TITLE",     "SPECTRUM_MEASURE_PEAKS_RAW_TITLE",
                                      "SPECTRUM_MEASURE_PEAKS_DECAY_TITLE",    "SPECTRUM_MEASURE_PEAKS_AVERAGE_TITLE",
                                      "SPECTRUM_MEASURE_PEAKS_MAX_HOLD_TITLE", "SPECTRUM_MEASURE_PEAKS_MIN_HOLD_TITLE",
                                      "SPECTRUM_MEASURE_PEAKS_NONE_TITLE"};
// Waterfall-layout peak-row titles by row: row 0 horizontal, row 1 vertical, row 2 the none title,
// since that row stores no count.
const char* const kWaterfallPeakTitleKeys[] = {"SPECTRUM_MEASURE_PEAKS_HORZ_TITLE", "SPECTRUM_MEASURE_PEAKS_VERT_TITLE",
                                               "SPECTRUM_MEASURE_PEAKS_NONE_TITLE"};

// A guide picker's first plan after row 0 (none), and its row count.
struct GuideRange {
    // Plan id shown at picker row 1; row r shows firstPlan + r - 1.
    int firstPlan;
    // Counts row 0 as well, so plans firstPlan to firstPlan + rows - 2 are reachable: the 2.4 GHz
    // picker offers plans 1 to 7.
    unsigned rows;
};

GuideRange guideRange(SpectrumMeasureMenu::PickerTag tag)
{
    switch (tag) {
    case SpectrumMeasureMenu::Guide2_4GHzPicker:
        return {1, 8};
    case SpectrumMeasureMenu::Guide5GHzPicker:
        return {8, 5};
    case SpectrumMeasureMenu::Guide6GHzPicker:
        return {12, 3};
    // NoPicker and the peak picker have no guide rows; a zero count sends every guide lookup to
    // row 0 and plan 0.
    default:
        return {0, 0};
    }
}

// Kinds Raw to MinHold each store a peak count, at index kind - 1 of the peak-count table.
bool isPeakKind(int kind)
{
    return kind >= SpectrumSettings::Raw && kind <= SpectrumSettings::MinHold;
}

// No trace and the heat map have no peaks: their slider is dimmed. Any
// other kind, one the menu does not know included, keeps a live slider
// (whose count reads 0 unless the kind has peaks).
bool dimsPeakSlider(int kind)
{
    return kind == SpectrumSettings::None || kind == SpectrumSettings::HeatMap;
}

} // namespace

// --- rules ------------------------------------------------------------------------

std::string SpectrumMeasureMenu::waveKey(int kind)
{
    // Negative or too-large kinds read UNKNOWN instead of indexing past kWaveKeys.
    if (kind < 0 || kind > SpectrumSettings::HeatMap)
        return kUnknown;
    return localizedString(kWaveKeys[kind]);
}

std::string SpectrumMeasureMenu::guideKey(int planId)
{
    // Bounded by the table size: plan ids 0 to 13 have text, and 14 reads UNKNOWN.
    if (planId < 0 || planId >= static_cast<int>(std::size(kGuideKeys)))
        return kUnknown;
    return localizedString(kGuideKeys[planId]);
}

int SpectrumMeasureMenu::traceKindForRow(unsigned row)
{
    // Identity on rows 1 to 6; row 0 and any row past 6 give kind 0 (none).
    return row >= 1 && row <= 6 ? static_cast<int>(row) : 0;
}

int SpectrumMeasureMenu::peakCountForKind(int kind)
{
    if (!isPeakKind(kind))
        return 0;
    // Index kind - 1, so the first peak kind reads element 0.
    return atomicLoad(AppState::getInstance()->spectrum_settings.peakCounts[kind - 1]);
}

void SpectrumMeasureMenu::setPeakCountForKind(int kind, int count)
{
    if (!isPeakKind(kind))
        return;
    // The count is clamped before narrowing to a byte, so 9 stores 5 and -1 stores 0; a kind
    // without peaks stores nothing.
    atomicStore(AppState::getInstance()->spectrum_settings.peakCounts[kind - 1],
                static_cast<uint8_t>(std::clamp(count, 0, kMaxPeaks)));
}

int SpectrumMeasureMenu::peaksForPercent(int percent)
{
    // Truncates percent × 0.05 after clamping: 39 % gives 1, 40 % gives 2, 100 % gives 5.
    return static_cast<int>(static_cast<float>(std::clamp(percent, 0, 100)) * 0.05f);
}

int SpectrumMeasureMenu::percentForPeaks(int count)
{
    // Inverse of peaksForPercent at multiples of 20: 3 peaks sit at 60 %, which reads back as 3.
    return std::clamp(count, 0, kMaxPeaks) * 20;
}

int SpectrumMeasureMenu::planForGuideRow(PickerTag tag, unsigned row)
{
    const GuideRange range = guideRange(tag);
    // Row 0 and rows past the band's last give plan 0 (none). With the 5 GHz picker (first plan 8,
    // 5 rows), row 1 gives 8, row 4 gives 11 and row 5 gives 0.
    if (row == 0 || row >= range.rows)
        return 0;
    return range.firstPlan + static_cast<int>(row) - 1;
}

unsigned SpectrumMeasureMenu::guideRowForPlan(PickerTag tag, int planId)
{
    const GuideRange range = guideRange(tag);
    // Inverse of planForGuideRow: plan 11 opens the 5 GHz picker at row 4, while plan 3, a 2.4 GHz
    // plan, gives -4 and so row 0.
    const int row = planId - range.firstPlan + 1;
    return row >= 1 && row < static_cast<int>(range.rows) ? static_cast<unsigned>(row) : 0;
}

int SpectrumMeasureMenu::traceKind(int slot)
{
    // No range check; the callers here pass slots 0 to 2 only.
    return atomicLoad(AppState::getInstance()->spectrum_settings.traceKinds[slot]);
}

bool SpectrumMeasureMenu::waterfallLayout()
{
    // Only pane layout 1 counts; layout 2, both panes in SpectrumMenu, uses the per-trace peak
    // rows.
    return atomicLoad(AppState::getInstance()->spectrum_settings.paneLayout) == 1;
}

void SpectrumMeasureMenu::countChange()
{
    // One settings change is counted per call, whatever was changed.
    AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
}

// --- rows -------------------------------------------------------------------------

bool SpectrumMeasureMenu::init()
{
    if (!MenuLayer::init())
        return false;
    AppState* state = AppState::getInstance();
    bool guide2_4GHz, guide5GHz, guide6GHz, anySsid;
    {
        // The hardware flags are copied out under the sweep lock, so the widgets are built without
        // holding it.
        RetryLock lock(state->sweepMutex);
        const HardwareInfo& hardware = state->hardwareInfo;
        // The 2.4 GHz guide row needs supportSsid[1] or the 2.4 GHz band flag, and the 5 GHz row
        // needs supportSsid[2] or its band flag; the 6E row needs its band flag only.
        guide2_4GHz = hardware.supportSsid[1] || hardware.support_2p4GHz;
        guide5GHz = hardware.supportSsid[2] || hardware.support_5GHz;
        guide6GHz = hardware.support_6E;
        anySsid = hardware.supportsAnySsid();
    }

    _w.peaksRow = addMenuRow();
    _w.peaksTitle = addLabel(_w.peaksRow, localizedString("SPECTRUM_MEASURE_PEAKS_TOP_TITLE"));
    _w.peaksButton =
        addButton(_w.peaksRow, localizedString("SPECTRUM_WAVE_NONE"), [this] { openPeakTracePicker(); });
    buildPeakRows();
    buildGuideRows(guide2_4GHz, guide5GHz, guide6GHz);
    // The rows about the networks found exist only when scanning is on as
    // the menu opens.
    if (atomicLoad(state->spectrum_settings.ssidScanOn) && anySsid) {
        buildSsidInfoRow();
        buildSiteEvaluationRow();
    }

    // Labels of rows that were not built are null, and the loop skips them.
    for (ui::Text* label : {_w.peaksTitle, _w.peakRows[0].title, _w.peakRows[1].title, _w.peakRows[2].title,
                            _w.peakRows[0].value, _w.peakRows[1].value, _w.peakRows[2].value, _w.guideRows[0].title,
                            _w.guideRows[1].title, _w.guideRows[2].title, _w.ssidInfoTitle})
        if (label)
            label->setTextHorizontalAlignment(TextHAlignment::CENTER);
    return true;
}

void SpectrumMeasureMenu::buildPeakRows()
{
    // These are starting texts only; refresh, through updatePeakRow, rewrites each row's title and
    // value.
    const char* const initialValues[kPeakRowCount] = {"1", "2", "3"};
    for (int i = 0; i < kPeakRowCount; ++i)
        _w.peakRows[i] = addSliderRow(localizedString("SPECTRUM_MEASURE_PEAKS_TOP_TITLE"), initialValues[i],
                                      [this](Ref* sender, ui::Slider::EventType type) { onPeakSlider(sender, type); });
}

void SpectrumMeasureMenu::buildGuideRows(bool guide2_4GHz, bool guide5GHz, bool guide6GHz)
{
    struct Guide {
        bool built;
        const char* titleKey;
        PickerTag tag;
    };
    // Index i is also the guideRows index and the plans index in refresh, so the order 2.4, 5, 6
    // GHz must be the same in all three places.
    const Guide guides[3] = {{guide2_4GHz, "SPECTRUM_MEASURE_GUIDE_2_4GHZ_TITLE", Guide2_4GHzPicker},
                             {guide5GHz, "SPECTRUM_MEASURE_GUIDE_5GHZ_TITLE", Guide5GHzPicker},
                             {guide6GHz, "SPECTRUM_MEASURE_GUIDE_6E_TITLE", Guide6GHzPicker}};
    for (int i = 0; i < 3; ++i) {
        // An unsupported band leaves its GuideRow all null; layoutRow and refresh skip it.
        if (!guides[i].built)
            continue;
        Widgets::GuideRow& guide = _w.guideRows[i];
        const PickerTag tag = guides[i].tag;
        guide.row = addMenuRow();
        guide.title = addLabel(guide.row, localizedString(guides[i].titleKey));
        // Any plan text serves as the first title, since refresh sets the stored plan's. The tag
        // is captured by value, so each button opens its own band's picker.
        guide.button = addButton(guide.row, localizedString("SPECTRUM_MEASURE_GUIDE_2_4GHZ_40MHZ_BELOW"),
                                 [this, tag] { openGuidePicker(tag); });
    }
}

void SpectrumMeasureMenu::buildSsidInfoRow()
{
    _w.ssidInfoRow = addMenuRow();
    _w.ssidInfoTitle = addLabel(_w.ssidInfoRow, localizedString("SPECTRUM_MEASURE_SSID_INFO_BUTTON"));
    _w.ssidInfoOffButton = addButton(_w.ssidInfoRow, localizedString("BUTTON_OFF"), [this] { onSsidInfoOffButton(); });
    _w.ssidInfoOnButton = addButton(_w.ssidInfoRow, localizedString("BUTTON_ON"), [this] { onSsidInfoOnButton(); });
}

void SpectrumMeasureMenu::buildSiteEvaluationRow()
{
    _w.siteEvaluationRow = addMenuRow();
    _w.siteEvaluationTitle = addLabel(_w.siteEvaluationRow, localizedString("SPECTRUM_MEASURE_SITE_EVAL_TITLE"));
    _w.siteEvaluationButton = addButton(_w.siteEvaluationRow, localizedString("SPECTRUM_MEASURE_SITE_EVAL_BUTTON"),
                                        [this] { onSiteEvaluationButton(); });
}

float SpectrumMeasureMenu::menuWidth(int layoutMode) const
{
    return widthForLayout(layoutMode, 0.75f, 0.5f, 0.4f, 384.0f);
}

void SpectrumMeasureMenu::layoutRow(ui::Layout* row)
{
    MenuLayer::layoutRow(row);
    if (!row)
        return;
    const float W = innerWidth();
    const float s = itemSpacing();
    // Column widths come from sample texts at the current font size, so two title lines and a
    // two-digit value fit.
    const float T = naturalTextWidth(kTitleColumnText, fontSize());
    const float V = naturalTextWidth(kValueColumnText, fontSize());

    if (row == _w.peaksRow) {
        setFixedLabelWidth(_w.peaksTitle, T);
        // The button takes what remains after the title column and one spacing.
        setWidgetWidth(_w.peaksButton, W - (T + s));
        // Laid out again in its new width.
        _w.peaksTitle->setString(_w.peaksTitle->getString());
        return;
    }
    for (const SliderRow& peak : _w.peakRows)
        if (row == peak.row) {
            // Peak rows use the same title and value columns as the top row.
            layoutSliderRow(peak, T, V);
            return;
        }
    for (Widgets::GuideRow& guide : _w.guideRows)
        if (guide.row && row == guide.row) {
            setFixedLabelWidth(guide.title, T);
            setWidgetWidth(guide.button, W - (T + s));
            return;
        }
    if (row == _w.siteEvaluationRow) {
        setWidgetWidth(_w.siteEvaluationButton, W - (s + _w.siteEvaluationTitle->getContentSize().width));
        return;
    }
    if (row == _w.ssidInfoRow) {
        // The two buttons split what is left after the title's current width and two spacings.
        const float b = (W - (2 * s + _w.ssidInfoTitle->getContentSize().width)) * 0.5f;
        setFixedLabelWidth(_w.ssidInfoTitle, T);
        setWidgetWidth(_w.ssidInfoOffButton, b);
        setWidgetWidth(_w.ssidInfoOnButton, b);
    }
}

// --- refresh ----------------------------------------------------------------------

void SpectrumMeasureMenu::refresh()
{
    const SpectrumSettings& settings = AppState::getInstance()->spectrum_settings;
    // Shows the kind chosen for top peaks, or UNKNOWN when the stored kind is out of range.
    _w.peaksButton->setTitleText(waveKey(atomicLoad(settings.peakMode)));

    // The peak rows: one per trace kind shown (a kind repeated in a later
    // slot, none and heat map mark nothing), or per cursor direction in the
    // waterfall layout.
    const bool waterfall = waterfallLayout();
    const int k0 = traceKind(0);
    const int k1 = traceKind(1);
    const int k2 = traceKind(2);
    int counts[kPeakRowCount] = {0, 0, 0};
    bool live[kPeakRowCount] = {false, false, false};
    // In the waterfall layout rows 0 and 1 hold the count along each cursor and are live; row 2
    // stays dimmed at 0.
    if (waterfall) {
        counts[0] = atomicLoad(settings.waterfallPeakCounts[0]);
        counts[1] = atomicLoad(settings.waterfallPeakCounts[1]);
        live[0] = live[1] = true;
    } else {
        // Example: kinds Raw, Raw, None give live rows true, false, false, so only row 0 shows and
        // edits the Raw count. A repeated kind is edited in its first row only.
        live[0] = !dimsPeakSlider(k0);
        live[1] = !dimsPeakSlider(k1) && k1 != k0;
        live[2] = !dimsPeakSlider(k2) && k2 != k0 && k2 != k1;
        counts[0] = live[0] ? peakCountForKind(k0) : 0;
        counts[1] = live[1] ? peakCountForKind(k1) : 0;
        counts[2] = live[2] ? peakCountForKind(k2) : 0;
    }
    for (int i = 0; i < kPeakRowCount; ++i) {
        setWidgetDimmed(_w.peakRows[i].slider, !live[i]);
        // Sliders follow the stored counts: a count of 4 puts the thumb at 80 %.
        _w.peakRows[i].slider->setPercent(percentForPeaks(counts[i]));
        updatePeakRow(i);
    }

    // All three plans are read, but only the rows that were built show them.
    const int32_t plans[3] = {atomicLoad(settings.guide2_4GHz), atomicLoad(settings.guide5GHz),
                              atomicLoad(settings.guide6GHz)};
    for (int i = 0; i < 3; ++i)
        if (_w.guideRows[i].button)
            _w.guideRows[i].button->setTitleText(guideKey(plans[i]));

    if (_w.ssidInfoRow) {
        // When scanning is turned off after opening, both buttons are disabled instead of showing
        // a mode.
        if (atomicLoad(settings.ssidScanOn)) {
            const bool shown = atomicLoad(settings.ssidInfoMode) != 0;
            setButtonSelected(_w.ssidInfoOffButton, !shown);
            setButtonSelected(_w.ssidInfoOnButton, shown);
        } else {
            disableButton(_w.ssidInfoOffButton);
            disableButton(_w.ssidInfoOnButton);
        }
    }

    // The report needs the networks a scan finds: scanning turned off while
    // the menu is open leaves the row, but not a button that works.
    if (_w.siteEvaluationButton) {
        if (atomicLoad(settings.ssidScanOn))
            setButtonSelected(_w.siteEvaluationButton, false);
        else
            disableButton(_w.siteEvaluationButton);
    }
}

void SpectrumMeasureMenu::updatePeakRow(int i)
{
    // Out-of-range rows are ignored; refresh and onPeakSlider pass 0 to 2.
    if (i < 0 || i >= kPeakRowCount)
        return;
    const SpectrumSettings& settings = AppState::getInstance()->spectrum_settings;
    const char* titleKey;
    int value;
    if (waterfallLayout()) {
        titleKey = kWaterfallPeakTitleKeys[i];
        // Row 2 has no waterfall count and shows 0.
        value = i < 2 ? atomicLoad(settings.waterfallPeakCounts[i]) : 0;
    } else {
        int kind = traceKind(i);
        // A kind already shown by an earlier slot counts as kind 0, which matches the dimming in
        // refresh: with kinds Raw, Raw, row 1 shows the none title and 0.
        for (int earlier = 0; earlier < i; ++earlier)
            if (traceKind(earlier) == kind)
                kind = 0;
        value = peakCountForKind(kind);
        // Kinds outside the table get the none title; peakCountForKind has already given them 0.
        titleKey = kind >= 0 && kind <= SpectrumSettings::HeatMap ? kPeakTitleKeys[kind]
                                                                   : "SPECTRUM_MEASURE_PEAKS_NONE_TITLE";
    }
    _w.peakRows[i].title->setString(localizedString(titleKey));
    _w.peakRows[i].value->setString(std::to_string(value));
}

// --- handlers ---------------------------------------------------------------------

void SpectrumMeasureMenu::onPeakSlider(Ref* sender, ui::Slider::EventType type)
{
    // Only percent-changed events from a slider are handled; other events and senders return.
    auto* slider = dynamic_cast<ui::Slider*>(sender);
    if (!slider || type != ui::Slider::EventType::ON_PERCENTAGE_CHANGED)
        return;
    int i = 0;
    // Finds which peak row sent the event; a slider from no peak row returns.
    while (i < kPeakRowCount && _w.peakRows[i].slider != slider)
        ++i;
    if (i == kPeakRowCount)
        return;
    // Example: a thumb dragged to 70 % gives 3.
    const int n = peaksForPercent(slider->getPercent());
    if (waterfallLayout()) {
        // In the waterfall layout row 2 stores nothing.
        if (i < 2)
            atomicStore(AppState::getInstance()->spectrum_settings.waterfallPeakCounts[i], static_cast<uint8_t>(n));
    } else {
        // Stores the count of the slot's kind. A kind without peaks stores nothing, so the row
        // then reads 0.
        setPeakCountForKind(traceKind(i), n);
    }
    // Only this row's texts change here; the slider is not snapped to the stored count until the
    // next refresh.
    updatePeakRow(i);
}

void SpectrumMeasureMenu::openPeakTracePicker()
{
    // Kinds outside 1 to 6 open the picker at row 0 (none).
    const int kind = atomicLoad(AppState::getInstance()->spectrum_settings.peakMode);
    // The picker clamps a row beyond its last (kind 6) to its last.
    openPicker(PeakTracePicker, kind >= 1 && kind <= 6 ? static_cast<unsigned>(kind) : 0u);
}

void SpectrumMeasureMenu::openGuidePicker(PickerTag tag)
{
    const SpectrumSettings& settings = AppState::getInstance()->spectrum_settings;
    // Any tag other than the three guide pickers opens nothing.
    int32_t plan = 0;
    if (tag == Guide2_4GHzPicker)
        plan = atomicLoad(settings.guide2_4GHz);
    else if (tag == Guide5GHzPicker)
        plan = atomicLoad(settings.guide5GHz);
    else if (tag == Guide6GHzPicker)
        plan = atomicLoad(settings.guide6GHz);
    else
        return;
    // A stored plan from another band opens at row 0.
    openPicker(tag, guideRowForPlan(tag, plan));
}

void SpectrumMeasureMenu::openPicker(PickerTag tag, unsigned startRow)
{
    // Set before the picker is pushed, because the data-source calls read _pickerTag to choose
    // rows and titles, and pickerViewDidClose reads it to choose the setting to write.
    _pickerTag = tag;
    // This menu is both data source and delegate; the start row is for the single component.
    PickerViewMenu::pushFor(this, this, {startRow});
    setNeedsRefresh();
    // Opening a picker counts as a settings change, even if it closes without a choice.
    countChange();
}

void SpectrumMeasureMenu::onSsidInfoOffButton()
{
    atomicStore(AppState::getInstance()->spectrum_settings.ssidInfoMode, uint8_t{0});
    setNeedsRefresh();
    countChange();
}

void SpectrumMeasureMenu::onSsidInfoOnButton()
{
    atomicStore(AppState::getInstance()->spectrum_settings.ssidInfoMode, uint8_t{1});
    setNeedsRefresh();
    countChange();
}

void SpectrumMeasureMenu::onSiteEvaluationButton()
{
    // Without a running scene nothing opens, but the refresh and the counter still run.
    if (SceneServices* scene = SceneServices::running())
        scene->openSiteEvaluationForm();
    setNeedsRefresh();
    countChange();
}

// --- pickers ----------------------------------------------------------------------

unsigned SpectrumMeasureMenu::numberOfComponents()
{
    // A picker without rows has no components; NoPicker, before any picker has opened, is one
    // example.
    return numberOfRows(0) > 0 ? 1 : 0;
}

unsigned SpectrumMeasureMenu::numberOfRows(unsigned component)
{
    if (component != 0)
        return 0;
    // The six rows map to kinds 0 to 5 through traceKindForRow, so kind 6 cannot be picked here.
    if (_pickerTag == PeakTracePicker)
        return 6;
    // Guide pickers take their band's row count, for example 8 for 2.4 GHz; NoPicker gives 0.
    return guideRange(static_cast<PickerTag>(_pickerTag)).rows;
}

std::string SpectrumMeasureMenu::titleForRow(unsigned component, unsigned row)
{
    // Rows past the current picker's count read UNKNOWN.
    if (component != 0 || row >= numberOfRows(0))
        return kUnknown;
    if (_pickerTag == PeakTracePicker)
        return waveKey(traceKindForRow(row));
    return guideKey(planForGuideRow(static_cast<PickerTag>(_pickerTag), row));
}

void SpectrumMeasureMenu::pickerViewDidClose(PickerViewMenu* picker)
{
    // A null picker or an empty selection stores nothing, but the menu still refreshes.
    const std::vector<unsigned> rows = picker ? picker->selectedRows() : std::vector<unsigned>{};
    if (!rows.empty()) {
        SpectrumSettings& settings = AppState::getInstance()->spectrum_settings;
        // Only the first component's row is used.
        const unsigned r = rows[0];
        switch (_pickerTag) {
        case PeakTracePicker:
            // Row r stores kind r for rows 1 to 6, and kind 0 otherwise.
            atomicStore(settings.peakMode, static_cast<uint8_t>(traceKindForRow(r)));
            break;
        case Guide2_4GHzPicker:
            atomicStore(settings.guide2_4GHz, static_cast<int32_t>(planForGuideRow(Guide2_4GHzPicker, r)));
            break;
        case Guide5GHzPicker:
            // Example: row 2 stores plan 9; a row past the band's count stores 0.
            atomicStore(settings.guide5GHz, static_cast<int32_t>(planForGuideRow(Guide5GHzPicker, r)));
            break;
        case Guide6GHzPicker:
            atomicStore(settings.guide6GHz, static_cast<int32_t>(planForGuideRow(Guide6GHzPicker, r)));
            break;
        default:
            break;
        }
    }
    // _pickerTag is left unchanged, so it still names the picker opened last.
    setNeedsRefresh();
}
