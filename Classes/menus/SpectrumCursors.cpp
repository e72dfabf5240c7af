/*
 * Menu for the cursors: on or off, the horizontal or vertical pair, independent or tracking
 * motion, and, in the power view, a unit type and a unit option for the shown pair. Each press
 * writes the cursor settings in the application state at once, asks for a new layout and counts a
 * settings change. Selections are applied in layoutRow rather than in a refresh. Whether the
 * unit-type row exists is decided once, in init, by the view. The unit rows add and remove their
 * own segments to match the shown pair and unit type.
 */
#include "SpectrumCursors.h"

#include <utility>

#include "AppState.h"
#include "AtomicAccess.h"
#include "Localization.h"

using namespace cocos2d;

namespace {

CursorSettings& cursors()
{
    return AppState::getInstance()->cursors;
}

bool powerView()
{
    return !AppState::getInstance()->isSpectrumMode();
}

bool verticalPairShown()
{
    return atomicLoad(cursors().verticalPair) != 0;
}

// The shown pair's unit type and option fields.
uint8_t& shownUnitType()
{
    // The vertical-pair flag decides which pair's field is returned. Writes through the reference
    // change only that pair.
    return verticalPairShown() ? cursors().verticalUnitType : cursors().horizontalUnitType;
}

uint8_t& shownUnitOption()
{
    return verticalPairShown() ? cursors().verticalUnitOption : cursors().horizontalUnitOption;
}

// Adds `child` at the end of `row`, or takes it out of the row (it stays
// retained by the menu); nothing when it already is where it should be.
void placeInRow(ui::Layout* row, ui::Widget* child, bool wanted)
{
    // A null row or child leaves everything as it is.
    if (!row || !child)
        return;
    const bool present = child->getParent() == row;
    // Removal passes cleanup false, so the widget keeps its scheduled actions and can be added
    // back.
    if (wanted && !present)
        row->addChild(child);
    else if (!wanted && present)
        child->removeFromParentAndCleanup(false);
}

void setUnitType(uint8_t type)
{
    atomicStore(shownUnitType(), type);
}

} // namespace

int SpectrumCursors::currentUnitType()
{
    // The spectrum view has no unit-type row, so it always reports BaseUnit whatever is stored.
    return powerView() ? static_cast<int>(atomicLoad(shownUnitType())) : static_cast<int>(BaseUnit);
}

void SpectrumCursors::setUnitOption(int option)
{
    // The option is always stored for the shown pair. A reference is only captured for option 1 in
    // the power view with a non-base unit.
    atomicStore(shownUnitOption(), static_cast<uint8_t>(option));
    if (option != 1 || !powerView() || atomicLoad(shownUnitType()) == BaseUnit)
        return;
    // The positions the readouts are taken relative to from now on.
    CursorSettings& c = cursors();
    const bool vertical = verticalPairShown();
    const CursorSettings::Pair pair = c.positions[vertical ? CursorSettings::Vertical : CursorSettings::Level];
    CursorSettings::Pair& reference =
        c.positions[vertical ? CursorSettings::VerticalReference : CursorSettings::LevelReference];
    // The reference is stored in ascending order; for example, a pair {0.7, 0.2} becomes {0.2,
    // 0.7}.
    if (pair.second < pair.first)
        reference = {pair.second, pair.first};
    else
        reference = pair;
}

bool SpectrumCursors::init()
{
    if (!MenuLayer::init())
        return false;
    // Makes a closure that stores a fixed value into one member of the cursor settings through a
    // pointer to member; for example, set(&CursorSettings::on, 1) turns the cursors on.
    auto set = [](uint8_t CursorSettings::*field, uint8_t value) {
        return [field, value] { atomicStore(cursors().*field, value); };
    };
    // Selections are set in layoutRow, so the setNeedsLayout after each change is what makes a
    // press show.
    auto button = [this](ui::Layout* row, const char* key, std::function<void()> change) {
        return addButton(row, localizedString(key), [this, change = std::move(change)] {
            change();
            setNeedsLayout();
            AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
        });
    };
    auto segment = [this](ui::Layout* row, const std::string& title, SegmentPosition position,
                          std::function<void()> change) {
        return addSegment(row, title, position, [this, change = std::move(change)] {
            change();
            setNeedsLayout();
            AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
        });
    };

    _w.onOffRow = addMenuRow();
    _w.offButton = button(_w.onOffRow, "BUTTON_OFF", set(&CursorSettings::on, 0));
    _w.onButton = button(_w.onOffRow, "BUTTON_ON", set(&CursorSettings::on, 1));

    _w.pairRow = addMenuRow();
    // Both pair flags are written on each press, so they stay opposite.
    _w.horizontalButton = button(_w.pairRow, "CURSORS_HORIZONTAL_BUTTON", [] {
        atomicStore(cursors().verticalPair, uint8_t{0});
        atomicStore(cursors().horizontalPair, uint8_t{1});
    });
    _w.verticalButton = button(_w.pairRow, "CURSORS_VERTICAL_BUTTON", [] {
        atomicStore(cursors().verticalPair, uint8_t{1});
        atomicStore(cursors().horizontalPair, uint8_t{0});
    });

    _w.motionRow = addMenuRow();
    _w.independentButton = button(_w.motionRow, "CURSORS_INDEPENDENT_BUTTON", set(&CursorSettings::tracking, 0));
    _w.trackingButton = button(_w.motionRow, "CURSORS_TRACKING_BUTTON", set(&CursorSettings::tracking, 1));

    // The unit-type row is only built when the menu is created in the power view.
    if (powerView()) {
        _w.unitTypeRow = addMenuRow();
        _w.baseSegment = segment(_w.unitTypeRow, localizedString("CURSORS_UNIT_TYPE_BASE"), SegmentPosition::Start,
                                 [] { setUnitType(BaseUnit); });
        _w.phaseSegment = segment(_w.unitTypeRow, localizedString("CURSORS_UNIT_TYPE_PHASE"), SegmentPosition::Middle,
                                  [] { setUnitType(PhaseUnit); });
        _w.ratioSegment = segment(_w.unitTypeRow, localizedString("CURSORS_UNIT_TYPE_RATIO"), SegmentPosition::End,
                                  [] { setUnitType(RatioUnit); });
    }

    _w.unitOptionRow = addMenuRow();
    _w.unitOptionTitle = addLabel(_w.unitOptionRow, localizedString("CURSOR_UNIT_BASE_TITLE"));
    // These titles are placeholders; layoutUnitOptionRow retitles both segments for the current
    // pair and unit type.
    _w.firstOptionSegment = segment(_w.unitOptionRow, "s", SegmentPosition::Start, [] { setUnitOption(0); });
    _w.secondOptionSegment = segment(_w.unitOptionRow, "Hz", SegmentPosition::End, [] { setUnitOption(1); });
    return true;
}

// --- layout -------------------------------------------------------------------------

void SpectrumCursors::layoutRow(ui::Layout* row)
{
    if (!row)
        return;
    const float W = innerWidth();
    const float s = itemSpacing();
    // The two unit rows run their own routines, which call the base layout themselves after
    // changing children.
    if (row == _w.unitTypeRow) {
        layoutUnitTypeRow(W);
        return;
    }
    if (row == _w.unitOptionRow) {
        layoutUnitOptionRow(W, s);
        return;
    }
    MenuLayer::layoutRow(row);
    // Two buttons share each of these rows; for example, W 300 and s 10 give 145 each.
    const float half = (W - s) * 0.5f;
    const CursorSettings& c = cursors();
    if (row == _w.onOffRow) {
        const bool on = atomicLoad(c.on) != 0;
        setWidgetWidth(_w.offButton, half);
        setWidgetWidth(_w.onButton, half);
        setButtonSelected(_w.offButton, !on);
        setButtonSelected(_w.onButton, on);
    } else if (row == _w.pairRow) {
        setWidgetWidth(_w.horizontalButton, half);
        setWidgetWidth(_w.verticalButton, half);
        // In the spectrum view with pane layout 1, both pair buttons are disabled instead of
        // showing a selection.
        const bool spectrumWaterfall =
            !powerView() && atomicLoad(AppState::getInstance()->spectrum_settings.paneLayout) == 1;
        if (spectrumWaterfall) {
            disableButton(_w.horizontalButton);
            disableButton(_w.verticalButton);
        } else {
            const bool vertical = verticalPairShown();
            setButtonSelected(_w.horizontalButton, !vertical);
            setButtonSelected(_w.verticalButton, vertical);
        }
    } else if (row == _w.motionRow) {
        // Only 1 counts as tracking, whereas `on` treats any nonzero value as on.
        const bool tracking = atomicLoad(c.tracking) == 1;
        setWidgetWidth(_w.independentButton, half);
        setWidgetWidth(_w.trackingButton, half);
        setButtonSelected(_w.independentButton, !tracking);
        setButtonSelected(_w.trackingButton, tracking);
    }
}

void SpectrumCursors::layoutUnitTypeRow(float W)
{
    // The horizontal (level) pair has no phase: its segment leaves the row.
    const bool vertical = verticalPairShown();
    // Ratio is taken out first and re-added after phase, so the order stays base, phase, ratio.
    if (vertical && !_w.phaseSegment->getParent()) {
        _w.ratioSegment->removeFromParentAndCleanup(false);
        _w.unitTypeRow->addChild(_w.phaseSegment);
        _w.unitTypeRow->addChild(_w.ratioSegment);
    } else if (!vertical) {
        placeInRow(_w.unitTypeRow, _w.phaseSegment, false);
    }
    MenuLayer::layoutRow(_w.unitTypeRow);
    // For example, W 300 gives 100 per segment with three segments and 150 with two.
    const float width = vertical ? W / 3.0f : W * 0.5f;
    for (ui::Button* segment : {_w.baseSegment, _w.phaseSegment, _w.ratioSegment}) {
        setWidgetWidth(segment, width);
        setWidgetMargin(segment, ui::Margin::ZERO);
    }
    const int type = currentUnitType();
    // Types above RatioUnit leave the segments' selection as it was.
    if (type <= RatioUnit) {
        setButtonSelected(_w.baseSegment, type == BaseUnit);
        setButtonSelected(_w.phaseSegment, type == PhaseUnit);
        setButtonSelected(_w.ratioSegment, type == RatioUnit);
    }
}

void SpectrumCursors::layoutUnitOptionRow(float W, float s)
{
    const bool vertical = verticalPairShown();
    const int type = currentUnitType();
    bool twoSegments = true;
    switch (type) {
    case PhaseUnit:
        _w.unitOptionTitle->setString(localizedString("CURSOR_UNIT_PHASE_TITLE"));
        _w.firstOptionSegment->setTitleText(localizedString("CURSOR_UNIT_OPTION_DIVISION"));
        _w.secondOptionSegment->setTitleText(localizedString("CURSOR_UNIT_OPTION_CURSOR"));
        break;
    case RatioUnit:
        _w.unitOptionTitle->setString(localizedString("CURSOR_UNIT_RATIO_TITLE"));
        _w.firstOptionSegment->setTitleText(
            localizedString(vertical ? "CURSOR_UNIT_OPTION_DIVISION" : "CURSOR_UNIT_OPTION_GRID"));
        _w.secondOptionSegment->setTitleText(localizedString("CURSOR_UNIT_OPTION_CURSOR"));
        break;
    case BaseUnit:
        _w.unitOptionTitle->setString(localizedString("CURSOR_UNIT_BASE_TITLE"));
        if (vertical) {
            _w.firstOptionSegment->setTitleText("s");
            _w.secondOptionSegment->setTitleText("Hz");
        } else {
            // Levels have one unit, the one the settings menu chose.
            const uint8_t watts = atomicLoad(AppState::getInstance()->common_settings.unitsWatts);
            if (watts == 0)
                _w.firstOptionSegment->setTitleText("dBm");
            else if (watts == 1)
                _w.firstOptionSegment->setTitleText("mW");
            twoSegments = false;
        }
        break;
    // Unknown types keep the current titles and both segments.
    default:
        break;
    }
    // The second segment goes to the end of the row, or leaves it.
    placeInRow(_w.unitOptionRow, _w.secondOptionSegment, false);
    placeInRow(_w.unitOptionRow, _w.secondOptionSegment, twoSegments);
    // A lone segment takes the Single position so it is drawn as one piece.
    setSegmentPosition(_w.firstOptionSegment, twoSegments ? SegmentPosition::Start : SegmentPosition::Single);

    MenuLayer::layoutRow(_w.unitOptionRow);
    // With two segments, the first has its margin cleared so the pair sits flush.
    if (twoSegments)
        setWidgetMargin(_w.firstOptionSegment, ui::Margin::ZERO);
    // The segments get what the title and one spacing leave; for example, W 300, s 10 and a title
    // of 90 leave 200, giving 100 per segment or 200 for one.
    const float w = W - (s + _w.unitOptionTitle->getContentSize().width);
    setWidgetWidth(_w.firstOptionSegment, twoSegments ? w * 0.5f : w);
    setWidgetWidth(_w.secondOptionSegment, w * 0.5f);
    // Option 0 selects the first segment; any other value selects the second.
    const bool firstOption = atomicLoad(shownUnitOption()) == 0;
    setButtonSelected(_w.firstOptionSegment, firstOption);
    setButtonSelected(_w.secondOptionSegment, !firstOption);
}
