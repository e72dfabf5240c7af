/*
 * Runs the demo settings menu: a heading, then a hardware model row and a signal type row. Each
 * row opens a one-wheel picker with this menu as its data source. _openPicker records which wheel
 * is showing so that the data-source methods and pickerViewDidClose know what the rows mean. The
 * static helpers map picker rows to model and signal codes and keep the stored signal valid for
 * the model. A change is written atomically into the shared demo settings, and the accessory
 * delegate is then told to restart its session or resend the settings.
 */
#include "DemoMenu.h"

#include <algorithm>
#include <vector>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "CaptureOpener.h"
#include "DemoSettings.h"
#include "Localization.h"
#include "PickerViewMenu.h"
#include "SceneServices.h"

using namespace cocos2d;

namespace {

// Returned as is, not passed through localizedString.
constexpr const char* kUnknown = "Unknown";

// Title keys by model code.
const char* const kHardwareKeys[DemoMenu::kModelCount] = {
    "DEMO_HDWR_ZENTRIX",        "DEMO_HDWR_ZENTRIX_CREST", "DEMO_HDWR_ZENTRIX_TERN", "DEMO_HDWR_ZENTRIX_900MHZ",
    "DEMO_HDWR_ZENTRIX_433MHZ", "DEMO_HDWR_ZENTRIX_TERN_V2", "DEMO_HDWR_ZENTRIX_6E"};

// Title keys by signal code.
const char* const kSignalKeys[DemoMenu::kSignalCount] = {
    "DEMO_SIGNAL_TYPE_NONE",         "DEMO_SIGNAL_TYPE_WIFI",          "DEMO_SIGNAL_TYPE_DECT",
    "DEMO_SIGNAL_TYPE_DSSS",         "DEMO_SIGNAL_TYPE_900MHZ_USA",    "DEMO_SIGNAL_TYPE_900MHZ_CHINA",
    "DEMO_SIGNAL_TYPE_900MHZ_EUROPE", "DEMO_SIGNAL_TYPE_900MHZ_JAPAN", "DEMO_SIGNAL_TYPE_900MHZ_KOREA",
    "DEMO_SIGNAL_TYPE_900MHZ_SINGAPORE", "DEMO_SIGNAL_TYPE_315MHZ",    "DEMO_SIGNAL_TYPE_433MHZ"};

// Model codes by hardware-picker row (rows 3 and 4 swapped against the
// codes; the map is its own inverse).
const int kRowModels[DemoMenu::kModelCount] = {0, 1, 2, 4, 3, 5, 6};

// The signals each model offers, in picker order.
const std::vector<int>& offeredSignals(int model)
{
    // An out-of-range model gets this empty list, so signalCount gives 0 and its wheel has no
    // rows.
    static const std::vector<int> kNone;
    static const std::vector<int> kSignals[DemoMenu::kModelCount] = {
        {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1}, {4, 5, 6, 7, 8, 9}, {10, 11}, {0, 1}, {1}};
    return model >= 0 && model < DemoMenu::kModelCount ? kSignals[model] : kNone;
}

} // namespace

// --- rules ---------------------------------------------------------------------------

int DemoMenu::rowToModel(unsigned row)
{
    // Both directions use one table because it is its own inverse: row 3 is model 4 and model 4 is
    // row 3. Out-of-range values map to 0.
    return row < static_cast<unsigned>(kModelCount) ? kRowModels[row] : 0;
}

unsigned DemoMenu::modelToRow(int model)
{
    return model >= 0 && model < kModelCount ? static_cast<unsigned>(kRowModels[model]) : 0u;
}

unsigned DemoMenu::signalCount(int model)
{
    return static_cast<unsigned>(offeredSignals(model).size());
}

int DemoMenu::rowToSignal(int model, unsigned row)
{
    const std::vector<int>& signals = offeredSignals(model);
    // Model 6 offers only signal 1, so any row gives 1.
    if (model == 6)
        return 1;
    return row < signals.size() ? signals[row] : 0;
}

unsigned DemoMenu::signalToRow(int model, int signal)
{
    const std::vector<int>& signals = offeredSignals(model);
    const auto found = std::find(signals.begin(), signals.end(), signal);
    // A signal the model does not offer maps to row 0, so the wheel opens on its first entry.
    return found == signals.end() ? 0u : static_cast<unsigned>(found - signals.begin());
}

bool DemoMenu::normalizeSignalType(DemoSettings& demo)
{
    // Each model allows a contiguous code range. For example, model 3 with signal 1 is outside 4
    // to 9, so 4 is stored and the result is true. An unknown model returns false and leaves the
    // signal as it is.
    const int model = atomicLoad(demo.demoModel);
    const int signal = atomicLoad(demo.demoSignal);
    int low, high, fallback;
    switch (model) {
    case 0:
    case 1:
        low = 0, high = 3, fallback = 1;
        break;
    case 2:
    case 5:
    case 6:
        low = 0, high = 1, fallback = 1;
        break;
    case 3:
        low = 4, high = 9, fallback = 4;
        break;
    case 4:
        low = 10, high = 11, fallback = 10;
        break;
    default:
        return false;
    }
    // A signal already in range is left unchanged, and false says nothing was written.
    if (signal >= low && signal <= high)
        return false;
    atomicStore(demo.demoSignal, static_cast<uint8_t>(fallback));
    return true;
}

std::string DemoMenu::hardwareKey(int model)
{
    // Out-of-range codes give the unlocalized "Unknown" title.
    return model >= 0 && model < kModelCount ? localizedString(kHardwareKeys[model]) : kUnknown;
}

std::string DemoMenu::signalTypeKey(int signal)
{
    return signal >= 0 && signal < kSignalCount ? localizedString(kSignalKeys[signal]) : kUnknown;
}

// --- rows ------------------------------------------------------------------------------

bool DemoMenu::init()
{
    if (!MenuLayer::init())
        return false;
    // The button titles set here are only the starting text; refresh writes the current model and
    // signal over them.
    _w.headingRow = addMenuRow();
    _w.heading = addLabel(_w.headingRow, localizedString("DEMO_KESTROVA_HDWR_TITLE"));
    _w.heading->setTextHorizontalAlignment(TextHAlignment::CENTER);

    _w.hardwareRow = addMenuRow();
    _w.hardwareTitle = addLabel(_w.hardwareRow, localizedString("DEMO_HDWR_TITLE"));
    _w.hardwareButton =
        addButton(_w.hardwareRow, localizedString("DEMO_HDWR_ZENTRIX"), [this] { openHardwarePicker(); });

    _w.signalRow = addMenuRow();
    _w.signalTitle = addLabel(_w.signalRow, localizedString("DEMO_SIGNAL_TYPE_TITLE"));
    _w.signalButton =
        addButton(_w.signalRow, localizedString("DEMO_SIGNAL_TYPE_NONE"), [this] { openSignalPicker(); });
    return true;
}

float DemoMenu::menuWidth(int layoutMode) const
{
    return widthForLayout(layoutMode, 0.8f, 0.55f, 0.45f, 384.0f);
}

void DemoMenu::layoutRow(ui::Layout* row)
{
    MenuLayer::layoutRow(row);
    if (!row)
        return;
    // The heading takes the full inner width. The button gets what is left after the title column
    // and one item spacing.
    const float W = innerWidth();
    // One title column for both rows, as wide as the wider title (in some
    // languages that is the hardware one).
    const float v = std::max(naturalTextWidth(_w.hardwareTitle->getString(), fontSize()),
                             naturalTextWidth(_w.signalTitle->getString(), fontSize()));
    const float buttonWidth = W - (v + itemSpacing());
    if (row == _w.headingRow) {
        setFixedLabelWidth(_w.heading, W);
    } else if (row == _w.hardwareRow) {
        setFixedLabelWidth(_w.hardwareTitle, v);
        setWidgetWidth(_w.hardwareButton, buttonWidth);
    } else if (row == _w.signalRow) {
        setFixedLabelWidth(_w.signalTitle, v);
        setWidgetWidth(_w.signalButton, buttonWidth);
    }
}

void DemoMenu::refresh()
{
    MenuLayer::refresh();
    const DemoSettings& demo = AppState::getInstance()->demo;
    // Read from the shared settings on every refresh, so a change made elsewhere also shows.
    _w.hardwareButton->setTitleText(hardwareKey(atomicLoad(demo.demoModel)));
    _w.signalButton->setTitleText(signalTypeKey(atomicLoad(demo.demoSignal)));
    setButtonSelected(_w.hardwareButton, false);
    setButtonSelected(_w.signalButton, false);
}

// --- pickers -----------------------------------------------------------------------------

unsigned DemoMenu::numberOfComponents()
{
    // With no picker open, the data source reports no wheel at all.
    return _openPicker == HardwarePicker || _openPicker == SignalPicker ? 1u : 0u;
}

unsigned DemoMenu::numberOfRows(unsigned component)
{
    if (component != 0)
        return 0;
    if (_openPicker == HardwarePicker)
        return kModelCount;
    // The signal wheel's rows depend on the model stored when the wheel asks, not on any value
    // held by this menu.
    if (_openPicker == SignalPicker)
        return signalCount(atomicLoad(AppState::getInstance()->demo.demoModel));
    return 0;
}

std::string DemoMenu::titleForRow(unsigned component, unsigned row)
{
    if (component != 0)
        return std::string();
    if (_openPicker == HardwarePicker)
        return hardwareKey(rowToModel(row));
    if (_openPicker == SignalPicker)
        return signalTypeKey(rowToSignal(atomicLoad(AppState::getInstance()->demo.demoModel), row));
    return std::string();
}

void DemoMenu::openHardwarePicker()
{
    // The picker opens on the row of the current model, found through the same self-inverse table.
    pushPicker(HardwarePicker, modelToRow(atomicLoad(AppState::getInstance()->demo.demoModel)));
}

void DemoMenu::openSignalPicker()
{
    const DemoSettings& demo = AppState::getInstance()->demo;
    pushPicker(SignalPicker, signalToRow(atomicLoad(demo.demoModel), atomicLoad(demo.demoSignal)));
}

void DemoMenu::pushPicker(OpenPicker which, unsigned row)
{
    // Set before the push because the picker asks this data source for its rows as soon as it is
    // built.
    _openPicker = which;
    PickerViewMenu::pushFor(this, this, {row});
    setNeedsRefresh();
    AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
}

void DemoMenu::pickerViewDidClose(PickerViewMenu* picker)
{
    setNeedsRefresh();
    // A null picker is treated as no selection.
    const std::vector<unsigned> rows = picker ? picker->selectedRows() : std::vector<unsigned>();
    // An empty wheel (the signals of an unknown model) chose nothing.
    if (rows.empty() || numberOfRows(0) == 0)
        return;
    DemoSettings& demo = AppState::getInstance()->demo;
    const int model = atomicLoad(demo.demoModel);
    if (_openPicker == HardwarePicker) {
        // Choosing the current model again does nothing, not even cancelling a capture that is
        // being opened.
        const int chosen = rowToModel(rows[0]);
        if (chosen == model)
            return;
        // The demo the user chose wins over a capture still being opened,
        // whose replay would stop it.
        CaptureOpener::getInstance()->cancel();
        // The model is stored first, then the signal is normalized so that it fits the new model.
        // For example, going from model 0 with signal 2 to model 4 stores signal 10.
        atomicStore(demo.demoModel, static_cast<uint8_t>(chosen));
        normalizeSignalType(demo);
        // Any model change restarts the accessory's session at step 0.
        if (AccessoryCommunicationDelegate* delegate = SceneServices::runningAccessoryDelegate())
            delegate->setSessionStep(0);
    } else if (_openPicker == SignalPicker) {
        // The row is mapped with the model read before the change. The signal wheel was built for
        // that model.
        const int chosen = rowToSignal(model, rows[0]);
        if (chosen == atomicLoad(demo.demoSignal))
            return;
        CaptureOpener::getInstance()->cancel();
        atomicStore(demo.demoSignal, static_cast<uint8_t>(chosen));
        // Normalizing keeps the stored signal within the model's range, even though a code taken
        // from its wheel should already fit.
        normalizeSignalType(demo);
        AccessoryCommunicationDelegate* delegate = SceneServices::runningAccessoryDelegate();
        if (!delegate)
            return;
        // The sub-1-GHz models have recordings per signal.
        if (model == 3 || model == 4)
            delegate->setSessionStep(0);
        else
            delegate->requestSettingsChange(true, true, false);
    }
}
