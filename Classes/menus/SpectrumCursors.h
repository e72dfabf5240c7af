#pragma once

#include <cstdint>

#include "MenuLayer.h"

// The cursor menu (menu type 2), in the spectrum and the power view alike:
// cursors on or off, which pair is shown (the vertical pair across the
// frequency or time axis, or the horizontal pair across the level axis),
// whether the two cursors of the pair move together, and how the shown
// pair's readouts are expressed: a unit type (base, phase or ratio; power
// view only) and a unit option.
//
// The widgets follow the settings in layoutRow (there is no refresh): every
// button raises needs-layout. Whether the unit-type row exists is decided
// in init by the view shown then. Main thread only.
class SpectrumCursors : public MenuLayer {
public:
    enum UnitType { BaseUnit = 0, PhaseUnit = 1, RatioUnit = 2 };

    // The rows and their widgets (the unit-type row null in the spectrum
    // view). Retained by the menu, also while taken out of their row.
    struct Widgets {
        cocos2d::ui::Layout* onOffRow = nullptr;
        cocos2d::ui::Button* offButton = nullptr;
        cocos2d::ui::Button* onButton = nullptr;
        cocos2d::ui::Layout* pairRow = nullptr;
        cocos2d::ui::Button* horizontalButton = nullptr;
        cocos2d::ui::Button* verticalButton = nullptr;
        cocos2d::ui::Layout* motionRow = nullptr;
        cocos2d::ui::Button* independentButton = nullptr;
        cocos2d::ui::Button* trackingButton = nullptr;
        cocos2d::ui::Layout* unitTypeRow = nullptr;
        cocos2d::ui::Button* baseSegment = nullptr;
        cocos2d::ui::Button* phaseSegment = nullptr;
        cocos2d::ui::Button* ratioSegment = nullptr;
        cocos2d::ui::Layout* unitOptionRow = nullptr;
        cocos2d::ui::Text* unitOptionTitle = nullptr;
        cocos2d::ui::Button* firstOptionSegment = nullptr;
        cocos2d::ui::Button* secondOptionSegment = nullptr;
    };

    SpectrumCursors() = default;

    bool init() override;
    void layoutRow(cocos2d::ui::Layout* row) override;

    // 0 in the spectrum view; in the power view the shown pair's unit type.
    static int currentUnitType();
    // Stores the shown pair's unit option; the second option in the power
    // view with a phase or ratio unit also takes the pair's positions as
    // its reference (smaller first).
    static void setUnitOption(int option);

    const Widgets& widgets() const { return _w; }

private:
    void layoutUnitTypeRow(float W);
    void layoutUnitOptionRow(float W, float s);

    Widgets _w;
};
