#pragma once

// The type codes of the menus the menu bar opens (MenuController::openMenu).
// None is the controller's "no menu open"; code 6 and codes above 10 open
// nothing.
struct MenuType {
    enum Code : int {
        Spectrum = 0,
        Power = 1,
        SpectrumCursors = 2,
        SpectrumMeasure = 3,
        PowerMeasure = 4,
        SpectrumColor = 5,
        Trigger = 7,
        Demo = 8,
        Settings = 9,
        History = 10,
        None = 11,
    };

    // Whether a code names a menu at all (0 to 10 without 6).
    static constexpr bool namesMenu(int code) { return code >= Spectrum && code <= History && code != 6; }
};
