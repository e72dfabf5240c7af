#pragma once

#include <cstdint>
#include <string>

#include "MenuLayer.h"
#include "PickerViewDataSource.h"
#include "PickerViewDelegate.h"

struct DemoSettings;

// The demo menu (menu type 8, offered while no accessory is attached):
// which accessory model the demo imitates and which kind of signal its
// recordings show, each chosen on a picker. The choice is the demo record
// of the application state (`AppState::demo`), saved with the
// configurations; the accessory delegate picks its recordings by it.
//
// A new model keeps the signal within what that model offers and starts
// the demo's discovery over with the new model's recordings. A new signal
// does the same for the sub-1-GHz models (3 and 4), whose recordings
// depend on it; for the others it asks for the settings again with the
// history cleared. Picking what is already chosen changes nothing.
//
// Picker rows and model codes differ in one place: row 3 is model 4 (433
// MHz), row 4 model 3 (900 MHz). Main thread only.
class DemoMenu : public MenuLayer, public PickerViewDataSource, public PickerViewDelegate {
public:
    enum OpenPicker { NoPicker = 0, HardwarePicker = 1, SignalPicker = 2 };
    static constexpr int kModelCount = 7;
    static constexpr int kSignalCount = 12;

    // The rows and their widgets, retained by the menu.
    struct Widgets {
        cocos2d::ui::Layout* headingRow = nullptr;
        cocos2d::ui::Text* heading = nullptr;
        cocos2d::ui::Layout* hardwareRow = nullptr;
        cocos2d::ui::Text* hardwareTitle = nullptr;
        cocos2d::ui::Button* hardwareButton = nullptr;
        cocos2d::ui::Layout* signalRow = nullptr;
        cocos2d::ui::Text* signalTitle = nullptr;
        cocos2d::ui::Button* signalButton = nullptr;
    };

    DemoMenu() = default;

    bool init() override;
    // 0.8, 0.55 and 0.45 of the visible width for layout classes 0 to 2;
    // 384 points for 3.
    float menuWidth(int layoutMode) const override;
    // Titles in one column as wide as the wider title; buttons fill the rest.
    void layoutRow(cocos2d::ui::Layout* row) override;
    // The buttons show the model and the signal, enabled and unselected.
    void refresh() override;

    // --- pickers ---------------------------------------------------------------
    // One wheel for either picker: the seven models, or the signals of the
    // current model (none for an unknown model).
    unsigned numberOfComponents() override;
    unsigned numberOfRows(unsigned component) override;
    std::string titleForRow(unsigned component, unsigned row) override;
    // Applies the closed picker's row (nothing when its wheel was empty).
    void pickerViewDidClose(PickerViewMenu* picker) override;

    void openHardwarePicker();
    void openSignalPicker();
    int openPicker() const { return _openPicker; }

    // --- rules -------------------------------------------------------------------
    // The model code of a hardware-picker row (0 beyond the seven rows), and
    // back (row 0 for an unknown code).
    static int rowToModel(unsigned row);
    static unsigned modelToRow(int model);
    // The number of signals `model` offers; 0 for an unknown model.
    static unsigned signalCount(int model);
    // The signal code of a signal-picker row of `model`; 0 beyond its rows
    // or for an unknown model.
    static int rowToSignal(int model, unsigned row);
    // The row of the signal picker that shows `signal` of `model`; 0 when it
    // has none.
    static unsigned signalToRow(int model, int signal);
    // Keeps the signal within the model's set; true when it changed it. An
    // unknown model changes nothing.
    static bool normalizeSignalType(DemoSettings& demo);
    // Localized titles; "Unknown" for a code outside the tables.
    static std::string hardwareKey(int model);
    static std::string signalTypeKey(int signal);

    const Widgets& widgets() const { return _w; }

private:
    void pushPicker(OpenPicker which, unsigned row);

    Widgets _w;
    int _openPicker = NoPicker;
};
