/*
 * Builds and runs the trigger menu. Fixed rows hold the mode, delay, holdoff and trigger type; the
 * condition rows are built for the stored type, either level, slope and ground or a digital
 * combination with two source rows. Button handlers write the power settings atomically and, apart
 * from ground, ask the running accessory delegate for a settings change only when the value
 * differs; every handler ends in changed(). Delay, holdoff and level use a four-wheel picker:
 * openValuePicker records which value is edited and the starting rows, the data-source methods
 * switch on that, and pickerViewDidClose turns the chosen rows back into a value. Each row and
 * widget is retained into _retained and released by dropRow or the destructor.
 */
#include "TriggerMenu.h"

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

// Indexed by the stored digitalType code, so the order must match the codes 0 to 3.
const char* const TriggerMenu::kCombinationTitles[4] = {"A", "A&B", "A | B", "A -> B"};

namespace {

constexpr unsigned kWheelRows = 100; // "00" to "99"
// Row r of the unit wheel is 1000^(r−3) seconds, the factor timeFromRows uses: row 0 is ns and row
// 3 is s.
const char* const kTimeUnits[4] = {"ns", "\u03bcs", "ms", "s"};

// Whole part and hundredths of v (already rounded as wanted), each 0..99.
void splitValue(double v, unsigned& whole, unsigned& hundredths)
{
    // The clamp keeps both parts within 0..99. For example 99.999 gives whole 99 and hundredths
    // 99, because (0.999 × 100) truncates to 99. Callers add 0.005 first when they want rounding
    // rather than truncation, and they keep NaN out.
    v = std::min(std::max(v, 0.0), 99.999);
    whole = static_cast<unsigned>(v);
    // The cast truncates, so 3.456 gives whole 3 and hundredths 45. The min guards the top of the
    // hundredths wheel.
    hundredths = std::min(99u, static_cast<unsigned>((v - whole) * 100.0));
}

} // namespace

TriggerMenu::~TriggerMenu()
{
    // dropRow erases what it releases, so each row or widget still listed here is released exactly
    // once.
    for (Ref* ref : _retained)
        ref->release();
}

float TriggerMenu::menuWidth(int layoutMode) const
{
    return settingsMenuWidth(layoutMode);
}

// --- building --------------------------------------------------------------------

ui::Layout* TriggerMenu::makeRow(const std::vector<ui::Widget*>& widgets)
{
    // Each row and each of its widgets is retained once and recorded. That keeps them owned by the
    // menu apart from their parent, and dropRow or the destructor balances every retain.
    ui::Layout* row = createRow();
    row->retain();
    _retained.push_back(row);
    for (ui::Widget* widget : widgets) {
        widget->retain();
        _retained.push_back(widget);
        row->addChild(widget);
    }
    addRow(row);
    return row;
}

void TriggerMenu::dropRow(ui::Layout*& row)
{
    // A null row is a no-op, so buildTriggerRows can drop rows that were never built.
    if (!row)
        return;
    // Releases only refs found in _retained, so a child that makeRow did not add is left alone and
    // nothing is released twice.
    auto forget = [this](Ref* ref) {
        auto found = std::find(_retained.begin(), _retained.end(), ref);
        if (found != _retained.end()) {
            _retained.erase(found);
            ref->release();
        }
    };
    for (Node* child : row->getChildren())
        forget(child);
    // Detached from its parent before the menu's own reference goes, then the caller's pointer is
    // nulled through the reference so buildTriggerRows can later see that the row is missing.
    row->removeFromParent();
    forget(row);
    row = nullptr;
    setNeedsLayout();
}

bool TriggerMenu::init()
{
    if (!MenuLayer::init())
        return false;
    AppState& app = *AppState::getInstance();
    // The browsing copies start at the stored inputs. The arrows change only these copies, and
    // nothing is sent until the centre button commits.
    _sourceA = atomicLoad(app.power_setting.digitalSource1);
    _sourceB = atomicLoad(app.power_setting.digitalSource2);
    const float size = fontSize();

    _auto = createButton(localizedString("TRIGGER_AUTO_BUTTON"), size);
    _normal = createButton(localizedString("TRIGGER_NORMAL_BUTTON"), size);
    _delayLabel = createLabel(localizedString("TRIGGER_DELAY_TITLE"), size);
    _delay = createButton("0.00s", size);
    _holdoffLabel = createLabel(localizedString("TRIGGER_HOLDOFF_TITLE"), size);
    _holdoff = createButton("0.00s", size);
    _typeLabel = createLabel(localizedString("TRIGGER_TYPE_TITLE"), size);
    _powerType = createButton(localizedString("TRIGGER_TYPE_POWER_BUTTON"), size);
    _digitalType = createButton(localizedString("TRIGGER_TYPE_DIGITAL_BUTTON"), size);
    _separator = ui::ImageView::create("LineBar-grey.png");
    // Fails init if any widget could not be created. No row has been made yet, so nothing retained
    // is left behind.
    for (ui::Widget* widget : std::initializer_list<ui::Widget*>{_auto, _normal, _delayLabel, _delay, _holdoffLabel,
                                                                  _holdoff, _typeLabel, _powerType, _digitalType,
                                                                  _separator})
        if (!widget)
            return false;
    // Lets layoutRow give the separator an explicit size instead of the image's own size.
    _separator->ignoreContentAdaptWithSize(false);
    _modeRow = makeRow({_auto, _normal});
    _delayRow = makeRow({_delayLabel, _delay});
    _holdoffRow = makeRow({_holdoffLabel, _holdoff});
    _typeRow = makeRow({_typeLabel, _powerType, _digitalType});
    _separatorRow = makeRow({_separator});

    PowerSettings& power = app.power_setting;
    // The handlers capture the singleton's power settings by reference, so they always act on the
    // live settings.
    addTapHandler(_auto, [this, &power] {
        if (atomicLoad(power.triggerAuto) == 0) {
            atomicStore(power.triggerAuto, uint8_t{1});
            request();
        }
        changed();
    });
    addTapHandler(_normal, [this, &power] {
        if (atomicLoad(power.triggerAuto) != 0) {
            atomicStore(power.triggerAuto, uint8_t{0});
            request();
        }
        changed();
    });
    addTapHandler(_delay, [this] {
        openValuePicker(DelayPicker);
        changed();
    });
    addTapHandler(_holdoff, [this] {
        openValuePicker(HoldoffPicker);
        changed();
    });
    addTapHandler(_powerType, [this, &power] {
        if (atomicLoad(power.triggerPower) == 0) {
            atomicStore(power.triggerPower, uint8_t{1});
            request();
            // A new type needs other condition rows, so a layout is requested and relayout swaps
            // the rows.
            setNeedsLayout();
        }
        changed();
    });
    addTapHandler(_digitalType, [this, &power] {
        if (atomicLoad(power.triggerPower) != 0) {
            atomicStore(power.triggerPower, uint8_t{0});
            request();
            setNeedsLayout();
        }
        changed();
    });
    // Builds only the condition rows for the stored type; the other set comes in when the type
    // changes.
    buildTriggerRows(atomicLoad(power.triggerPower) != 0);
    return true;
}

void TriggerMenu::buildTriggerRows(bool powerType)
{
    if (powerType) {
        dropRow(_combinationRow);
        dropRow(_sourceRows[0]);
        dropRow(_sourceRows[1]);
        // The buttons were released with their rows, so the pointers are cleared. refresh and
        // layoutRow test for null to skip rows that are not built.
        std::fill(std::begin(_combination), std::end(_combination), nullptr);
        for (auto& row : _sources)
            std::fill(std::begin(row), std::end(row), nullptr);
        // Built only when missing, so repeated relayouts of the same type reuse the existing rows.
        if (!_levelRow)
            buildPowerRows();
    } else {
        dropRow(_levelRow);
        dropRow(_slopeRow);
        dropRow(_groundRow);
        _levelLabel = nullptr;
        // Cleared for the same reason as the digital buttons above; refresh skips null buttons.
        _level = _falling = _rising = _ground = nullptr;
        if (!_combinationRow)
            buildDigitalRows();
    }
}

void TriggerMenu::buildPowerRows()
{
    const float size = fontSize();
    PowerSettings& power = AppState::getInstance()->power_setting;
    _levelLabel = createLabel(localizedString("TRIGGER_ANALOG_LEVEL_TITLE"), size);
    _level = createButton("0.00dBm", size);
    _falling = createButton(localizedString("TRIGGER_ANALOG_SLOPE_FALLING_BUTTON"), size);
    _rising = createButton(localizedString("TRIGGER_ANALOG_SLOPE_RISING_BUTTON"), size);
    _ground = createButton(localizedString("TRIGGER_ANALOG_LEVEL_GROUND_BUTTON"), size);
    _levelRow = makeRow({_levelLabel, _level});
    _slopeRow = makeRow({_falling, _rising});
    _groundRow = makeRow({_ground});
    addTapHandler(_level, [this] {
        openValuePicker(LevelPicker);
        changed();
    });
    addTapHandler(_falling, [this, &power] {
        if (atomicLoad(power.analogSlope) != 0) {
            atomicStore(power.analogSlope, uint8_t{0});
            request();
        }
        changed();
    });
    addTapHandler(_rising, [this, &power] {
        if (atomicLoad(power.analogSlope) == 0) {
            atomicStore(power.analogSlope, uint8_t{1});
            request();
        }
        changed();
    });
    addTapHandler(_ground, [this, &power] {
        AppState& app = *AppState::getInstance();
        float bottom;
        {
            // The hardware range is read under the sweep mutex that refresh also takes.
            RetryLock lock(app.sweepMutex);
            bottom = app.hardwareInfo.powerRange.bottom;
        }
        // The accessory's ground, when it told it; sent even when equal.
        if (!std::isnan(bottom)) {
            atomicStore(power.analogLevel, bottom);
            request();
        }
        changed();
    });
}

void TriggerMenu::buildDigitalRows()
{
    const float size = fontSize();
    PowerSettings& power = AppState::getInstance()->power_setting;
    std::vector<ui::Widget*> combination;
    for (int code = 0; code < 4; ++code) {
        _combination[code] = createButton(kCombinationTitles[code], size);
        combination.push_back(_combination[code]);
        // code is captured by value, so each of the four buttons writes its own combination code.
        addTapHandler(_combination[code], [this, &power, code] {
            if (atomicLoad(power.digitalType) != code) {
                atomicStore(power.digitalType, static_cast<uint8_t>(code));
                request();
            }
            changed();
        });
    }
    _combinationRow = makeRow(combination);
    buildSourceRow(0);
    buildSourceRow(1);
}

void TriggerMenu::buildSourceRow(int source)
{
    const float size = fontSize();
    PowerSettings& power = AppState::getInstance()->power_setting;
    // The lambdas below hold references to this menu's browsing copy and to the stored settings.
    // The two source rows differ only in these bindings.
    uint8_t& browsing = source == 0 ? _sourceA : _sourceB;
    uint8_t& stored = source == 0 ? power.digitalSource1 : power.digitalSource2;
    uint8_t& slope = source == 0 ? power.digitalSlope1 : power.digitalSlope2;
    ui::Button** buttons = _sources[source];
    buttons[0] = createButton("<", size);
    buttons[1] = createButton(source == 0 ? "A: D1" : "B: D1", size);
    buttons[2] = createButton(">", size);
    buttons[3] = createButton(localizedString("TRIGGER_DIGITAL_SLOPE_FALLING_BUTTON"), size);
    buttons[4] = createButton(localizedString("TRIGGER_DIGITAL_SLOPE_RISING_BUTTON"), size);
    _sourceRows[source] = makeRow({buttons[0], buttons[1], buttons[2], buttons[3], buttons[4]});
    // "<" and ">" only browse; the centre button commits.
    addTapHandler(buttons[0], [this, &browsing] {
        // Steps back with wrap-around over four inputs: 0 goes to 3. Adding 3 avoids taking the
        // modulo of a negative number.
        browsing = static_cast<uint8_t>((browsing + 3) % 4);
        changed();
    });
    addTapHandler(buttons[2], [this, &browsing] {
        // Steps forward with wrap-around: 3 goes to 0.
        browsing = static_cast<uint8_t>((browsing + 1) % 4);
        changed();
    });
    // Writes the browsed input and sends a request only when it differs from the stored one.
    addTapHandler(buttons[1], [this, &browsing, &stored] {
        if (atomicLoad(stored) != browsing) {
            atomicStore(stored, browsing);
            request();
        }
        changed();
    });
    for (uint8_t value : {uint8_t{0}, uint8_t{1}})
        addTapHandler(buttons[3 + value], [this, &slope, value] {
            if (atomicLoad(slope) != value) {
                atomicStore(slope, value);
                request();
            }
            changed();
        });
}

// --- handlers --------------------------------------------------------------------

void TriggerMenu::changed()
{
    setNeedsRefresh();
    // Every tap is counted as a settings change, even one that stored nothing.
    AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
}

void TriggerMenu::request()
{
    if (AccessoryCommunicationDelegate* delegate = SceneServices::runningAccessoryDelegate())
        delegate->requestSettingsChange(true, false, false);
}

bool TriggerMenu::inWatts() const
{
    // Only the value 1 means watts; any other stored value shows dBm.
    return atomicLoad(AppState::getInstance()->common_settings.unitsWatts) == 1;
}

void TriggerMenu::openValuePicker(Picker which)
{
    _openPicker = which;
    const PowerSettings& power = AppState::getInstance()->power_setting;
    std::vector<unsigned> rows;
    if (which == DelayPicker)
        rows = timeRows(atomicLoad(power.triggerPosition));
    else if (which == HoldoffPicker)
        rows = timeRows(atomicLoad(power.triggerHoldoff));
    else if (inWatts())
        rows = levelRows(dbmToMilliwatt(atomicLoad(power.analogLevel)) * 0.001f, true);
    else
        rows = levelRows(atomicLoad(power.analogLevel), false);
    // Kept so pickerViewDidClose can tell whether the wheels were moved.
    _presetRows = rows;
    PickerViewMenu::pushFor(this, this, rows);
}

// --- picker ----------------------------------------------------------------------

unsigned TriggerMenu::numberOfComponents()
{
    // Only the three value pickers have wheels. With NoPicker every data-source method yields
    // nothing.
    return _openPicker >= DelayPicker && _openPicker <= LevelPicker ? 4 : 0;
}

unsigned TriggerMenu::numberOfRows(unsigned component)
{
    if (numberOfComponents() == 0)
        return 0;
    const bool level = _openPicker == LevelPicker;
    switch (component) {
    case 0:
        // A level in watts cannot be negative, so its sign wheel has just "+" at row 0. Otherwise
        // row 0 is "-" and row 1 is "+".
        return level && inWatts() ? 1 : 2;
    case 1:
    case 2:
        return kWheelRows;
    case 3:
        // Four time units from ns to s; watts has two (mW and W) and dBm has one.
        return !level ? 4 : inWatts() ? 2 : 1;
    default:
        return 0;
    }
}

std::string TriggerMenu::titleForRow(unsigned component, unsigned row)
{
    if (row >= numberOfRows(component))
        return std::string();
    const bool level = _openPicker == LevelPicker;
    switch (component) {
    case 0:
        // The sign rows match timeRows and levelRows, which put a non-negative value at row 1.
        return level && inWatts() ? "+" : row == 0 ? "-" : "+";
    case 1:
        // The whole-part wheel carries the decimal point, so rows 5 and 20 read "05." "20", that
        // is 5.20.
        return formatString("%02u.", row);
    case 2:
        return formatString("%02u", row);
    default:
        if (!level)
            return kTimeUnits[row];
        return inWatts() ? (row == 0 ? "mW" : "W") : "dBm";
    }
}

std::vector<unsigned> TriggerMenu::timeRows(float seconds)
{
    // Zero counts as positive. NaN gets sign 0 and then falls into the zero case below.
    const unsigned sign = seconds >= 0.0f ? 1 : 0;
    const double a = std::fabs(static_cast<double>(seconds));
    // Anything under 10 ps, and NaN, shows as zero nanoseconds.
    if (!(a >= 1e-11)) // also a time that is no number
        return {sign, 0, 0, 0};
    // Clamped to 99.99 s, the largest value the wheels can show.
    if (a >= 99.99)
        return {sign, 99, 99, 3};
    unsigned unit;
    double factor;
    // Each unit covers up to 99.99 of itself. For example 2.5e-6 s is in µs, and 2.5 + 0.005 gives
    // {1, 2, 50, 1}.
    if (a <= 9.999e-8) {
        unit = 0;
        factor = 1e9;
    } else if (a <= 9.999e-5) {
        unit = 1;
        factor = 1e6;
    } else if (a <= 0.09999) {
        unit = 2;
        factor = 1e3;
    } else {
        unit = 3;
        factor = 1.0;
    }
    unsigned whole, hundredths;
    // Adding 0.005 rounds to the nearest hundredth before splitValue truncates.
    splitValue(factor * a + 0.005, whole, hundredths);
    return {sign, whole, hundredths, unit};
}

std::vector<unsigned> TriggerMenu::levelRows(float value, bool watts)
{
    unsigned whole, hundredths;
    if (watts) {
        // Under 10 µW, or NaN, shows zero. The sign row is always 0 because it is the only row of
        // that wheel in watts.
        if (!(value >= 1e-5f))
            return {0, 0, 0, 0};
        if (value >= 99.99f)
            return {0, 99, 99, 1};
        // Up to 0.09999 W is shown in mW. For example 0.05 W becomes 50.005, giving {0, 50, 0, 0}.
        const bool milli = value <= 0.09999f;
        splitValue((milli ? 1000.0 : 1.0) * value + 0.005, whole, hundredths);
        return {0, whole, hundredths, milli ? 0u : 1u};
    }
    if (std::isnan(value))
        return {1, 0, 0, 0};
    // The hundredths are cut, not rounded.
    splitValue(std::fabs(value), whole, hundredths);
    return {value >= 0.0f ? 1u : 0u, whole, hundredths, 0};
}

float TriggerMenu::timeFromRows(const std::vector<unsigned>& rows)
{
    // Needs at least four rows; pickerViewDidClose checks this. For example {1, 2, 50, 1} gives
    // 1e-6 × 2.50 = 2.5e-6 s.
    const double value = std::pow(1000.0, static_cast<double>(rows[3]) - 3.0) * (rows[2] / 100.0 + rows[1]);
    return static_cast<float>(rows[0] == 0 ? -value : value);
}

float TriggerMenu::levelFromRows(const std::vector<unsigned>& rows, bool watts)
{
    // In watts the power is 1000^(unit−1) × magnitude W, times 1000 for mW. For example {0, 50, 0,
    // 0} is 0.05 W, which is 50 mW, then converted to dBm. A zero magnitude gives a non-finite
    // level.
    const double magnitude = rows[2] / 100.0 + rows[1];
    if (watts) // the sign wheel has only "+"
        return milliwattToDbm(static_cast<float>(std::pow(1000.0, static_cast<double>(rows[3]) - 1.0) * magnitude *
                                                 1000.0));
    return static_cast<float>(rows[0] == 0 ? -magnitude : magnitude);
}

void TriggerMenu::pickerViewDidClose(PickerViewMenu* picker)
{
    // Refreshes even when the rows bring no change.
    setNeedsRefresh();
    const std::vector<unsigned> rows = picker->selectedRows();
    // Wheels left where they started change nothing: the rows show the
    // stored value only to the hundredth, and reading them back would
    // replace it with the shown one.
    if (rows.size() < 4 || rows == _presetRows)
        return;
    PowerSettings& power = AppState::getInstance()->power_setting;
    float* field = nullptr;
    float value = 0.0f;
    switch (_openPicker) {
    case DelayPicker:
        field = &power.triggerPosition;
        value = timeFromRows(rows);
        break;
    case HoldoffPicker:
        field = &power.triggerHoldoff;
        value = timeFromRows(rows);
        break;
    case LevelPicker:
        field = &power.analogLevel;
        value = levelFromRows(rows, inWatts());
        break;
    default:
        return;
    }
    // A power of 0 W has no level in dBm: the level stays, as when the
    // picker closes unchanged.
    if (!std::isfinite(value) || value == atomicLoad(*field))
        return;
    atomicStore(*field, value);
    request();
}

// --- refresh and layout ------------------------------------------------------------

bool TriggerMenu::live() const
{
    AppState& app = *AppState::getInstance();
    // Without a connected accessory the menu is shown disabled, without taking the sweep mutex.
    if (!app.accessoryConnected.load())
        return false;
    // The time scale is checked under the sweep mutex.
    RetryLock lock(app.sweepMutex);
    return !app.isFastTimeScale();
}

void TriggerMenu::refresh()
{
    MenuLayer::refresh();
    AppState& app = *AppState::getInstance();
    const PowerSettings& power = app.power_setting;
    const bool on = live();
    float bottom;
    {
        RetryLock lock(app.sweepMutex);
        bottom = app.hardwareInfo.powerRange.bottom;
    }
    const float level = atomicLoad(power.analogLevel);
    // Null covers the condition buttons whose rows are not built. When the menu is not live, the
    // buttons are disabled instead of showing a selection.
    auto show = [on](ui::Button* button, bool selected) {
        if (!button)
            return;
        if (on)
            setButtonSelected(button, selected);
        else
            disableButton(button);
    };

    show(_auto, atomicLoad(power.triggerAuto) != 0);
    show(_normal, atomicLoad(power.triggerAuto) == 0);
    show(_delay, false);
    show(_holdoff, false);
    show(_powerType, atomicLoad(power.triggerPower) != 0);
    show(_digitalType, atomicLoad(power.triggerPower) == 0);
    show(_level, false);
    show(_rising, atomicLoad(power.analogSlope) != 0);
    show(_falling, atomicLoad(power.analogSlope) == 0);
    // Ground shows selected only when the level equals the accessory's bottom exactly, as after a
    // ground tap.
    show(_ground, !std::isnan(bottom) && bottom == level);
    for (int code = 0; code < 4; ++code)
        show(_combination[code], atomicLoad(power.digitalType) == code);
    for (int source = 0; source < 2; ++source) {
        ui::Button** buttons = _sources[source];
        // No source rows are built while the power type is shown.
        if (!buttons[0])
            continue;
        const uint8_t browsing = source == 0 ? _sourceA : _sourceB;
        const uint8_t stored = atomicLoad(source == 0 ? power.digitalSource1 : power.digitalSource2);
        const uint8_t slope = atomicLoad(source == 0 ? power.digitalSlope1 : power.digitalSlope2);
        // With input A alone, B plays no part.
        const bool rowOn = on && (source == 0 || atomicLoad(power.digitalType) != 0);
        auto showInRow = [rowOn](ui::Button* button, bool selected) {
            if (rowOn)
                setButtonSelected(button, selected);
            else
                disableButton(button);
        };
        showInRow(buttons[0], false);
        showInRow(buttons[2], false);
        // The centre shows selected only while the browsed input is the committed one, so an input
        // that is browsed but not yet committed appears unselected.
        showInRow(buttons[1], stored == browsing);
        showInRow(buttons[3], slope == 0);
        showInRow(buttons[4], slope != 0);
        // The title shows the browsed input numbered from 1, so browsing 2 on source B reads
        // "B:D3".
        buttons[1]->setTitleText(formatString("%s:D%d", source == 0 ? "A" : "B", browsing + 1));
    }

    _delay->setTitleText(formatValueWithUnit(atomicLoad(power.triggerPosition), 2) + "s");
    _holdoff->setTitleText(formatValueWithUnit(atomicLoad(power.triggerHoldoff), 2) + "s");
    if (_level)
        _level->setTitleText(inWatts() ? formatValueWithUnit(dbmToMilliwatt(level) * 0.001f, 2) + "W"
                                       : formatFloat(level, 2) + "dBm");
}

void TriggerMenu::relayout()
{
    // The other trigger type's rows come in here, inside the visit, after
    // the pending refresh ran: bring them up to date before they are
    // measured and drawn in this same frame (a refresh asked for while
    // drawing would wait for some later frame).
    buildTriggerRows(atomicLoad(AppState::getInstance()->power_setting.triggerPower) != 0);
    refresh();
    MenuLayer::relayout();
}

void TriggerMenu::layoutRow(ui::Layout* row)
{
    MenuLayer::layoutRow(row);
    // W is the width inside the padding and s the gap between widgets. For example W = 300 and s =
    // 10 give each mode button 145.
    const float W = getContentSize().width - padding().left - padding().right;
    const float s = itemSpacing();
    auto labelWidth = [](ui::Text* label) { return label->getContentSize().width; };
    if (row == _modeRow) {
        setWidgetWidth(_auto, (W - s) * 0.5f);
        setWidgetWidth(_normal, (W - s) * 0.5f);
    } else if (row == _slopeRow) {
        setWidgetWidth(_falling, (W - s) * 0.5f);
        setWidgetWidth(_rising, (W - s) * 0.5f);
    } else if (row == _delayRow) {
        // The delay label as wide as the holdoff's, so the two line up.
        ui::Text* sample = createLabel(localizedString("TRIGGER_HOLDOFF_TITLE"), fontSize());
        const float width = sample ? labelWidth(sample) : labelWidth(_delayLabel);
        _delayLabel->ignoreContentAdaptWithSize(false);
        setWidgetWidth(_delayLabel, width);
        setWidgetWidth(_delay, W - (width + s));
    } else if (row == _holdoffRow) {
        setWidgetWidth(_holdoff, W - (labelWidth(_holdoffLabel) + s));
    } else if (row == _typeRow) {
        // The label and two equal buttons share the row with two gaps between them.
        const float each = (W - (2 * s + labelWidth(_typeLabel))) * 0.5f;
        setWidgetWidth(_powerType, each);
        setWidgetWidth(_digitalType, each);
    } else if (row == _separatorRow) {
        const Director* director = Director::getInstance();
        const float frameHeight = director->getOpenGLView() ? director->getOpenGLView()->getFrameSize().height : 0.0f;
        // Two screen pixels tall.
        const float height = frameHeight > 0 ? 2.0f * director->getVisibleSize().height / frameHeight : 2.0f;
        _separator->setContentSize(Size(W, height));
    } else if (row == _groundRow) {
        setWidgetWidth(_ground, W);
    } else if (row == _levelRow) {
        setWidgetWidth(_level, W - (labelWidth(_levelLabel) + s));
    } else if (row == _combinationRow) {
        for (ui::Button* button : _combination)
            setWidgetWidth(button, (W - 3 * s) * 0.25f);
    } else if (row == _sourceRows[0] || row == _sourceRows[1]) {
        ui::Button* sample = createButton("<", fontSize());
        ui::Button** buttons = _sources[row == _sourceRows[0] ? 0 : 1];
        // The arrows get twice a "<" button's natural width, and the other three buttons share the
        // rest after four gaps. For example W = 300, s = 5 and w = 40 give (300 − 80 − 20) / 3 ≈
        // 66.7.
        const float w = 2.0f * (sample ? sample->getContentSize().width : buttons[0]->getContentSize().width);
        setWidgetWidth(buttons[0], w);
        setWidgetWidth(buttons[2], w);
        for (int i : {1, 3, 4})
            setWidgetWidth(buttons[i], (W - (2 * w + 4 * s)) / 3.0f);
    }
}
