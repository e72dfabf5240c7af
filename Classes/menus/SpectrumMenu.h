#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AlertViewDelegate.h"
#include "MenuLayer.h"
#include "PickerViewDataSource.h"
#include "PickerViewDelegate.h"

class AccessoryCommunicationDelegate;
struct HardwareInfo;

// The spectrum view's main menu (menu type 0): the band (with the regional
// plan of a sub-1-GHz receiver), the view layout, access-point scanning
// with its refresh period and the two tables, the kind of each of the
// three traces, clearing the traces, hold, decay and average of the derived
// traces, the amplitude zoom and, with an accessory, its internal and
// external attenuation.
//
// Every action writes the application state; the graph layers and the
// main scene pick the change up on their next frame. A band or internal
// attenuation change, and switching scanning without the accessory's own
// scan control, re-arm the device through the accessory delegate of the
// running scene (SceneServices). Band, trace kinds and attenuation are
// chosen on wheel pickers pushed over the menu; a picker's choice is
// applied when it leaves the screen, however it is closed.
//
// Which rows exist is decided in init, from the accessory's capabilities
// and connection then. Main thread only.
class SpectrumMenu : public MenuLayer, public PickerViewDataSource, public PickerViewDelegate, public AlertViewDelegate {
public:
    // The picker opened last (kept after it closes).
    enum PickerTag {
        NoPicker = 0,
        BandPicker = 1,
        Trace1Picker = 2,
        Trace2Picker = 3,
        Trace3Picker = 4,
        InternalAttenuationPicker = 5,
        ExternalAttenuationPicker = 6,
    };
    static constexpr int kAttenuationSteps = 8;
    static constexpr float kAttenuationStepDb = 4.0f;

    // One row of the band picker: its text, the band it selects and the
    // sub-1-GHz region (kKeepRegion for the Wi-Fi bands, which keep it).
    struct BandChoice {
        const char* key;
        int32_t band;
        int region;
    };
    static constexpr int kKeepRegion = -1;

    // The rows and their widgets, null when not built. Retained by the menu.
    struct Widgets {
        cocos2d::ui::Layout* bandRow = nullptr;
        cocos2d::ui::Text* bandTitle = nullptr;
        cocos2d::ui::Button* bandButton = nullptr;
        cocos2d::ui::Layout* layoutRow = nullptr;
        cocos2d::ui::Text* layoutTitle = nullptr;
        cocos2d::ui::Button* realTimeButton = nullptr;
        cocos2d::ui::Button* waterfallButton = nullptr;
        cocos2d::ui::Button* bothButton = nullptr;
        cocos2d::ui::Layout* ssidRow = nullptr;
        cocos2d::ui::Text* ssidTitle = nullptr;
        cocos2d::ui::Button* ssidOffButton = nullptr;
        cocos2d::ui::Button* ssidOnButton = nullptr;
        cocos2d::ui::Button* ssidTableButton = nullptr;
        SliderRow refresh;
        cocos2d::ui::Layout* utilizationRow = nullptr;
        cocos2d::ui::Button* utilizationButton = nullptr;
        cocos2d::ui::Layout* traceRows[3] = {};
        cocos2d::ui::Button* traceButtons[3] = {};
        cocos2d::ui::Layout* clearRow = nullptr;
        cocos2d::ui::Button* clearButton = nullptr;
        SliderRow hold, decay, average;
        cocos2d::ui::Layout* zoomRow = nullptr;
        cocos2d::ui::Text* zoomTitle = nullptr;
        cocos2d::ui::Button* zoomOffButton = nullptr;
        cocos2d::ui::Button* zoomOnButton = nullptr;
        cocos2d::ui::Layout* internalAttenuationRow = nullptr;
        cocos2d::ui::Text* internalAttenuationTitle = nullptr;
        cocos2d::ui::Button* internalAttenuationButton = nullptr;
        cocos2d::ui::Layout* externalAttenuationRow = nullptr;
        cocos2d::ui::Text* externalAttenuationTitle = nullptr;
        cocos2d::ui::Button* externalAttenuationButton = nullptr;
    };

    SpectrumMenu() = default;

    bool init() override;
    // 0.85, 0.6 and 0.45 of the visible width for layout classes 0 to 2;
    // 384 points for 3.
    float menuWidth(int layoutMode) const override;
    void layoutRow(cocos2d::ui::Layout* row) override;
    void refresh() override;

    // --- pickers -------------------------------------------------------------
    unsigned numberOfComponents() override;
    unsigned numberOfRows(unsigned component) override;
    std::string titleForRow(unsigned component, unsigned row) override;
    unsigned colorForRow(unsigned component, unsigned row) override;
    // Applies the closed picker's rows (and re-arms the device for a band
    // or internal attenuation), then refreshes.
    void pickerViewDidClose(PickerViewMenu* picker) override;
    // Button 1 of the scanning alerts opens the product page.
    void alertViewClickedButton(AlertViewLayer* alert, int index) override;

    // --- handlers (touch ended) -------------------------------------------------
    void openBandPicker();
    // `trace`: 1, 2 or 3.
    void openTracePicker(int trace);
    void openInternalAttenuationPicker();
    void openExternalAttenuationPicker();
    void onRealTimeButton();
    void onWaterfallButton();
    void onBothButton();
    void onSsidOffButton();
    void onSsidOnButton();
    void onSsidTableButton();
    void onUtilizationButton();
    void onClearButton();
    void onZoomOffButton();
    void onZoomOnButton();
    // The four sliders: percent-changed events of a slider only. Stores the
    // value and updates its label; sends nothing and counts nothing.
    void onSlider(cocos2d::Ref* sender, cocos2d::ui::Slider::EventType type);

    void updateRefreshLabel();
    void updateHoldLabel();
    void updateDecayLabel();
    void updateAverageLabel();

    void showSSIDUnavailableAlert();
    void showSSIDUtilizationAlert();
    // One of those two, with the product page's Website button when one is
    // set; without one, the message that sends the user nowhere.
    void showScanningAlert(const char* titleKey, const char* messageKey, const char* noWebsiteKey);
    void showSSIDWaterfallAlert();

    // The band picker's rows for the accessory now (read under the sweep
    // mutex), and the localized text of row n (empty beyond the list).
    std::vector<BandChoice> offeredBands() const;
    std::string bandKey(unsigned row) const;
    // The row of the current band and region; the row count when none
    // matches (the picker then opens on its last row).
    unsigned currentBandRow() const;

    // --- rules ---------------------------------------------------------------
    // The bands an accessory offers, in the picker's order.
    static std::vector<BandChoice> offeredBands(const HardwareInfo& hardware);
    static unsigned bandRow(const std::vector<BandChoice>& offered, int32_t band, int region);
    // The colour of a trace kind as 0xRRGGBB: grey for none, the configured
    // colours for kinds 1 to 5, white for the heat map and any other value.
    static unsigned traceColor(int kind);
    // Trace-picker row of a kind (1..6 the same number, any other kind 0).
    static unsigned rowForTraceKind(int kind);
    // Slider maps. A stored value maps to its percent in single precision,
    // clamped before the conversion (NaN gives 0 %); a percent maps back to
    // the value stored.
    static int refreshPercent(float periodSeconds);
    static float refreshPeriodForPercent(int percent);
    static int holdPercent(float holdSeconds);
    static float holdTimeForPercent(int percent);
    static int decayPercent(float decayDb);
    static float decayAmountForPercent(int percent);
    static int averagePercent(float averageSeconds);
    static float averageTimeForPercent(int percent);
    // "0 dBm" to "28 dBm" for steps 0 to 7, "UNKNOWN" otherwise.
    static std::string attenuationText(int index);
    // Two decimals and " dBm" ("-3.50 dBm").
    static std::string externalAttenuationText(float dB);
    // The external attenuation picker's rows for a value (sign, whole dB,
    // hundredths, unit), and the value of a picker's rows.
    static std::vector<unsigned> externalAttenuationRows(float dB);
    static float externalAttenuationValue(const std::vector<unsigned>& rows);
    // The displayed top with the zoom on: the threshold level, raised to 2 dB
    // above the peak, never above the range's top.
    static float zoomedTop(float rangeTop, float threshold, float peak);

    int pickerTag() const { return _pickerTag; }
    const Widgets& widgets() const { return _w; }

private:
    SliderRow addSliderRow(const std::string& title, const char* value);
    void openPicker(PickerTag tag, const std::vector<unsigned>& rows);
    // The real-time or both layout (0 or 2) in the spectrum view.
    void showGraphLayout(uint8_t layout);
    void applyBandChoice(unsigned row);
    // Switching scanning: the list starts over unless the utilization table
    // is choosing networks.
    static void clearAccessPointList();
    static void countChange();

    int _pickerTag = NoPicker;
    Widgets _w;
};
