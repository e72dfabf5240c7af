#pragma once

#include <cstdint>
#include <string>

#include "MenuLayer.h"

// The settings menu (menu type 9): what is neither spectrum- nor
// power-specific. How traces are drawn (lines or dots), which graticule
// elements and which alerts are on (each row steps through the elements
// with "<" and ">" and toggles the one shown), the power trace persistence
// (power view only), the power unit, the axis legends, a screenshot, the
// start and stop of the CSV data log (with an accessory attached) and its
// file manager, and the reset, saving and loading of configurations 1 to 3
// (ConfigurationSlots).
//
// Every control writes the application state at once; layers and scene pick
// the change up on their next frame. Which rows exist is decided in init:
// the persistence row by the view, the configuration rows are left out
// while a recording is replayed in the spectrum view. Main thread only.
class SettingsMenu : public MenuLayer {
public:
    static constexpr int kGraticuleElements = 6;
    static constexpr int kAlertElements = 3;
    static constexpr int32_t kAllGraticule = 31;
    static constexpr int32_t kAllAlerts = 3;
    static constexpr float kMinPersistence = 0.1f;
    static constexpr float kMaxPersistence = 20.0f;
    static constexpr int kConfigurationRows = 3;

    // The rows and their widgets; null for a row init did not build.
    // Retained by the menu.
    struct Widgets {
        cocos2d::ui::Layout* traceStyleRow = nullptr;
        cocos2d::ui::Button* linesButton = nullptr;
        cocos2d::ui::Button* dotsButton = nullptr;
        cocos2d::ui::Layout* graticuleRow = nullptr;
        cocos2d::ui::Button* graticulePrevious = nullptr;
        cocos2d::ui::Button* graticuleButton = nullptr;
        cocos2d::ui::Button* graticuleNext = nullptr;
        cocos2d::ui::Layout* alertsRow = nullptr;
        cocos2d::ui::Button* alertsPrevious = nullptr;
        cocos2d::ui::Button* alertsButton = nullptr;
        cocos2d::ui::Button* alertsNext = nullptr;
        SliderRow persistence;
        cocos2d::ui::Layout* unitsRow = nullptr;
        cocos2d::ui::Text* unitsTitle = nullptr;
        cocos2d::ui::Button* dBmButton = nullptr;
        cocos2d::ui::Button* mWButton = nullptr;
        cocos2d::ui::Layout* legendsRow = nullptr;
        cocos2d::ui::Text* legendsTitle = nullptr;
        cocos2d::ui::Button* legendsOffButton = nullptr;
        cocos2d::ui::Button* legendsOnButton = nullptr;
        cocos2d::ui::Layout* screenshotRow = nullptr;
        cocos2d::ui::Button* screenshotButton = nullptr;
        cocos2d::ui::Layout* dataLogRow = nullptr;
        cocos2d::ui::Text* dataLogTitle = nullptr;
        cocos2d::ui::Button* dataLogStartButton = nullptr;
        cocos2d::ui::Button* dataLogStopButton = nullptr;
        cocos2d::ui::Layout* manageFilesRow = nullptr;
        cocos2d::ui::Button* manageFilesButton = nullptr;
        cocos2d::ui::Layout* resetRow = nullptr;
        cocos2d::ui::Button* resetButton = nullptr;
        // Configurations 1 to 3.
        struct ConfigurationRow {
            cocos2d::ui::Layout* row = nullptr;
            cocos2d::ui::Text* title = nullptr;
            cocos2d::ui::Button* saveButton = nullptr;
            cocos2d::ui::Button* loadButton = nullptr;
        } configurations[kConfigurationRows];
    };

    SettingsMenu() = default;

    bool init() override;
    // 0.6 of the visible width for layout class 0, 0.4 for 1 and 2, 384
    // points for 3.
    float menuWidth(int layoutMode) const override;
    void layoutRow(cocos2d::ui::Layout* row) override;
    // Selections, element titles, the slider, the data-log buttons by the
    // accessory and the log's state; the rest enabled and unselected.
    void refresh() override;

    // --- handlers (touch ended) ----------------------------------------------
    void onTraceStyle(uint8_t style);
    // -1 "<", +1 ">".
    void onGraticuleStep(int direction);
    void onGraticuleToggle();
    void onAlertsStep(int direction);
    void onAlertsToggle();
    void onUnits(uint8_t unitsWatts);
    void onAxisLegends(uint8_t shown);
    void onScreenshot();
    void onDataLogStart();
    void onDataLogStop();
    void onManageFiles();
    // Percent-changed events of the menu's own persistence slider only.
    void onPersistenceSlider(cocos2d::Ref* sender, cocos2d::ui::Slider::EventType type);

    // The configuration buttons: ConfigurationSlots, then a refresh.
    void resetConfiguration();
    void saveConfiguration(int slot);
    void loadConfiguration(int slot);

    void updateGraticuleButton();
    void updateAlertsButton();
    void updatePersistenceLabel();

    // --- rules ---------------------------------------------------------------
    // 0 all (31), 1 crosshairs, 2 major tics, 3 minor tics, 4 major grid,
    // 5 minor grid; 0 for any other index.
    static int32_t graticuleMaskForIndex(int index);
    // 0 both (3), 1 on start-up, 2 on disconnect; 0 for any other index.
    static int32_t alertsMaskForIndex(int index);
    // The graticule after the toggle of element `mask`: all on unless all
    // were on (then none) for the all-element, else the bit flipped.
    static int32_t toggledGraticule(int32_t graticule, int32_t mask);
    static int32_t toggledAlerts(int32_t alerts, int32_t mask);
    // Whether the element of `mask` shows as on.
    static bool elementOn(int32_t value, int32_t mask, int32_t all);
    // Localized titles of the elements; empty for a mask of none.
    static std::string graticuleText(int32_t mask);
    static std::string alertsText(int32_t mask);
    // The persistence a slider position stands for, 0.1 to 20 s.
    static float persistenceForPercent(int percent);
    // The slider position of a stored persistence, 0 to 100 (0 for NaN).
    static int percentForPersistence(float seconds);
    // "2.0s"; "--" for a value that is not a number.
    static std::string persistenceText(float seconds);

    int graticuleIndex() const { return _graticuleIndex; }
    int alertsIndex() const { return _alertsIndex; }
    const Widgets& widgets() const { return _w; }

private:
    static void countChange();
    void buildConfigurationRows();
    // Two buttons sharing the room beside a title.
    void layoutTitledPair(cocos2d::ui::Text* title, cocos2d::ui::Button* first, cocos2d::ui::Button* second);
    void layoutStepper(cocos2d::ui::Button* previous, cocos2d::ui::Button* centre, cocos2d::ui::Button* next);

    Widgets _w;
    int _graticuleIndex = 0;
    int _alertsIndex = 0;
};
