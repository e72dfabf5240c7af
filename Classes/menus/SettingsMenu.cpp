/*
 * Builds and runs the settings menu. init adds the rows, layoutRow sizes each row's widgets after
 * the base layout, and refresh reads AppState to mark buttons selected or disabled. Each handler
 * writes one setting into AppState, refreshes or asks for a refresh, and counts the change. The
 * graticule and alert rows are steppers: < and > pick an element locally (_graticuleIndex,
 * _alertsIndex), and the centre button toggles that element in the stored mask, index 0 standing
 * for all. The static rules map indices to masks, masks to text, and slider percent to persistence
 * seconds and back.
 */
#include "SettingsMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AppState.h"
#include "AtomicAccess.h"
#include "ConfigurationSlots.h"
#include "DataLogPickerViewMenu.h"
#include "Localization.h"
#include "MenuController.h"
#include "ScreenshotSequence.h"

using namespace cocos2d;

namespace {

// Indexed in step with graticuleMaskForIndex: entry 0 is the all element, entries 1..5 the single
// bits.
const char* const kGraticuleKeys[SettingsMenu::kGraticuleElements] = {
    "SETTINGS_GRATICULE_ALL",       "SETTINGS_GRATICULE_CROSSHAIRS", "SETTINGS_GRATICULE_MAJOR_TICS",
    "SETTINGS_GRATICULE_MINOR_TICS", "SETTINGS_GRATICULE_MAJOR_GRID", "SETTINGS_GRATICULE_MINOR_GRID"};
// Indexed in step with alertsMaskForIndex: entry 0 is all, entries 1 and 2 the masks 1 and 2.
const char* const kAlertKeys[SettingsMenu::kAlertElements] = {"SETTINGS_ALERTS_ALL", "SETTINGS_ALERTS_ON_STARTUP",
                                                              "SETTINGS_ALERTS_ON_DISCONNECT"};
// One title per user slot; row i stands for slot kFirstUserSlot + i.
const char* const kConfigurationTitleKeys[SettingsMenu::kConfigurationRows] = {
    "SETTINGS_CONFIG_1_TITLE", "SETTINGS_CONFIG_2_TITLE", "SETTINGS_CONFIG_3_TITLE"};

// The value column of the persistence row fits this.
constexpr const char* kPersistenceSample = "   30.0s";

// The element index whose mask is `mask`; -1 for none.
int indexOfMask(int32_t mask, int32_t (*maskForIndex)(int), int count)
{
    // The first index whose mask matches wins; a mask of several bits that is not the all mask
    // matches none, and its text is empty.
    for (int i = 0; i < count; ++i)
        if (maskForIndex(i) == mask)
            return i;
    return -1;
}

int32_t toggled(int32_t value, int32_t mask, int32_t all)
{
    // The all element sets everything unless everything is already on, which clears it; any other
    // mask flips its bits, e.g. value 0b101 with mask 0b100 gives 0b001.
    if (mask == all)
        return value == all ? 0 : all;
    return value ^ mask;
}

} // namespace

// --- rules -------------------------------------------------------------------------

int32_t SettingsMenu::graticuleMaskForIndex(int index)
{
    // Index 1..5 gives the bits 1, 2, 4, 8 and 16; any other index gives 0, which elementOn reads
    // as off.
    return index == 0 ? kAllGraticule : index >= 1 && index <= 5 ? int32_t{1} << (index - 1) : 0;
}

int32_t SettingsMenu::alertsMaskForIndex(int index)
{
    // Indices 1 and 2 are their own masks; any other index gives 0.
    return index == 0 ? kAllAlerts : index == 1 || index == 2 ? int32_t{index} : 0;
}

int32_t SettingsMenu::toggledGraticule(int32_t graticule, int32_t mask)
{
    return toggled(graticule, mask, kAllGraticule);
}

int32_t SettingsMenu::toggledAlerts(int32_t alerts, int32_t mask)
{
    return toggled(alerts, mask, kAllAlerts);
}

bool SettingsMenu::elementOn(int32_t value, int32_t mask, int32_t all)
{
    // The all element reads as on only when the value equals all exactly; a single element is on
    // when any of its bits is set.
    if (mask == 0)
        return false;
    return mask == all ? value == all : (value & mask) != 0;
}

std::string SettingsMenu::graticuleText(int32_t mask)
{
    const int index = indexOfMask(mask, graticuleMaskForIndex, kGraticuleElements);
    return index < 0 ? std::string() : localizedString(kGraticuleKeys[index]);
}

std::string SettingsMenu::alertsText(int32_t mask)
{
    const int index = indexOfMask(mask, alertsMaskForIndex, kAlertElements);
    return index < 0 ? std::string() : localizedString(kAlertKeys[index]);
}

float SettingsMenu::persistenceForPercent(int percent)
{
    // Linear from 0.1 s at 0% to 20.0 s at 100% (100 × 0.199 + 0.1), then clamped to the menu's
    // limits.
    return std::clamp(static_cast<float>(percent) * 0.199f + 0.1f, kMinPersistence, kMaxPersistence);
}

int SettingsMenu::percentForPersistence(float seconds)
{
    // A stored value is outside input: clamped while still a float, so that
    // nothing out of range (or NaN) reaches the integer conversion.
    const float position = (seconds - 0.1f) * 5.0251255f;
    // The factor is 1 / 0.199, the inverse of persistenceForPercent: 4.1 s gives about 20.1,
    // truncated to 20. NaN fails the test and gives 0, and infinity is capped at 100.
    if (!(position > 0.0f))
        return 0;
    return static_cast<int>(std::min(position, 100.0f));
}

std::string SettingsMenu::persistenceText(float seconds)
{
    // NaN and infinities show "--"; any other value shows one decimal, e.g. 20.0 gives "20.0s".
    if (!std::isfinite(seconds))
        return "--";
    char text[32];
    std::snprintf(text, sizeof text, "%.1fs", seconds);
    return text;
}

void SettingsMenu::countChange()
{
    // Every handler ends with this, so each settings change is counted once more.
    AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
}

// --- rows ----------------------------------------------------------------------------

bool SettingsMenu::init()
{
    if (!MenuLayer::init())
        return false;
    AppState* state = AppState::getInstance();
    // The mode decides two rows: persistence only outside spectrum, configurations not in a
    // spectrum replay.
    const bool spectrum = state->isSpectrumMode();

    _w.traceStyleRow = addMenuRow();
    _w.linesButton = addButton(_w.traceStyleRow, localizedString("SETTINGS_LINES_BUTTON"), [this] { onTraceStyle(0); });
    _w.dotsButton = addButton(_w.traceStyleRow, localizedString("SETTINGS_DOTS_BUTTON"), [this] { onTraceStyle(1); });

    _w.graticuleRow = addMenuRow();
    _w.graticulePrevious = addButton(_w.graticuleRow, "<", [this] { onGraticuleStep(-1); });
    _w.graticuleButton =
        addButton(_w.graticuleRow, localizedString("SETTINGS_GRATICULE_ALL"), [this] { onGraticuleToggle(); });
    _w.graticuleNext = addButton(_w.graticuleRow, ">", [this] { onGraticuleStep(1); });

    _w.alertsRow = addMenuRow();
    _w.alertsPrevious = addButton(_w.alertsRow, "<", [this] { onAlertsStep(-1); });
    _w.alertsButton = addButton(_w.alertsRow, localizedString("SETTINGS_ALERTS_ALL"), [this] { onAlertsToggle(); });
    _w.alertsNext = addButton(_w.alertsRow, ">", [this] { onAlertsStep(1); });

    // Persistence fades the power view's older captures: that view only.
    if (!spectrum)
        _w.persistence = addSliderRow(localizedString("SETTINGS_PERSISTANCE_TITLE") + "   ", "60ms",
                                      [this](Ref* sender, ui::Slider::EventType type) {
                                          onPersistenceSlider(sender, type);
                                      });

    _w.unitsRow = addMenuRow();
    _w.unitsTitle = addLabel(_w.unitsRow, localizedString("SETTINGS_UNITS_TITLE"));
    _w.dBmButton = addButton(_w.unitsRow, "dBm", [this] { onUnits(0); });
    _w.mWButton = addButton(_w.unitsRow, "mW", [this] { onUnits(1); });

    _w.legendsRow = addMenuRow();
    _w.legendsTitle = addLabel(_w.legendsRow, localizedString("SETTINGS_AXIS_LEGENDS_TITLE"));
    _w.legendsOffButton = addButton(_w.legendsRow, localizedString("BUTTON_OFF"), [this] { onAxisLegends(0); });
    _w.legendsOnButton = addButton(_w.legendsRow, localizedString("BUTTON_ON"), [this] { onAxisLegends(1); });

    _w.screenshotRow = addMenuRow();
    _w.screenshotButton =
        addButton(_w.screenshotRow, localizedString("SETTINGS_SCREENSHOT_BUTTON"), [this] { onScreenshot(); });

    _w.dataLogRow = addMenuRow();
    _w.dataLogTitle = addLabel(_w.dataLogRow, localizedString("SETTINGS_DATA_LOG_TITLE"));
    _w.dataLogStartButton =
        addButton(_w.dataLogRow, localizedString("SETTINGS_DATA_START_BUTTON"), [this] { onDataLogStart(); });
    _w.dataLogStopButton =
        addButton(_w.dataLogRow, localizedString("SETTINGS_DATA_STOP_BUTTON"), [this] { onDataLogStop(); });

    _w.manageFilesRow = addMenuRow();
    _w.manageFilesButton =
        addButton(_w.manageFilesRow, localizedString("SETTINGS_MANAGE_FILES_BUTTON"), [this] { onManageFiles(); });

    // A replayed recording is not the place to replace the settings it is
    // shown with.
    if (!(spectrum && state->replayMode.load()))
        buildConfigurationRows();
    return true;
}

void SettingsMenu::buildConfigurationRows()
{
    _w.resetRow = addMenuRow();
    _w.resetButton =
        addButton(_w.resetRow, localizedString("SETTINGS_CONFIG_RESET_BUTTON"), [this] { resetConfiguration(); });
    for (int i = 0; i < kConfigurationRows; ++i) {
        Widgets::ConfigurationRow& configuration = _w.configurations[i];
        // The slot is captured by value, so each row's buttons keep their own slot.
        const int slot = ConfigurationSlots::kFirstUserSlot + i;
        configuration.row = addMenuRow();
        configuration.title = addLabel(configuration.row, localizedString(kConfigurationTitleKeys[i]));
        configuration.saveButton = addButton(configuration.row, localizedString("SETTINGS_CONFIG_SAVE_BUTTON"),
                                             [this, slot] { saveConfiguration(slot); });
        configuration.loadButton = addButton(configuration.row, localizedString("SETTINGS_CONFIG_LOAD_BUTTON"),
                                             [this, slot] { loadConfiguration(slot); });
    }
}

float SettingsMenu::menuWidth(int layoutMode) const
{
    return settingsMenuWidth(layoutMode);
}

void SettingsMenu::layoutRow(ui::Layout* row)
{
    // The base layout runs first; a null row gets nothing more.
    MenuLayer::layoutRow(row);
    if (!row)
        return;
    const float W = innerWidth();
    const float s = itemSpacing();
    // Rows are matched by pointer; a row that was not built is null and never equals the non-null
    // row passed in.
    if (row == _w.traceStyleRow) {
        // The two buttons share the inner width less one gap.
        setWidgetWidth(_w.linesButton, (W - s) * 0.5f);
        setWidgetWidth(_w.dotsButton, (W - s) * 0.5f);
    } else if (row == _w.graticuleRow) {
        layoutStepper(_w.graticulePrevious, _w.graticuleButton, _w.graticuleNext);
    } else if (row == _w.alertsRow) {
        layoutStepper(_w.alertsPrevious, _w.alertsButton, _w.alertsNext);
    } else if (row == _w.persistence.row) {
        layoutSliderRow(_w.persistence, naturalTextWidth(_w.persistence.title->getString(), fontSize()),
                        naturalTextWidth(kPersistenceSample, fontSize()));
    } else if (row == _w.unitsRow) {
        layoutTitledPair(_w.unitsTitle, _w.dBmButton, _w.mWButton);
    } else if (row == _w.legendsRow) {
        layoutTitledPair(_w.legendsTitle, _w.legendsOffButton, _w.legendsOnButton);
    } else if (row == _w.dataLogRow) {
        layoutTitledPair(_w.dataLogTitle, _w.dataLogStartButton, _w.dataLogStopButton);
    } else if (row == _w.screenshotRow) {
        setWidgetWidth(_w.screenshotButton, W);
    } else if (row == _w.manageFilesRow) {
        setWidgetWidth(_w.manageFilesButton, W);
    } else if (row == _w.resetRow) {
        setWidgetWidth(_w.resetButton, W);
    } else {
        // Any remaining row is checked against the configuration rows; one matching nothing keeps
        // only the base layout.
        for (Widgets::ConfigurationRow& configuration : _w.configurations)
            if (row == configuration.row)
                layoutTitledPair(configuration.title, configuration.saveButton, configuration.loadButton);
    }
}

void SettingsMenu::layoutTitledPair(ui::Text* title, ui::Button* first, ui::Button* second)
{
    // Inner width less the title and two gaps, halved: inner 300, spacing 10 and title 80 give
    // (300 - 100) / 2 = 100 for each button.
    const float width = (innerWidth() - (2 * itemSpacing() + title->getContentSize().width)) * 0.5f;
    setWidgetWidth(first, width);
    setWidgetWidth(second, width);
}

void SettingsMenu::layoutStepper(ui::Button* previous, ui::Button* centre, ui::Button* next)
{
    // Each arrow twice as wide as a button that fits "<".
    ui::Button* sample = createButton("<", fontSize());
    // Without a sample button the font size stands in for its width. E.g. sample width 15 gives
    // sides of 30, and the centre gets the inner width less 60 and two gaps.
    const float side = 2.0f * (sample ? sample->getContentSize().width : fontSize());
    setWidgetWidth(previous, side);
    setWidgetWidth(next, side);
    setWidgetWidth(centre, innerWidth() - (2 * side + 2 * itemSpacing()));
}

// --- refresh -------------------------------------------------------------------------

void SettingsMenu::refresh()
{
    MenuLayer::refresh();
    AppState* state = AppState::getInstance();
    const CommonSettings& common = state->common_settings;

    // 0 means lines; any other stored style shows dots.
    const bool lines = atomicLoad(common.traceStyle) == 0;
    setButtonSelected(_w.linesButton, lines);
    setButtonSelected(_w.dotsButton, !lines);
    updateGraticuleButton();
    updateAlertsButton();
    if (_w.persistence.slider) {
        // The slider shows the stored seconds converted back to a percent; the label is then read
        // from the state again.
        _w.persistence.slider->setPercent(percentForPersistence(atomicLoad(state->power_setting.persistenceSeconds)));
        updatePersistenceLabel();
    }
    const bool dBm = atomicLoad(common.unitsWatts) == 0;
    setButtonSelected(_w.dBmButton, dBm);
    setButtonSelected(_w.mWButton, !dBm);
    const bool legendsOff = atomicLoad(common.axisLegends) == 0;
    setButtonSelected(_w.legendsOffButton, legendsOff);
    setButtonSelected(_w.legendsOnButton, !legendsOff);

    // The log is written from the accessory's measurements: without one
    // there is nothing to start or stop.
    if (!state->accessoryConnected.load()) {
        disableButton(_w.dataLogStartButton);
        disableButton(_w.dataLogStopButton);
    } else {
        const int32_t log = state->dataLogState.load();
        // A state of 1 or 2 counts as running and offers only stop; any other offers only start.
        // The handlers store 1 to start and 3 to stop.
        if (log == 1 || log == 2) {
            disableButton(_w.dataLogStartButton);
            setButtonSelected(_w.dataLogStopButton, false);
        } else {
            setButtonSelected(_w.dataLogStartButton, false);
            disableButton(_w.dataLogStopButton);
        }
    }

    // These buttons act once per press and are always shown unselected.
    setButtonSelected(_w.screenshotButton, false);
    setButtonSelected(_w.manageFilesButton, false);
    if (_w.resetButton)
        setButtonSelected(_w.resetButton, false);
    for (Widgets::ConfigurationRow& configuration : _w.configurations) {
        if (!configuration.row)
            continue;
        setButtonSelected(configuration.saveButton, false);
        setButtonSelected(configuration.loadButton, false);
    }
}

void SettingsMenu::updateGraticuleButton()
{
    // The element comes from the local index; the title and selection come from the stored mask.
    const int32_t mask = graticuleMaskForIndex(_graticuleIndex);
    _w.graticuleButton->setTitleText(graticuleText(mask));
    setButtonSelected(_w.graticuleButton,
                      elementOn(atomicLoad(AppState::getInstance()->graticule), mask, kAllGraticule));
}

void SettingsMenu::updateAlertsButton()
{
    const int32_t mask = alertsMaskForIndex(_alertsIndex);
    _w.alertsButton->setTitleText(alertsText(mask));
    setButtonSelected(_w.alertsButton, elementOn(atomicLoad(AppState::getInstance()->alerts), mask, kAllAlerts));
}

void SettingsMenu::updatePersistenceLabel()
{
    if (_w.persistence.value)
        _w.persistence.value->setString(
            persistenceText(atomicLoad(AppState::getInstance()->power_setting.persistenceSeconds)));
}

// --- handlers ------------------------------------------------------------------------

void SettingsMenu::onTraceStyle(uint8_t style)
{
    atomicStore(AppState::getInstance()->common_settings.traceStyle, style);
    // Only asks for a refresh; the data-log and configuration handlers refresh at once.
    setNeedsRefresh();
    countChange();
}

void SettingsMenu::onGraticuleStep(int direction)
{
    // Adding count - 1 steps back without going negative: index 0 stepped back gives
    // kGraticuleElements - 1.
    _graticuleIndex = (_graticuleIndex + (direction < 0 ? kGraticuleElements - 1 : 1)) % kGraticuleElements;
    updateGraticuleButton();
    countChange();
}

void SettingsMenu::onGraticuleToggle()
{
    int32_t& graticule = AppState::getInstance()->graticule;
    // The selected element is flipped in the stored mask, and the button is redrawn from the
    // stored result.
    atomicStore(graticule, toggledGraticule(atomicLoad(graticule), graticuleMaskForIndex(_graticuleIndex)));
    updateGraticuleButton();
    countChange();
}

void SettingsMenu::onAlertsStep(int direction)
{
    // The same wrap-around as the graticule stepper, over the alert elements.
    _alertsIndex = (_alertsIndex + (direction < 0 ? kAlertElements - 1 : 1)) % kAlertElements;
    updateAlertsButton();
    countChange();
}

void SettingsMenu::onAlertsToggle()
{
    int32_t& alerts = AppState::getInstance()->alerts;
    atomicStore(alerts, toggledAlerts(atomicLoad(alerts), alertsMaskForIndex(_alertsIndex)));
    updateAlertsButton();
    countChange();
}

void SettingsMenu::onUnits(uint8_t unitsWatts)
{
    atomicStore(AppState::getInstance()->common_settings.unitsWatts, unitsWatts);
    setNeedsRefresh();
    countChange();
}

void SettingsMenu::onAxisLegends(uint8_t shown)
{
    atomicStore(AppState::getInstance()->common_settings.axisLegends, shown);
    setNeedsRefresh();
    countChange();
}

void SettingsMenu::onPersistenceSlider(Ref* sender, ui::Slider::EventType type)
{
    // Only percentage changes of this menu's own slider are stored.
    if (type != ui::Slider::EventType::ON_PERCENTAGE_CHANGED || !sender || sender != _w.persistence.slider)
        return;
    // E.g. 50% stores 50 × 0.199 + 0.1 = 10.05 s.
    atomicStore(AppState::getInstance()->power_setting.persistenceSeconds,
                persistenceForPercent(_w.persistence.slider->getPercent()));
    updatePersistenceLabel();
}

void SettingsMenu::onScreenshot()
{
    // The sequence runs on the running scene, so it carries on after this menu closes; with no
    // running scene start does nothing.
    ScreenshotSequence::start(Director::getInstance()->getRunningScene());
    AppState::getInstance()->usageCounters.increment(UsageCounters::Screenshot);
    countChange();
}

void SettingsMenu::onDataLogStart()
{
    AppState::getInstance()->dataLogState = 1;
    // Refreshed now, so the start button is disabled and stop is offered at once.
    refresh();
    AppState::getInstance()->usageCounters.increment(UsageCounters::DataLogStart);
    countChange();
}

void SettingsMenu::onDataLogStop()
{
    AppState::getInstance()->dataLogState = 3;
    refresh();
    countChange();
}

void SettingsMenu::onManageFiles()
{
    // At the zero rectangle: over this menu, where it opened.
    if (DataLogPickerViewMenu* manager = DataLogPickerViewMenu::create())
        MenuController::getInstance()->pushMenu(manager, Rect::ZERO);
    setNeedsRefresh();
    countChange();
}

void SettingsMenu::resetConfiguration()
{
    ConfigurationSlots::reset();
    // Reset, save and load can change stored settings, so the menu is refreshed from the state at
    // once.
    refresh();
    countChange();
}

void SettingsMenu::saveConfiguration(int slot)
{
    ConfigurationSlots::save(slot);
    refresh();
    AppState::getInstance()->usageCounters.increment(UsageCounters::ConfigurationSave);
    countChange();
}

void SettingsMenu::loadConfiguration(int slot)
{
    ConfigurationSlots::load(slot);
    refresh();
    AppState::getInstance()->usageCounters.increment(UsageCounters::ConfigurationLoad);
    countChange();
}
