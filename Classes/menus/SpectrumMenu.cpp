/*
 * Implements the spectrum view's main menu: band, pane layout, network scanning and its tables,
 * the three trace kinds, the hold, decay and average sliders, automatic scaling and attenuation.
 * init builds the rows that the accessory's capabilities and the connection allow as the menu
 * opens, and layoutRow sizes them. refresh copies the application state into every widget and dims
 * or disables what does not apply. Handlers store settings atomically, set needs-refresh and bump
 * the settings-change counter; scanning and layout changes may also ask the running accessory
 * delegate to resend settings. Static rules convert stored values to slider percents, picker rows
 * and texts, and back.
 */
#include "SpectrumMenu.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AccessoryCommunicationDelegate.h"
#include "AllStateLocks.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "HistoryStore.h"
#include "Localization.h"
#include "ProductPage.h"
#include "RetryLock.h"
#include "SceneServices.h"
#include "SpectrumMeasureMenu.h"
#include "ValueFormat.h"

using namespace cocos2d;

namespace {

// Demo models whose recordings hold one band only.
constexpr uint8_t kDemo900MHzModel = 3;
constexpr uint8_t kDemo433MHzModel = 4;
// Title colour of a trace button showing the none kind.
constexpr unsigned kNoneTraceColor = 0xA6A6A6;
// Title colour of kinds that have no stored colour.
constexpr unsigned kWhite = 0xFFFFFF;

// What the menu needs of the accessory's description.
struct Capabilities {
    bool anySsid = false;
    bool scansWhileSweeping = true;
    bool attenuation = false;
};

Capabilities capabilities()
{
    AppState* state = AppState::getInstance();
    // Hardware info is read under the sweep lock; the three flags are copied, so the lock ends
    // with the call.
    RetryLock lock(state->sweepMutex);
    const HardwareInfo& hardware = state->hardwareInfo;
    return {hardware.supportsAnySsid(), hardware.scansWhileSweeping, hardware.supportsAttenuation};
}

SpectrumSettings& spectrum()
{
    return AppState::getInstance()->spectrum_settings;
}

uint8_t paneLayout()
{
    return atomicLoad(spectrum().paneLayout);
}

bool scanning()
{
    return atomicLoad(spectrum().ssidScanOn);
}

// A stored value times its slider factor as a whole percent, clamped in
// floating point before the conversion; anything not a number gives 0.
int wholePercent(float scaled)
{
    // Also catches NaN, for which every comparison is false, and negative values.
    if (!(scaled > 0.0f))
        return 0;
    // Clamping in float first keeps the int conversion in range, since converting a float beyond
    // int's range is undefined.
    if (scaled >= 100.0f)
        return 100;
    // Truncates: 37.9 gives 37.
    return static_cast<int>(scaled);
}

float sliderFraction(int percent)
{
    // Returns the percent clamped to 0..100, as a float.
    return static_cast<float>(std::clamp(percent, 0, 100));
}

Color3B colour(unsigned rgb)
{
    // Splits 0xRRGGBB into bytes; each cast keeps the low eight bits.
    return Color3B(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
}

} // namespace

namespace {

// Asks the running scene's accessory delegate to stop, resend the settings
// (and with `scan` to scan for networks first); nothing without one.
void requestSettings(bool scan, bool resend, bool clear, bool keepAccessPoints)
{
    AccessoryCommunicationDelegate* delegate = SceneServices::runningAccessoryDelegate();
    if (!delegate)
        return;
    if (scan)
        delegate->requestSettingsChangeWithSsidScan(resend, clear, keepAccessPoints);
    else
        delegate->requestSettingsChange(resend, clear, keepAccessPoints);
}

// Picker rows come in this order after offers() filters them. Band 2 entries differ by region; the
// other bands carry kKeepRegion, which bandRow never compares.
const SpectrumMenu::BandChoice kBandList[] = {
    {"SPECTRUM_MENU_BAND_2_4GHZ", 0, SpectrumMenu::kKeepRegion},
    {"SPECTRUM_MENU_BAND_5GHZ", 1, SpectrumMenu::kKeepRegion},
    {"SPECTRUM_MENU_BAND_6E", 3, SpectrumMenu::kKeepRegion},
    {"SPECTRUM_MENU_BAND_900MHZ_US", 2, 0},
    {"SPECTRUM_MENU_BAND_900MHZ_CHINA", 2, 1},
    {"SPECTRUM_MENU_BAND_900MHZ_EUROPE", 2, 2},
    {"SPECTRUM_MENU_BAND_900MHZ_JAPAN", 2, 3},
    {"SPECTRUM_MENU_BAND_900MHZ_KOREA", 2, 4},
    {"SPECTRUM_MENU_BAND_900MHZ_SINGAPORE", 2, 5},
    {"SPECTRUM_MENU_BAND_315MHZ", 2, 6},
    {"SPECTRUM_MENU_BAND_433MHZ", 2, 7},
};

bool offers(const HardwareInfo& hardware, const SpectrumMenu::BandChoice& choice)
{
    switch (choice.band) {
    // Bands 0, 1 and 3 need only their own band flag.
    case 0:
        return hardware.support_2p4GHz;
    case 1:
        return hardware.support_5GHz;
    case 3:
        return hardware.support_6E;
    default:
        break;
    }
    // A sub-1-GHz region needs the receiver as well as the region's plan.
    if (!hardware.supportSubGHz)
        return false;
    // Regions 6 and 7 have their own receiver flags; regions 0 to 5 share the 900 MHz flag.
    if (choice.region == 6)
        return hardware.support_315MHz;
    if (choice.region == 7)
        return hardware.support_433MHz;
    return hardware.support_900MHz;
}

} // namespace

// --- rules ------------------------------------------------------------------------

std::vector<SpectrumMenu::BandChoice> SpectrumMenu::offeredBands(const HardwareInfo& hardware)
{
    // Keeps kBandList order, so row numbers depend on the hardware: without 5 GHz, 6E moves up to
    // row 1.
    std::vector<BandChoice> offered;
    for (const BandChoice& choice : kBandList)
        if (offers(hardware, choice))
            offered.push_back(choice);
    return offered;
}

unsigned SpectrumMenu::bandRow(const std::vector<BandChoice>& offered, int32_t band, int region)
{
    // The first match wins; the region is compared for band 2 only.
    for (unsigned row = 0; row < offered.size(); ++row)
        if (offered[row].band == band && (band != 2 || offered[row].region == region))
            return row;
    // A band that is not offered gives one past the last row, and bandKey turns that into an empty
    // title. Example: with 2.4 GHz, 5 GHz, 900 MHz US and Europe offered, band 2 region 2 is row
    // 3, and band 3 gives 4.
    return static_cast<unsigned>(offered.size());
}

std::vector<SpectrumMenu::BandChoice> SpectrumMenu::offeredBands() const
{
    AppState* state = AppState::getInstance();
    // Built fresh under the sweep lock on each call, so it follows the current hardware info.
    RetryLock lock(state->sweepMutex);
    return offeredBands(state->hardwareInfo);
}

std::string SpectrumMenu::bandKey(unsigned row) const
{
    const std::vector<BandChoice> offered = offeredBands();
    return row < offered.size() ? localizedString(offered[row].key) : std::string();
}

unsigned SpectrumMenu::currentBandRow() const
{
    // Band and sub-band are read separately; the sub-band acts as the region for band 2.
    return bandRow(offeredBands(), atomicLoad(spectrum().band), atomicLoad(spectrum().subBand));
}

unsigned SpectrumMenu::traceColor(int kind)
{
    if (kind == SpectrumSettings::None)
        return kNoneTraceColor;
    if (kind >= SpectrumSettings::Raw && kind <= SpectrumSettings::MinHold) {
        // Peak kinds read their RGB bytes at index kind - 1: bytes 0x12, 0x34, 0x56 give 0x123456.
        const uint8_t* rgb = spectrum().traceColors[kind - 1];
        return (unsigned(rgb[0]) << 16) | (unsigned(rgb[1]) << 8) | rgb[2];
    }
    // Heat map and unknown kinds.
    return kWhite;
}

unsigned SpectrumMenu::rowForTraceKind(int kind)
{
    // Kinds 1 to 6 use the same row number; anything else opens at row 0.
    return kind >= 1 && kind <= 6 ? static_cast<unsigned>(kind) : 0u;
}

// Scales by about 1/1.2, the inverse of refreshPeriodForPercent: 60 s gives 50 %, and 40 s gives
// 33 %, which becomes 30 %.
int SpectrumMenu::refreshPercent(float periodSeconds)
{
    // In tens: the slider stops where the periods do.
    return wholePercent(periodSeconds * 0.8333333f) / 10 * 10;
}

float SpectrumMenu::refreshPeriodForPercent(int percent)
{
    // 0 (always), then 20 to 120 s in steps of 10: there is no 10 s.
    const float v = sliderFraction(percent) * 1.2f;
    // 0 % stores 0, which updateRefreshLabel shows as the always text.
    if (v <= 0.0f)
        return 0.0f;
    if (v >= 120.0f)
        return 120.0f;
    // Example: 5 % gives 6, raised to the 20 s floor; 35 % gives 42, truncated to 40 s; 100 %
    // gives 120 s.
    return std::max(20.0f, std::trunc(v / 10.0f) * 10.0f);
}

int SpectrumMenu::holdPercent(float holdSeconds)
{
    // Inverse of holdTimeForPercent, which spans 3 s over 100 %: holds above 3 s read 100 %.
    return wholePercent(holdSeconds * 33.333332f);
}

float SpectrumMenu::holdTimeForPercent(int percent)
{
    // 50 % gives about 1.5 s; the clamp bounds the result to 3 s.
    return std::clamp(sliderFraction(percent) * 0.03f, 0.0f, 3.0f);
}

int SpectrumMenu::decayPercent(float decayDb)
{
    // 10 % per dB: 2.5 dB reads 25 %.
    return wholePercent(decayDb * 10.0f);
}

float SpectrumMenu::decayAmountForPercent(int percent)
{
    // The inverse: 25 % gives about 2.5 dB, and the result is at most 10 dB.
    return std::clamp(sliderFraction(percent) * 0.1f, 0.0f, 10.0f);
}

int SpectrumMenu::averagePercent(float averageSeconds)
{
    // 25 % per second: 1 s reads 25 %, and 4 s or more reads 100 %.
    return wholePercent(averageSeconds * 25.0f);
}

float SpectrumMenu::averageTimeForPercent(int percent)
{
    // The result is at most 4 s.
    return std::clamp(sliderFraction(percent) * 0.04f, 0.0f, 4.0f);
}

std::string SpectrumMenu::attenuationText(int index)
{
    // Index 0 reads 0 dBm; each step adds kAttenuationStepDb converted to int.
    if (index < 0 || index >= kAttenuationSteps)
        return "UNKNOWN";
    return formatString("%d dBm", index * static_cast<int>(kAttenuationStepDb));
}

std::string SpectrumMenu::externalAttenuationText(float dB)
{
    // Two decimals, matching the hundredths the picker offers.
    return formatString("%.2f dBm", static_cast<double>(dB));
}

// Picker rows for a value: sign (0 minus, 1 plus), whole dB, hundredths, and a fourth component
// that is always 0.
std::vector<unsigned> SpectrumMenu::externalAttenuationRows(float dB)
{
    const unsigned sign = dB < 0.0f ? 0u : 1u; // NaN shows as "+"
    // Adding half a hundredth rounds to the nearest hundredth before truncation: -3.456 gives {0,
    // 3, 46, 0}.
    const float e = std::fabs(dB) + 0.005f;
    unsigned whole = 0;
    unsigned hundredths = 0;
    // Magnitudes above 99.99 pin both columns at 99; magnitudes below 0.01, and NaN, leave both at
    // 0.
    if (e > 99.99f) {
        whole = 99;
        hundredths = 99;
    } else if (e >= 0.01f) {
        whole = static_cast<unsigned>(std::trunc(e));
        hundredths = static_cast<unsigned>(std::trunc((e - static_cast<float>(whole)) * 100.0f));
    }
    return {sign, whole, hundredths, 0u};
}

float SpectrumMenu::externalAttenuationValue(const std::vector<unsigned>& rows)
{
    const std::size_t n = rows.size();
    // Missing components read 0: {0, 3, 46, 0} gives -3.46, and an empty list gives 0.
    float value = (n >= 2 ? static_cast<float>(rows[1]) : 0.0f) + (n >= 3 ? static_cast<float>(rows[2]) * 0.01f : 0.0f);
    if (n >= 1 && rows[0] == 0)
        value = -value;
    return value;
}

float SpectrumMenu::zoomedTop(float rangeTop, float threshold, float peak)
{
    // The top is the threshold or 2 above the peak, whichever is higher, capped at the range top.
    // Example: range top -20 and threshold -80 with peak -60 give -58; peak -10 gives -8, which is
    // capped to -20.
    float top = threshold;
    if (peak + 2.0f > top)
        top = peak + 2.0f;
    if (top > rangeTop)
        top = rangeTop;
    return top;
}

void SpectrumMenu::countChange()
{
    AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
}

// --- rows -------------------------------------------------------------------------

bool SpectrumMenu::init()
{
    if (!MenuLayer::init())
        return false;
    // Capabilities and connection are read once here, so the set of rows stays fixed while the
    // menu is open.
    const Capabilities can = capabilities();
    const bool connected = AppState::getInstance()->accessoryConnected.load();

    _w.bandRow = addMenuRow();
    _w.bandTitle = addLabel(_w.bandRow, localizedString("SPECTRUM_MENU_BAND_TITLE"));
    _w.bandButton = addButton(_w.bandRow, localizedString("SPECTRUM_MENU_BAND_2_4GHZ"), [this] { openBandPicker(); });

    _w.layoutRow = addMenuRow();
    _w.layoutTitle = addLabel(_w.layoutRow, localizedString("SPECTRUM_MENU_MODE_TITLE"));
    _w.realTimeButton =
        addButton(_w.layoutRow, localizedString("SPECTRUM_MENU_MODE_REAL_BUTTON"), [this] { onRealTimeButton(); });
    _w.waterfallButton = addButton(_w.layoutRow, localizedString("SPECTRUM_MENU_MODE_WATERFALL_BUTTON"),
                                   [this] { onWaterfallButton(); });
    _w.bothButton = addButton(_w.layoutRow, localizedString("SPECTRUM_MENU_MODE_BOTH_BUTTON"), [this] { onBothButton(); });

    if (can.anySsid) {
        _w.ssidRow = addMenuRow();
        _w.ssidTitle = addLabel(_w.ssidRow, localizedString("SPECTRUM_MENU_SSID_TITLE"));
        _w.ssidOffButton = addButton(_w.ssidRow, localizedString("BUTTON_OFF"), [this] { onSsidOffButton(); });
        _w.ssidOnButton = addButton(_w.ssidRow, localizedString("BUTTON_ON"), [this] { onSsidOnButton(); });
        _w.ssidTableButton =
            addButton(_w.ssidRow, localizedString("SPECTRUM_MENU_SSID_TABLE_BUTTON"), [this] { onSsidTableButton(); });
    }
    // An accessory that scans while it sweeps has no refresh period.
    if (can.anySsid && !can.scansWhileSweeping) {
        // Built only when the accessory scans but not while sweeping; refresh tests its row before
        // use, and updateRefreshLabel replaces the starting value text.
        _w.refresh = addSliderRow(localizedString("SPECTRUM_MENU_REFRESH_TITLE") + "  ", "60.0ms");
    }
    if (can.anySsid) {
        _w.utilizationRow = addMenuRow();
        _w.utilizationButton = addButton(_w.utilizationRow, localizedString("SPECTRUM_MENU_UTILIZATION_BUTTON"),
                                         [this] { onUtilizationButton(); });
    }

    // Button i opens the picker for trace slot i + 1, so slots 1 to 3; i is captured by value.
    for (int i = 0; i < 3; ++i) {
        _w.traceRows[i] = addMenuRow();
        _w.traceButtons[i] =
            addButton(_w.traceRows[i], localizedString("SPECTRUM_WAVE_NONE"), [this, i] { openTracePicker(i + 1); });
    }
    _w.clearRow = addMenuRow();
    _w.clearButton = addButton(_w.clearRow, localizedString("SPECTRUM_MENU_CLEAR_BUTTON"), [this] { onClearButton(); });

    // refresh replaces these starting value texts through the update label methods.
    _w.hold = addSliderRow(localizedString("SPECTRUM_MENU_HOLD_TIME_TITLE") + " ", "60.0ms");
    _w.decay = addSliderRow(localizedString("SPECTRUM_MENU_DECAY_AMOUNT_TITLE") + " ", "2.00dBm");
    _w.average = addSliderRow(localizedString("SPECTRUM_MENU_AVERAGE_AMOUNT_TITLE") + " ", "1.00ms");

    _w.zoomRow = addMenuRow();
    _w.zoomTitle = addLabel(_w.zoomRow, localizedString("SPECTRUM_MENU_SCALE_WAVE_TITLE"));
    _w.zoomOffButton = addButton(_w.zoomRow, localizedString("BUTTON_OFF"), [this] { onZoomOffButton(); });
    _w.zoomOnButton = addButton(_w.zoomRow, localizedString("BUTTON_ON"), [this] { onZoomOnButton(); });

    // The attenuation rows belong to a connected accessory: one connected
    // while the menu is open shows them the next time it opens.
    if (connected && can.attenuation) {
        _w.internalAttenuationRow = addMenuRow();
        _w.internalAttenuationTitle =
            addLabel(_w.internalAttenuationRow, localizedString("POWER_INTERNAL_ATTEN_TITLE"));
        _w.internalAttenuationButton =
            addButton(_w.internalAttenuationRow, "0 dBm", [this] { openInternalAttenuationPicker(); });
    }
    // External attenuation needs only a connection; internal attenuation also needs the accessory
    // to support it.
    if (connected) {
        _w.externalAttenuationRow = addMenuRow();
        _w.externalAttenuationTitle =
            addLabel(_w.externalAttenuationRow, localizedString("POWER_EXTERNAL_ATTEN_TITLE"));
        _w.externalAttenuationButton =
            addButton(_w.externalAttenuationRow, "0 dBm", [this] { openExternalAttenuationPicker(); });
    }
    return true;
}

MenuLayer::SliderRow SpectrumMenu::addSliderRow(const std::string& title, const char* value)
{
    // Every slider of this menu goes to onSlider, which tells them apart by pointer.
    return MenuLayer::addSliderRow(title, value,
                                   [this](Ref* sender, ui::Slider::EventType type) { onSlider(sender, type); });
}

float SpectrumMenu::menuWidth(int layoutMode) const
{
    return widthForLayout(layoutMode, 0.85f, 0.6f, 0.45f, 384.0f);
}

void SpectrumMenu::layoutRow(ui::Layout* row)
{
    MenuLayer::layoutRow(row);
    if (!row)
        return;
    const float W = innerWidth();
    const float s = itemSpacing();
    auto width = [](ui::Widget* widget) { return widget->getContentSize().width; };

    if (row == _w.bandRow) {
        setWidgetWidth(_w.bandButton, W - (s + width(_w.bandTitle)));
    } else if (row == _w.layoutRow || row == _w.ssidRow) {
        const bool layout = row == _w.layoutRow;
        ui::Button* const layoutButtons[3] = {_w.realTimeButton, _w.waterfallButton, _w.bothButton};
        ui::Button* const ssidButtons[3] = {_w.ssidOffButton, _w.ssidOnButton, _w.ssidTableButton};
        // The three buttons share what is left after the title and three spacings. A null ssidRow
        // never matches, since row is not null here.
        const float b = (W - (3 * s + width(layout ? _w.layoutTitle : _w.ssidTitle))) / 3.0f;
        for (ui::Button* button : layout ? layoutButtons : ssidButtons)
            setWidgetWidth(button, b);
    } else if (row == _w.refresh.row) {
        // The value column is sized for the always text plus a space.
        layoutSliderRow(_w.refresh, naturalTextWidth(_w.refresh.title->getString(), fontSize()),
                        naturalTextWidth(localizedString("SPECTRUM_MENU_REFRESH_ALWAYS") + " ", fontSize()));
    } else if (row == _w.utilizationRow) {
        setWidgetWidth(_w.utilizationButton, W);
    } else if (row == _w.clearRow) {
        setWidgetWidth(_w.clearButton, W);
    } else if (row == _w.zoomRow) {
        const float b = (W - (2 * s + width(_w.zoomTitle))) * 0.5f;
        setWidgetWidth(_w.zoomOffButton, b);
        setWidgetWidth(_w.zoomOnButton, b);
    } else if (row == _w.internalAttenuationRow) {
        setWidgetWidth(_w.internalAttenuationButton, W - (s + width(_w.internalAttenuationTitle)));
    } else if (row == _w.externalAttenuationRow) {
        setWidgetWidth(_w.externalAttenuationButton, W - (s + width(_w.externalAttenuationTitle)));
    }
    for (int i = 0; i < 3; ++i)
        if (row == _w.traceRows[i])
            setWidgetWidth(_w.traceButtons[i], W);
    for (const SliderRow* slider : {&_w.hold, &_w.decay, &_w.average})
        if (row == slider->row) {
            // One title column, as wide as the widest of the three titles,
            // and one value column for the three rows.
            float T = 0.0f;
            // Recomputed for each of the three rows so they line up: the widest title plus two
            // spaces.
            for (const char* key :
                 {"SPECTRUM_MENU_HOLD_TIME_TITLE", "SPECTRUM_MENU_DECAY_AMOUNT_TITLE", "SPECTRUM_MENU_AVERAGE_AMOUNT_TITLE"})
                T = std::max(T, naturalTextWidth(localizedString(key) + "  ", fontSize()));
            // The value column fits the largest decay text, 10.00dBm, plus two spaces.
            layoutSliderRow(*slider, T, naturalTextWidth("10.00dBm  ", fontSize()));
        }
}

// --- refresh ----------------------------------------------------------------------

void SpectrumMenu::refresh()
{
    AppState* state = AppState::getInstance();
    const SpectrumSettings& settings = state->spectrum_settings;
    const Capabilities can = capabilities();
    const bool connected = state->accessoryConnected.load();
    const uint8_t layout = paneLayout();
    const bool scanOn = scanning();
    SceneServices* scene = SceneServices::running();

    // A band that is not offered gives an empty title.
    _w.bandButton->setTitleText(bandKey(currentBandRow()));
    const uint8_t demoModel = atomicLoad(state->demo.demoModel);
    // While disconnected, the demo models whose recordings hold one band cannot change band.
    if (!connected && (demoModel == kDemo900MHzModel || demoModel == kDemo433MHzModel))
        disableButton(_w.bandButton);
    else
        setButtonSelected(_w.bandButton, false);

    // A layout above 2 leaves the three buttons as they were.
    if (layout <= 2) {
        setButtonSelected(_w.realTimeButton, layout == 0);
        setButtonSelected(_w.waterfallButton, layout == 1);
        setButtonSelected(_w.bothButton, layout == 2);
    }

    if (_w.ssidRow) {
        // The demo's own scan cannot be switched, and the waterfall shows
        // no networks.
        const bool locked = !connected && atomicLoad(state->demo.demoInternalHardware) != 0;
        if (locked || layout == 1) {
            disableButton(_w.ssidOffButton);
            disableButton(_w.ssidOnButton);
        } else {
            setButtonSelected(_w.ssidOffButton, !scanOn);
            setButtonSelected(_w.ssidOnButton, scanOn);
        }
        // The table button works only with scanning on outside the waterfall layout, and is
        // selected while the table is open.
        if (scanOn && layout != 1)
            setButtonSelected(_w.ssidTableButton, scene && scene->isSSIDTableOpen());
        else
            disableButton(_w.ssidTableButton);
    }

    if (_w.refresh.row) {
        // The slider snaps to the stored period: 40 s puts it at 30 %.
        _w.refresh.slider->setPercent(refreshPercent(atomicLoad(settings.ssidScanInterval)));
        updateRefreshLabel();
        // Dimmed unless scanning is on and the accessory, as read now, cannot scan while sweeping.
        setWidgetDimmed(_w.refresh.slider, !(scanOn && !can.scansWhileSweeping));
    }

    if (_w.utilizationRow) {
        if (scanOn)
            setButtonSelected(_w.utilizationButton, scene && scene->isSSIDUtilizationTableOpen());
        else
            disableButton(_w.utilizationButton);
    }

    bool decayShown = false;
    bool averageShown = false;
    for (int i = 0; i < 3; ++i) {
        const int kind = atomicLoad(settings.traceKinds[i]);
        _w.traceButtons[i]->setTitleText(SpectrumMeasureMenu::waveKey(kind));
        _w.traceButtons[i]->setTitleColor(colour(traceColor(kind)));
        // Example: slots Raw, Decay, None leave hold and decay live and dim average.
        decayShown = decayShown || kind == SpectrumSettings::Decay;
        averageShown = averageShown || kind == SpectrumSettings::Average;
    }
    _w.hold.slider->setPercent(holdPercent(atomicLoad(settings.holdTime)));
    _w.decay.slider->setPercent(decayPercent(atomicLoad(settings.decayAmount)));
    _w.average.slider->setPercent(averagePercent(atomicLoad(settings.averageTime)));
    updateHoldLabel();
    updateDecayLabel();
    updateAverageLabel();
    // Hold and decay shape the decay trace only, average the average trace.
    setWidgetDimmed(_w.hold.slider, !decayShown);
    setWidgetDimmed(_w.decay.slider, !decayShown);
    setWidgetDimmed(_w.average.slider, !averageShown);

    if (layout == 1) {
        disableButton(_w.zoomOffButton);
        disableButton(_w.zoomOnButton);
    } else {
        const bool zoom = atomicLoad(settings.autoScale);
        setButtonSelected(_w.zoomOffButton, !zoom);
        setButtonSelected(_w.zoomOnButton, zoom);
    }

    if (_w.internalAttenuationButton) {
        // The text is updated even when the button ends up disabled.
        _w.internalAttenuationButton->setTitleText(
            attenuationText(atomicLoad(state->common_settings.internal_atten_index)));
        if (connected && can.attenuation)
            setButtonSelected(_w.internalAttenuationButton, false);
        else
            disableButton(_w.internalAttenuationButton);
    }
    if (_w.externalAttenuationButton) {
        _w.externalAttenuationButton->setTitleText(
            externalAttenuationText(atomicLoad(state->common_settings.external_atten)));
        if (connected)
            setButtonSelected(_w.externalAttenuationButton, false);
        else
            disableButton(_w.externalAttenuationButton);
    }
}

void SpectrumMenu::updateRefreshLabel()
{
    if (!_w.refresh.value)
        return;
    const float period = atomicLoad(spectrum().ssidScanInterval);
    // Exactly 0 shows the always text; other periods show whole seconds, such as 40s.
    _w.refresh.value->setString(period == 0.0f ? localizedString("SPECTRUM_MENU_REFRESH_ALWAYS")
                                              : formatString("%.0fs", static_cast<double>(period)));
}

void SpectrumMenu::updateHoldLabel()
{
    _w.hold.value->setString(formatString("%.2fs", static_cast<double>(atomicLoad(spectrum().holdTime))));
}

void SpectrumMenu::updateDecayLabel()
{
    _w.decay.value->setString(formatString("%.2fdBm", static_cast<double>(atomicLoad(spectrum().decayAmount))));
}

void SpectrumMenu::updateAverageLabel()
{
    _w.average.value->setString(formatString("%.2fs", static_cast<double>(atomicLoad(spectrum().averageTime))));
}

// --- sliders ----------------------------------------------------------------------

void SpectrumMenu::onSlider(Ref* sender, ui::Slider::EventType type)
{
    auto* slider = dynamic_cast<ui::Slider*>(sender);
    if (!slider || type != ui::Slider::EventType::ON_PERCENTAGE_CHANGED)
        return;
    const int p = slider->getPercent();
    SpectrumSettings& settings = spectrum();
    if (slider == _w.refresh.slider) {
        // Stores the derived value, and the label then reads it back: dragging to 35 % stores and
        // shows 40s, while the thumb stays at 35 % until the next refresh.
        atomicStore(settings.ssidScanInterval, refreshPeriodForPercent(p));
        updateRefreshLabel();
    } else if (slider == _w.hold.slider) {
        atomicStore(settings.holdTime, holdTimeForPercent(p));
        updateHoldLabel();
    } else if (slider == _w.decay.slider) {
        atomicStore(settings.decayAmount, decayAmountForPercent(p));
        updateDecayLabel();
    } else if (slider == _w.average.slider) {
        atomicStore(settings.averageTime, averageTimeForPercent(p));
        updateAverageLabel();
    }
}

// --- buttons ----------------------------------------------------------------------

void SpectrumMenu::showGraphLayout(uint8_t layout)
{
    // Display mode 1 is stored together with the pane layout.
    atomicStore(AppState::getInstance()->common_settings.display_mode, uint8_t{1});
    atomicStore(spectrum().paneLayout, layout);
    setNeedsRefresh();
    // A graph to show networks on again: an accessory that cannot scan
    // while it sweeps scans once first.
    if (!capabilities().scansWhileSweeping)
        requestSettings(true, false, false, false);
    countChange();
}

void SpectrumMenu::onRealTimeButton()
{
    showGraphLayout(0);
}

void SpectrumMenu::onBothButton()
{
    showGraphLayout(2);
}

void SpectrumMenu::onWaterfallButton()
{
    // Unlike the other two layouts, there is no scan request here. An open SSID table is closed
    // and followed by the waterfall alert.
    atomicStore(AppState::getInstance()->common_settings.display_mode, uint8_t{1});
    atomicStore(spectrum().paneLayout, uint8_t{1});
    SceneServices* scene = SceneServices::running();
    setNeedsRefresh();
    // The scene is read before the refresh is requested; without a scene, only the settings
    // change.
    if (scene && scene->isSSIDTableOpen()) {
        scene->closeSSIDTable();
        showSSIDWaterfallAlert();
    }
    countChange();
}

void SpectrumMenu::clearAccessPointList()
{
    AppState* state = AppState::getInstance();
    // The utilization table is choosing networks from this list.
    if (state->utilizationPaused.load())
        return;
    {
        RetryLock lock(state->accessPointMutex);
        state->clearAccessPoints();
    }
    // Set after the lock is released, marking both the list and the utilization as changed.
    state->accessPointsChanged = true;
    state->utilizationChanged = true;
}

void SpectrumMenu::onSsidOffButton()
{
    atomicStore(spectrum().ssidScanOn, false);
    // The accessory delegate stops the scan on its own when asked here.
    atomicStore(spectrum().utilizationOn, true);
    setNeedsRefresh();
    clearAccessPointList();
    // Only an accessory without SSID support is sent the settings, without a scan, and shown the
    // unavailable alert.
    if (!capabilities().anySsid) {
        requestSettings(false, true, false, false);
        showSSIDUnavailableAlert();
    }
    countChange();
}

void SpectrumMenu::onSsidOnButton()
{
    AppState* state = AppState::getInstance();
    atomicStore(spectrum().ssidScanOn, true);
    atomicStore(spectrum().utilizationOn, false);
    setNeedsRefresh();
    // The list is also cleared when scanning is switched on, so networks from an earlier scan do
    // not remain.
    clearAccessPointList();
    if (capabilities().anySsid) {
        // The battery is read again before scanning.
        state->batteryVoltage = std::numeric_limits<float>::quiet_NaN();
        if (AccessoryCommunicationDelegate* delegate = SceneServices::runningAccessoryDelegate())
            delegate->requestSsidScanNow();
        // The resend scans first, except in the waterfall layout.
        requestSettings(paneLayout() != 1, true, false, false);
    } else {
        requestSettings(false, true, false, false);
        showSSIDUnavailableAlert();
    }
    // The battery flags are reset on both paths.
    state->batteryLowAlerted = false;
    state->batteryScanOffer = false;
    countChange();
}

void SpectrumMenu::onSsidTableButton()
{
    SceneServices* scene = SceneServices::running();
    if (scene && scene->isSSIDTableOpen()) {
        scene->closeSSIDTable();
        setNeedsRefresh();
    } else if (scene) {
        scene->openSSIDTable();
        setNeedsRefresh();
        // Opening without SSID support shows the alert and returns before any settings request.
        if (!capabilities().anySsid) {
            showSSIDUnavailableAlert();
            countChange();
            return;
        }
    }
    // Reached after closing, after opening with SSID support, or with no scene at all.
    if (!capabilities().scansWhileSweeping)
        requestSettings(paneLayout() != 1, true, false, false);
    countChange();
}

void SpectrumMenu::onUtilizationButton()
{
    if (SceneServices* scene = SceneServices::running()) {
        if (scene->isSSIDUtilizationTableOpen()) {
            scene->closeSSIDUtilizationTable();
            setNeedsRefresh();
        } else {
            scene->openSSIDUtilizationTable();
            setNeedsRefresh();
            // The table still opens; the alert is shown on top of it.
            if (!capabilities().anySsid)
                showSSIDUtilizationAlert();
        }
    }
    countChange();
}

void SpectrumMenu::onClearButton()
{
    AppState* state = AppState::getInstance();
    {
        // Both locks are held while the stores reset and the cleared flag is set, and they are
        // taken sweep first.
        RetryLock sweep(state->sweepMutex);
        RetryLock accessPoints(state->accessPointMutex);
        state->resetSweepStores(false);
        state->tracesCleared = true;
    }
    // Counted both as a trace clear and as a settings change.
    state->usageCounters.increment(UsageCounters::ClearTraces);
    countChange();
    // An open live history also records the clear.
    if (state->liveHistory && state->liveHistory->isOpen())
        state->liveHistory->recordClearEvent();
}

void SpectrumMenu::onZoomOffButton()
{
    AppState* state = AppState::getInstance();
    atomicStore(spectrum().autoScale, false);
    float bottom, top;
    {
        // With zoom off the visible range is the full spectrum range, read under the sweep lock.
        RetryLock sweep(state->sweepMutex);
        bottom = state->spectrumRangeBottom();
        top = state->spectrumRangeTop();
    }
    state->visibleRangeBottom = bottom;
    state->visibleRangeTop = top;
    setNeedsRefresh();
    countChange();
}

void SpectrumMenu::onZoomOnButton()
{
    AppState* state = AppState::getInstance();
    atomicStore(spectrum().autoScale, true);
    float bottom, top;
    {
        // All state locks are held, since the threshold and peak level are read along with the
        // range.
        AllStateLocks locks(*state);
        bottom = state->spectrumRangeBottom();
        top = zoomedTop(state->spectrumRangeTop(), state->defaultThresholdLevel(), state->currentPeakLevel());
    }
    state->visibleRangeBottom = bottom;
    state->visibleRangeTop = top;
    setNeedsRefresh();
    countChange();
}

// --- alerts -----------------------------------------------------------------------

void SpectrumMenu::showSSIDUnavailableAlert()
{
    showScanningAlert("SPECTRUM_MENU_SSID_UNAVAILABLE_ALERT_TITLE", "SPECTRUM_MENU_SSID_UNAVAILABLE_ALERT_MSG",
                      "SPECTRUM_MENU_SSID_UNAVAILABLE_ALERT_MSG_NO_WEBSITE");
}

void SpectrumMenu::showSSIDUtilizationAlert()
{
    showScanningAlert("SPECTRUM_MENU_SSID_UTILIZATION_ALERT_TITLE", "SPECTRUM_MENU_SSID_UTILIZATION_ALERT_MSG",
                      "SPECTRUM_MENU_SSID_UTILIZATION_ALERT_MSG_NO_WEBSITE");
}

void SpectrumMenu::showScanningAlert(const char* titleKey, const char* messageKey, const char* noWebsiteKey)
{
    // The models that can scan are on the product page, when one is set.
    const bool website = !ProductPage::address().empty();
    std::vector<std::string> buttons = {localizedString("ALERTVIEW_OK")};
    if (website)
        buttons.push_back(localizedString("ALERTVIEW_WEBSITE"));
    // The message without a website is chosen when no address is set; this menu receives the
    // button click.
    showAlert(localizedString(titleKey), localizedString(website ? messageKey : noWebsiteKey), "", buttons, this);
}

void SpectrumMenu::showSSIDWaterfallAlert()
{
    // It has only an OK button, so alertViewClickedButton never gets index 1 from this alert.
    showAlert(localizedString("SPECTRUM_MENU_SSID_WATERFALL_ALERT_TITLE"),
              localizedString("SPECTRUM_MENU_SSID_WATERFALL_ALERT_MSG"), "", {localizedString("ALERTVIEW_OK")},
              this);
}

void SpectrumMenu::alertViewClickedButton(AlertViewLayer* alert, int index)
{
    (void)alert;
    // Only the two scanning alerts have a second (website) button.
    if (index == 1)
        ProductPage::open();
}
