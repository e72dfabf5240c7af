/*
 * Builds up to three rows: an internal attenuation row only when the accessory is connected and
 * the hardware reports an attenuator, an external attenuation row when connected, and a reference
 * row with three buttons in every case. One picker mechanism serves both attenuation rows;
 * _openPicker decides the shape the data source methods report and how pickerViewDidClose writes
 * the choice back. The reference buttons toggle the reference trace, copy the live power history
 * into referenceHistory under sweepMutex then powerMutex, or reset it. refresh rereads the shared
 * state each time and disables buttons whose feature is unavailable.
 */
#include "PowerMenu.h"

#include <algorithm>
#include <cmath>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "Localization.h"
#include "MenuController.h"
#include "PickerViewMenu.h"
#include "RetryLock.h"
#include "SceneServices.h"
#include "ValueFormat.h"

using namespace cocos2d;

namespace {

constexpr int kAttenuationSteps = 8;
constexpr int kDecibelsPerStep = 4;

// hardwareInfo is read under sweepMutex, the same lock the reference code takes.
bool attenuatorPresent()
{
    AppState& app = *AppState::getInstance();
    RetryLock lock(app.sweepMutex);
    return app.hardwareInfo.supportsAttenuation;
}

} // namespace

PowerMenu::~PowerMenu()
{
    // Members of rows never built stay null and are skipped.
    Ref* retained[] = {_internalRow,    _internalLabel,   _internalButton, _externalRow, _externalLabel,
                       _externalButton, _referenceRow,    _referenceButton, _grabButton, _clearButton};
    for (Ref* ref : retained)
        if (ref)
            ref->release();
}

float PowerMenu::menuWidth(int layoutMode) const
{
    return widthForLayout(layoutMode, 0.5f, 0.4f, 0.4f, 384.0f);
}

std::string PowerMenu::attenuationText(int index)
{
    if (index < 0 || index >= kAttenuationSteps)
        return "UNKNOWN";
    // Each step is 4 dB: index 3 gives "12 dBm", and indexes outside 0..7 give "UNKNOWN".
    return formatString("%d dBm", kDecibelsPerStep * index);
}

int PowerMenu::attenuationCode(int value)
{
    // Values outside 1..7 collapse to step 0, so 8 or -1 become 0.
    return value >= 1 && value < kAttenuationSteps ? value : 0;
}

bool PowerMenu::init()
{
    if (!MenuLayer::init())
        return false;
    const float size = fontSize();
    // Retains the new widget and reports whether it exists, letting init stop at the first one
    // that failed.
    auto keep = [](Ref* ref) {
        if (ref)
            ref->retain();
        return ref != nullptr;
    };
    // While disconnected neither attenuation row exists, and refresh skips their null buttons.
    if (AppState::getInstance()->accessoryConnected.load()) {
        if (attenuatorPresent()) {
            _internalRow = createRow();
            _internalLabel = createLabel(localizedString("POWER_INTERNAL_ATTEN_TITLE"), size);
            _internalButton = createButton("0 dBm", size);
            if (!keep(_internalRow) || !keep(_internalLabel) || !keep(_internalButton))
                return false;
            _internalRow->addChild(_internalLabel);
            _internalRow->addChild(_internalButton);
            addRow(_internalRow);
            addTapHandler(_internalButton, [this] { openInternalAttenuationPicker(); });
        }
        _externalRow = createRow();
        _externalLabel = createLabel(localizedString("POWER_EXTERNAL_ATTEN_TITLE"), size);
        _externalButton = createButton("0 dBm", size);
        if (!keep(_externalRow) || !keep(_externalLabel) || !keep(_externalButton))
            return false;
        _externalRow->addChild(_externalLabel);
        _externalRow->addChild(_externalButton);
        addRow(_externalRow);
        addTapHandler(_externalButton, [this] { openExternalAttenuationPicker(); });
    }
    _referenceRow = createRow();
    _referenceButton = createButton(localizedString("POWER_REFERENCE_BUTTON"), size);
    _grabButton = createButton(localizedString("POWER_REFERENCE_GRAB_BUTTON"), size);
    _clearButton = createButton(localizedString("POWER_REFERENCE_CLEAR_BUTTON"), size);
    if (!keep(_referenceRow) || !keep(_referenceButton) || !keep(_grabButton) || !keep(_clearButton))
        return false;
    for (ui::Button* button : {_referenceButton, _grabButton, _clearButton})
        _referenceRow->addChild(button);
    addRow(_referenceRow);
    addTapHandler(_referenceButton, [this] { onReferenceButton(); });
    addTapHandler(_grabButton, [this] { onGrabButton(); });
    addTapHandler(_clearButton, [this] { onClearButton(); });
    return true;
}

void PowerMenu::changed()
{
    // Also runs when a picker opens, so the buttons are redrawn and the change is counted even
    // before a choice is made.
    setNeedsRefresh();
    AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
}

// --- pickers ---------------------------------------------------------------------

std::vector<unsigned> PowerMenu::externalRows(float decibels)
{
    // Zero and a value that is no number both take the "+" row.
    const unsigned sign = decibels < 0.0f ? 0 : 1;
    // Adding half a hundredth rounds to the nearest hundredth before the truncations below: -3.456
    // gives e = 3.461 and rows {0, 3, 46, 0}.
    const double e = std::fabs(static_cast<double>(decibels)) + 0.005;
    // Magnitudes above 99.99 saturate at the largest value the wheels can show.
    if (e > 99.99)
        return {sign, 99, 99, 0};
    if (!(e >= 0.01)) // also an offset that is no number
        return {sign, 0, 0, 0};
    const unsigned whole = static_cast<unsigned>(e);
    // The fraction is capped at 99 so it never names a row past the wheel's last.
    return {sign, whole, std::min(99u, static_cast<unsigned>((e - whole) * 100.0)), 0};
}

void PowerMenu::openPickerFor(Picker which)
{
    // Set before pushing so the data source methods below answer for this picker.
    _openPicker = which;
    const CommonSettings& common = AppState::getInstance()->common_settings;
    if (which == InternalPicker)
        PickerViewMenu::pushFor(this, this,
                                {static_cast<unsigned>(attenuationCode(atomicLoad(common.internal_atten_index)))});
    else
        PickerViewMenu::pushFor(this, this, externalRows(atomicLoad(common.external_atten)));
    changed();
}

void PowerMenu::openInternalAttenuationPicker()
{
    openPickerFor(InternalPicker);
}

void PowerMenu::openExternalAttenuationPicker()
{
    openPickerFor(ExternalPicker);
}

unsigned PowerMenu::numberOfComponents()
{
    // One wheel of steps for internal attenuation; sign, whole decibels, hundredths and a unit
    // wheel for external.
    return _openPicker == InternalPicker ? 1 : _openPicker == ExternalPicker ? 4 : 0;
}

unsigned PowerMenu::numberOfRows(unsigned component)
{
    if (_openPicker == InternalPicker)
        return component == 0 ? kAttenuationSteps : 0;
    if (_openPicker != ExternalPicker)
        return 0;
    switch (component) {
    case 0:
        // Row 0 is "-" and row 1 is "+", as titleForRow shows.
        return 2;
    case 1:
    case 2:
        return 100;
    case 3:
        return 1;
    default:
        return 0;
    }
}

std::string PowerMenu::titleForRow(unsigned component, unsigned row)
{
    if (_openPicker == InternalPicker)
        return attenuationText(attenuationCode(static_cast<int>(row)));
    if (_openPicker != ExternalPicker)
        return std::string();
    switch (component) {
    case 0:
        return row == 0 ? "-" : "+";
    case 1:
    case 2:
        return formatString("%02u", row);
    case 3:
        return "dBm";
    default:
        return std::string();
    }
}

void PowerMenu::pickerViewDidClose(PickerViewMenu* picker)
{
    setNeedsRefresh();
    const std::vector<unsigned> rows = picker->selectedRows();
    if (rows.empty())
        return;
    AppState* state = AppState::getInstance();
    if (_openPicker == InternalPicker) {
        const uint8_t step = static_cast<uint8_t>(attenuationCode(static_cast<int>(rows[0])));
        // An unchanged step returns early, so no settings command goes to the accessory.
        if (step == atomicLoad(state->common_settings.internal_atten_index))
            return;
        state->settingsPicks.setInternalAttenuation(*state, step);
        // The settings command carries the step: without it the levels
        // shown would take the new step's calibration while the device
        // kept the old attenuation.
        if (AccessoryCommunicationDelegate* delegate = SceneServices::runningAccessoryDelegate())
            delegate->requestSettingsChange(true, false, false);
    } else if (_openPicker == ExternalPicker) {
        // Rebuilds the value from whole and hundredths wheels, so rows {0, 3, 46, 0} give -3.46;
        // missing wheels count as zero.
        float value = (rows.size() >= 2 ? static_cast<float>(rows[1]) : 0.0f) +
                      (rows.size() >= 3 ? static_cast<float>(rows[2]) * 0.01f : 0.0f);
        if (rows[0] == 0)
            value = -value;
        // No accessory command is sent here, unlike the internal step.
        state->settingsPicks.setExternalAttenuation(*state, value);
    }
}

// --- reference -------------------------------------------------------------------

void PowerMenu::grabReference(PowerReference& reference, const PowerTrace& live, int timeIndex, int amplitudeIndex,
                              int rollPoints)
{
    // The reference starts cleared, then takes copies of the live lists.
    reference.reset();
    reference.history = live.history;
    reference.processedHistory = live.processedHistory;
    reference.alpha = live.alpha;
    reference.rollingHistory = live.rollingHistory;
    reference.processedRollingHistory = live.processedRollingHistory;
    const std::size_t fading = reference.alpha.size();
    // With two or more fading captures only the last alpha is kept, and each history list drops
    // its first min(fading, size) - 1 entries: with fading 3 and five entries, the first two go
    // and three remain. The rolling histories are copied whole.
    if (fading >= 2) {
        // Only the newest capture: the others were fading out.
        reference.alpha.erase(reference.alpha.begin(), reference.alpha.end() - 1);
        for (auto* lists : {&reference.history, &reference.processedHistory}) {
            const std::size_t older = std::min(fading, lists->size());
            if (older > 1)
                lists->erase(lists->begin(), lists->begin() + static_cast<std::ptrdiff_t>(older - 1));
        }
    }
    reference.maxRollPointsNeeded = rollPoints;
    reference.timeScaleIndex = timeIndex;
    reference.amplitudeScaleIndex = amplitudeIndex;
    // Set last, after the lists and scales are in place.
    reference.isValid = true;
}

void PowerMenu::onReferenceButton()
{
    PowerChannel& channel = AppState::getInstance()->reference_channel;
    channel.visible = !channel.visible;
    changed();
}

void PowerMenu::onGrabButton()
{
    AppState& app = *AppState::getInstance();
    {
        // sweepMutex is taken before powerMutex, and rollPoints is read under it.
        RetryLock sweepLock(app.sweepMutex);
        const int rollPoints = app.hardwareInfo.powerSamplesPerBlock;
        RetryLock powerLock(app.powerMutex);
        grabReference(app.referenceHistory, app.powerHistory, atomicLoad(app.power_setting.timeScaleIndex),
                      atomicLoad(app.power_setting.amplitudeScaleIndex), rollPoints);
    }
    // The reference is shown only after both locks are released.
    app.reference_channel.visible = true;
    app.usageCounters.increment(UsageCounters::ReferenceGrab);
    changed();
}

void PowerMenu::onClearButton()
{
    AppState& app = *AppState::getInstance();
    {
        RetryLock lock(app.sweepMutex);
        app.referenceHistory.reset();
    }
    changed();
}

// --- refresh and layout ------------------------------------------------------------

void PowerMenu::refresh()
{
    MenuLayer::refresh();
    AppState& app = *AppState::getInstance();
    // Read once so both attenuation buttons agree on the connection state.
    const bool connected = app.accessoryConnected.load();
    const CommonSettings& common = app.common_settings;
    if (_internalButton) {
        // The title shows the stored step even when the button is disabled.
        _internalButton->setTitleText(attenuationText(atomicLoad(common.internal_atten_index)));
        if (connected && attenuatorPresent())
            setButtonSelected(_internalButton, false);
        else
            disableButton(_internalButton);
    }
    if (_externalButton) {
        // The external offset is shown with two decimals, matching the picker's hundredths wheel.
        _externalButton->setTitleText(formatFloat(atomicLoad(common.external_atten), 2) + " dBm");
        if (connected)
            setButtonSelected(_externalButton, false);
        else
            disableButton(_externalButton);
    }
    setButtonSelected(_referenceButton, app.reference_channel.visible);
    setButtonSelected(_grabButton, false);
    bool valid;
    {
        // isValid is read under sweepMutex and used after the lock is released, so the button
        // state may lag a concurrent change.
        RetryLock lock(app.sweepMutex);
        valid = app.referenceHistory.isValid;
    }
    if (valid)
        setButtonSelected(_clearButton, false);
    else
        disableButton(_clearButton);
}

void PowerMenu::layoutRow(ui::Layout* row)
{
    MenuLayer::layoutRow(row);
    const float w = getContentSize().width - padding().left - padding().right;
    const float s = itemSpacing();
    if (row == _internalRow || row == _externalRow) {
        // Both attenuation labels take the width of the external title so the two rows line up.
        ui::Text* sample = createLabel(localizedString("POWER_EXTERNAL_ATTEN_TITLE"), fontSize());
        const float L = sample ? sample->getContentSize().width : 0.0f;
        ui::Text* label = row == _internalRow ? _internalLabel : _externalLabel;
        label->ignoreContentAdaptWithSize(false);
        setWidgetWidth(label, L);
        // The button takes the rest of the row: with w = 300, L = 120 and s = 8 it is 172 wide.
        setWidgetWidth(row == _internalRow ? _internalButton : _externalButton, w - (L + s));
    } else if (row == _referenceRow) {
        for (ui::Button* button : {_referenceButton, _grabButton, _clearButton})
            setWidgetWidth(button, (w - 2 * s) / 3.0f);
    }
}
