/*
 * Builds six slot buttons, each opening a one-wheel picker for which this menu is both data source
 * and delegate. _openSlot records the slot being edited, so it must be set before the picker is
 * pushed; the data source methods answer nothing while no slot is open. On close the chosen row
 * becomes a measurement code, stored atomically in power_setting.measurementSlots, and refresh
 * retitles every button from the stored codes.
 */
#include "PowerMeasureMenu.h"

#include "AppState.h"
#include "AtomicAccess.h"
#include "Localization.h"
#include "MenuController.h"
#include "PickerViewMenu.h"

using namespace cocos2d;

namespace {

// Measurement codes by picker row, from the top.
const int kCodeOfRow[PowerMeasureMenu::kPickerRows] = {PowerMeasureMenu::kNone,
                                                       18, 17, 19, 13, 21, 5, 6, 7, 8, 20, 22, 1, 0, 3, 4};

const char* const kMenuKeys[] = {
    "POWER_MEASURE_PERIOD",         "POWER_MEASURE_FREQUENCY",       "POWER_MEASURE_DELAY",
    "POWER_MEASURE_RISE_TIME",      "POWER_MEASURE_FALL_TIME",       "POWER_MEASURE_POS_DUTY_CYCLE",
    "POWER_MEASURE_NEG_DUTY_CYCLE", "POWER_MEASURE_POS_PULSE_WIDTH", "POWER_MEASURE_NEG_PULSE_WIDTH",
    "POWER_MEASURE_BURST_WIDTH",    "POWER_MEASURE_PHASE",           "POWER_MEASURE_POS_OVERSHOOT",
    "POWER_MEASURE_NEG_OVERSHOOT",  "POWER_MEASURE_PEAK_TO_PEAK",    "POWER_MEASURE_AMPLITUDE",
    "POWER_MEASURE_HIGH",           "POWER_MEASURE_LOW",             "POWER_MEASURE_MAX",
    "POWER_MEASURE_MIN",            "POWER_MEASURE_MEAN",            "POWER_MEASURE_CYCLE_MEAN",
    "POWER_MEASURE_RMS",            "POWER_MEASURE_CYCLE_RMS",
};

} // namespace

PowerMeasureMenu::~PowerMeasureMenu()
{
    // Slots past a failed init stay null, hence the checks.
    for (int k = 0; k < kSlotCount; ++k) {
        if (_rows[k])
            _rows[k]->release();
        if (_buttons[k])
            _buttons[k]->release();
    }
}

float PowerMeasureMenu::menuWidth(int layoutMode) const
{
    const float visible = Director::getInstance()->getVisibleSize().width;
    // The last argument is 30% of the visible width.
    return widthForLayout(layoutMode, 0.5f, 0.3f, 0.3f, 0.3f * visible);
}

std::string PowerMeasureMenu::measurementKey(int code)
{
    // 255 is checked first because it lies outside kMenuKeys; codes 0..22 index the table, so code
    // 5 gives the text of "POWER_MEASURE_POS_DUTY_CYCLE", and anything else gives an empty string.
    if (code == kNone)
        return localizedString("POWER_MEASURE_NONE");
    if (code >= 0 && code < static_cast<int>(sizeof kMenuKeys / sizeof kMenuKeys[0]))
        return localizedString(kMenuKeys[code]);
    return std::string();
}

int PowerMeasureMenu::codeForRow(unsigned row)
{
    // Row 0 and any row from 16 up give kNone, so a stale or out-of-range selection stores "none".
    return row >= 1 && row < kPickerRows ? kCodeOfRow[row] : kNone;
}

unsigned PowerMeasureMenu::rowForCode(int code)
{
    // The search starts at row 1, so kNone and any code not in the table fall through to row 0;
    // rowForCode(18) is 1 and codeForRow(1) is 18 again.
    for (unsigned row = 1; row < kPickerRows; ++row)
        if (kCodeOfRow[row] == code)
            return row;
    return 0;
}

bool PowerMeasureMenu::init()
{
    if (!MenuLayer::init())
        return false;
    for (int k = 0; k < kSlotCount; ++k) {
        _rows[k] = createRow();
        _buttons[k] = createButton(localizedString("POWER_MEASURE_NONE"), fontSize());
        if (!_rows[k] || !_buttons[k])
            return false;
        // The rows and buttons outlive autorelease as members, so they are retained here and
        // released in the destructor.
        _rows[k]->retain();
        _buttons[k]->retain();
        _rows[k]->addChild(_buttons[k]);
        addRow(_rows[k]);
        // Captured 1-based, matching openSlotPicker's range check.
        const int slot = k + 1;
        addTapHandler(_buttons[k], [this, slot] { openSlotPicker(slot); });
    }
    return true;
}

void PowerMeasureMenu::openSlotPicker(int slot)
{
    if (slot < 1 || slot > kSlotCount)
        return;
    _openSlot = slot;
    AppState& app = *AppState::getInstance();
    // The wheel starts on the row of the slot's stored code, or row 0 when that code is not
    // offered.
    PickerViewMenu::pushFor(this, this, {rowForCode(atomicLoad(app.power_setting.measurementSlots[slot - 1]))});
    setNeedsRefresh();
    app.usageCounters.increment(UsageCounters::SettingsChange);
}

unsigned PowerMeasureMenu::numberOfComponents()
{
    return _openSlot >= 1 && _openSlot <= kSlotCount ? 1 : 0;
}

unsigned PowerMeasureMenu::numberOfRows(unsigned component)
{
    return numberOfComponents() > 0 && component == 0 ? kPickerRows : 0;
}

std::string PowerMeasureMenu::titleForRow(unsigned component, unsigned row)
{
    if (numberOfComponents() == 0)
        return "UNKNOWN";
    (void)component;
    return measurementKey(codeForRow(row));
}

void PowerMeasureMenu::pickerViewDidClose(PickerViewMenu* picker)
{
    setNeedsRefresh();
    const std::vector<unsigned> rows = picker->selectedRows();
    // The refresh is requested before this check, so the buttons are redrawn even when nothing was
    // chosen.
    if (rows.empty() || _openSlot < 1 || _openSlot > kSlotCount)
        return;
    // kNone fits the uint8_t slot, so "none" round-trips through the stored value.
    atomicStore(AppState::getInstance()->power_setting.measurementSlots[_openSlot - 1],
                static_cast<uint8_t>(codeForRow(rows[0])));
}

void PowerMeasureMenu::refresh()
{
    MenuLayer::refresh();
    const PowerSettings& power = AppState::getInstance()->power_setting;
    for (int k = 0; k < kSlotCount; ++k) {
        _buttons[k]->setTitleText(measurementKey(atomicLoad(power.measurementSlots[k])));
        // Clears any selected look left from the tap that opened the picker.
        setButtonSelected(_buttons[k], false);
    }
}

void PowerMeasureMenu::layoutRow(ui::Layout* row)
{
    MenuLayer::layoutRow(row);
    // Each slot button spans the row's width inside the padding.
    const float width = getContentSize().width - padding().left - padding().right;
    for (int k = 0; k < kSlotCount; ++k)
        if (row == _rows[k])
            setWidgetWidth(_buttons[k], width);
}
