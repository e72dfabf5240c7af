// The spectrum menu's pickers: band, trace kinds, internal and external
// attenuation. Each opener remembers which picker it pushed (the data
// source questions carry no picker); the choice is applied when the picker
// leaves the screen.
#include "SpectrumMenu.h"

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "PickerViewMenu.h"
#include "SceneServices.h"
#include "SpectrumMeasureMenu.h"
#include "ValueFormat.h"
#include "WallClock.h"

using namespace cocos2d;

namespace {

// Wheels of the external attenuation picker: sign, whole dB, hundredths,
// unit.
constexpr unsigned kExternalAttenuationRows[4] = {2, 100, 100, 1};

bool isTracePicker(int tag)
{
    // Relies on the three trace tags being consecutive, as openTracePicker and pickerViewDidClose
    // also do when they add a trace offset to Trace1Picker.
    return tag >= SpectrumMenu::Trace1Picker && tag <= SpectrumMenu::Trace3Picker;
}

unsigned attenuationRow(unsigned index)
{
    // Index 0 and any index at or above kAttenuationSteps both map to row 0. An out-of-range
    // stored index therefore opens on row 0, and closing the picker stores 0.
    return index >= 1 && index < SpectrumMenu::kAttenuationSteps ? index : 0u;
}

} // namespace

// --- openers ----------------------------------------------------------------------

void SpectrumMenu::openPicker(PickerTag tag, const std::vector<unsigned>& rows)
{
    // The data-source methods switch on this tag, so it is set before the picker that asks them is
    // pushed.
    _pickerTag = tag;
    PickerViewMenu::pushFor(this, this, rows);
    setNeedsRefresh();
    countChange();
}

void SpectrumMenu::openBandPicker()
{
    openPicker(BandPicker, {currentBandRow()});
}

void SpectrumMenu::openTracePicker(int trace)
{
    // Traces are numbered 1 to 3. Any other number opens nothing and changes no state.
    if (trace < 1 || trace > 3)
        return;
    // Kinds are stored per trace from index 0. rowForTraceKind gives the starting row, and
    // traceKindForRow maps the chosen row back on close.
    const int kind = atomicLoad(AppState::getInstance()->spectrum_settings.traceKinds[trace - 1]);
    openPicker(static_cast<PickerTag>(Trace1Picker + trace - 1), {rowForTraceKind(kind)});
}

void SpectrumMenu::openInternalAttenuationPicker()
{
    const uint8_t index = atomicLoad(AppState::getInstance()->common_settings.internal_atten_index);
    openPicker(InternalAttenuationPicker, {attenuationRow(index)});
}

void SpectrumMenu::openExternalAttenuationPicker()
{
    openPicker(ExternalAttenuationPicker,
               externalAttenuationRows(atomicLoad(AppState::getInstance()->common_settings.external_atten)));
}

// --- data source ------------------------------------------------------------------

unsigned SpectrumMenu::numberOfComponents()
{
    // The external picker has four wheels. Band, trace and internal pickers have one wheel each,
    // which relies on the trace tags lying between BandPicker and InternalAttenuationPicker. Any
    // other tag has no wheels, so rows and titles come back empty.
    if (_pickerTag == ExternalAttenuationPicker)
        return 4;
    return _pickerTag >= BandPicker && _pickerTag <= InternalAttenuationPicker ? 1 : 0;
}

unsigned SpectrumMenu::numberOfRows(unsigned component)
{
    // The guard keeps the component within kExternalAttenuationRows and returns nothing when no
    // picker is open.
    if (component >= numberOfComponents())
        return 0;
    switch (_pickerTag) {
    case BandPicker:
        return static_cast<unsigned>(offeredBands().size());
    case Trace1Picker:
    case Trace2Picker:
    case Trace3Picker:
        // Seven trace kinds, each reached through traceKindForRow.
        return 7;
    case InternalAttenuationPicker:
        return kAttenuationSteps;
    case ExternalAttenuationPicker:
        // For example component 1 has 100 rows, 00 to 99, and component 3 has a single row.
        return kExternalAttenuationRows[component];
    default:
        return 0;
    }
}

std::string SpectrumMenu::titleForRow(unsigned component, unsigned row)
{
    if (component >= numberOfComponents())
        return {};
    switch (_pickerTag) {
    case BandPicker:
        return bandKey(row);
    case Trace1Picker:
    case Trace2Picker:
    case Trace3Picker:
        return SpectrumMeasureMenu::waveKey(SpectrumMeasureMenu::traceKindForRow(row));
    case InternalAttenuationPicker:
        return attenuationText(static_cast<int>(attenuationRow(row)));
    case ExternalAttenuationPicker:
        if (component == 0)
            return row == 0 ? "-" : "+";
        if (component == 3)
            return "dBm";
        return formatString("%02u", row);
    default:
        return {};
    }
}

unsigned SpectrumMenu::colorForRow(unsigned component, unsigned row)
{
    // Only a trace picker's single wheel is coloured by trace kind; every other case takes the
    // base class colour.
    if (component == 0 && isTracePicker(_pickerTag))
        return traceColor(SpectrumMeasureMenu::traceKindForRow(row));
    return PickerViewDataSource::colorForRow(component, row);
}

// --- closing ----------------------------------------------------------------------

void SpectrumMenu::pickerViewDidClose(PickerViewMenu* picker)
{
    // A null picker applies nothing and skips the refresh.
    if (!picker)
        return;
    const std::vector<unsigned> rows = picker->selectedRows();
    AppState* state = AppState::getInstance();
    // No selected rows means nothing is applied, but the menu is still refreshed.
    if (!rows.empty()) {
        switch (_pickerTag) {
        case BandPicker:
            applyBandChoice(rows[0]);
            break;
        case Trace1Picker:
        case Trace2Picker:
        case Trace3Picker:
            // A display setting: the trace layer draws the new kind from
            // the traces it already has.
            atomicStore(state->spectrum_settings.traceKinds[_pickerTag - Trace1Picker],
                        static_cast<uint8_t>(SpectrumMeasureMenu::traceKindForRow(rows[0])));
            break;
        case InternalAttenuationPicker:
            // Unlike the external value, the internal attenuation is sent to the accessory after
            // it is stored.
            state->settingsPicks.setInternalAttenuation(*state, static_cast<uint8_t>(attenuationRow(rows[0])));
            if (AccessoryCommunicationDelegate* delegate = SceneServices::runningAccessoryDelegate())
                delegate->requestSettingsChange(true, false, false);
            break;
        case ExternalAttenuationPicker:
            // Only added to the levels shown; the accessory never sees it.
            state->settingsPicks.setExternalAttenuation(*state, externalAttenuationValue(rows));
            break;
        default:
            break;
        }
    }
    setNeedsRefresh();
}

void SpectrumMenu::applyBandChoice(unsigned row)
{
    AppState* state = AppState::getInstance();
    SpectrumSettings& settings = state->spectrum_settings;
    // The old band and sub-band are kept so the change test below can compare against them.
    const int32_t oldBand = atomicLoad(settings.band);
    const uint8_t oldRegion = atomicLoad(settings.subBand);
    const std::vector<BandChoice> offered = offeredBands();
    // A row outside the offered list leaves the settings untouched, so changed stays false, yet
    // the accessory request at the end is still sent.
    if (row < offered.size()) {
        atomicStore(settings.band, offered[row].band);
        // kKeepRegion keeps the current sub-band, so picking the band already set with it counts
        // as no change.
        if (offered[row].region != kKeepRegion)
            atomicStore(settings.subBand, static_cast<uint8_t>(offered[row].region));
    }
    const bool changed = atomicLoad(settings.band) != oldBand || atomicLoad(settings.subBand) != oldRegion;
    if (changed)
        state->settingsPicks.pickBand(atomicLoad(settings.band), atomicLoad(settings.subBand));
    // In replay mode the pick is still recorded, but the timeline is not restarted and the data is
    // not reloaded.
    if (!state->replayMode.load() && changed) {
        // The new band's history starts now.
        state->startTimelineAt(nowMilliseconds());
        if (SceneServices* scene = SceneServices::running())
            scene->setNeedsDataReload();
    }
    // Even the band already set is sent again, with the history cleared.
    if (AccessoryCommunicationDelegate* delegate = SceneServices::runningAccessoryDelegate())
        delegate->requestSettingsChange(true, true, true);
}
