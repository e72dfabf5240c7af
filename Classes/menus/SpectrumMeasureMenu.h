#pragma once

#include <cstdint>
#include <string>

#include "MenuLayer.h"
#include "PickerViewDataSource.h"
#include "PickerViewDelegate.h"

// The spectrum view's measurement menu (menu type 3): which trace's peaks
// are marked on top and how many peaks each trace marks (in the waterfall
// layout: how many along each cursor), the channel-guide plan of each
// Wi-Fi band, and whether access-point information is shown on the graph.
// It writes the application state's spectrum settings only; nothing goes
// to the accessory.
//
// Which rows exist is decided in init: the guide rows by the accessory's
// bands and scan capabilities, the scan rows by scanning being on when the
// menu opens. Main thread only.
class SpectrumMeasureMenu : public MenuLayer, public PickerViewDataSource, public PickerViewDelegate {
public:
    // The picker opened last.
    enum PickerTag { NoPicker = 0, PeakTracePicker = 1, Guide2_4GHzPicker = 2, Guide5GHzPicker = 3, Guide6GHzPicker = 4 };
    static constexpr int kMaxPeaks = 5;
    static constexpr int kPeakRowCount = 3;

    // The rows and their widgets, null when not built. Retained by the menu.
    struct Widgets {
        cocos2d::ui::Layout* peaksRow = nullptr;
        cocos2d::ui::Text* peaksTitle = nullptr;
        cocos2d::ui::Button* peaksButton = nullptr;
        SliderRow peakRows[kPeakRowCount];
        // 2.4, 5 and 6 GHz.
        struct GuideRow {
            cocos2d::ui::Layout* row = nullptr;
            cocos2d::ui::Text* title = nullptr;
            cocos2d::ui::Button* button = nullptr;
        } guideRows[3];
        cocos2d::ui::Layout* ssidInfoRow = nullptr;
        cocos2d::ui::Text* ssidInfoTitle = nullptr;
        cocos2d::ui::Button* ssidInfoOffButton = nullptr;
        cocos2d::ui::Button* ssidInfoOnButton = nullptr;
        cocos2d::ui::Layout* siteEvaluationRow = nullptr;
        cocos2d::ui::Text* siteEvaluationTitle = nullptr;
        cocos2d::ui::Button* siteEvaluationButton = nullptr;
    };

    SpectrumMeasureMenu() = default;

    bool init() override;
    // 0.75, 0.5 and 0.4 of the visible width for layout classes 0 to 2;
    // 384 points for 3.
    float menuWidth(int layoutMode) const override;
    void layoutRow(cocos2d::ui::Layout* row) override;
    void refresh() override;

    // --- pickers -------------------------------------------------------------
    unsigned numberOfComponents() override;
    unsigned numberOfRows(unsigned component) override;
    std::string titleForRow(unsigned component, unsigned row) override;
    // Applies the closed picker's first row and refreshes.
    void pickerViewDidClose(PickerViewMenu* picker) override;

    // --- handlers --------------------------------------------------------------
    void openPeakTracePicker();
    // `tag`: one of the three guide pickers.
    void openGuidePicker(PickerTag tag);
    void onSsidInfoOffButton();
    void onSsidInfoOnButton();
    // Opens the site-evaluation form over this menu (through the running
    // scene, which knows the form).
    void onSiteEvaluationButton();
    // The three peak sliders: percent-changed events of a slider only.
    void onPeakSlider(cocos2d::Ref* sender, cocos2d::ui::Slider::EventType type);
    // Title and value of peak row i (0 to 2).
    void updatePeakRow(int i);

    // --- rules ---------------------------------------------------------------
    // Localized text of a trace kind; "UNKNOWN" for a kind above 6.
    static std::string waveKey(int kind);
    // Localized text of a channel-guide plan id; "UNKNOWN" for an unknown id.
    static std::string guideKey(int planId);
    // The trace kind of trace-picker row 1..6; 0 for any other row.
    static int traceKindForRow(unsigned row);
    // The stored peak count of trace kinds 1 to 5; 0 for any other kind.
    static int peakCountForKind(int kind);
    static void setPeakCountForKind(int kind, int count);
    // Peak count of a slider percent (0..19 % none, 100 % five).
    static int peaksForPercent(int percent);
    // Slider percent of a stored peak count (counts above 5 at 100 %).
    static int percentForPeaks(int count);
    // The plan id stored when a guide picker closes on `row`, and the row a
    // stored plan id opens the picker at (0 for a plan of another band).
    static int planForGuideRow(PickerTag tag, unsigned row);
    static unsigned guideRowForPlan(PickerTag tag, int planId);

    int pickerTag() const { return _pickerTag; }
    const Widgets& widgets() const { return _w; }

private:
    void buildPeakRows();
    void buildGuideRows(bool guide2_4GHz, bool guide5GHz, bool guide6GHz);
    void buildSsidInfoRow();
    void buildSiteEvaluationRow();
    void openPicker(PickerTag tag, unsigned startRow);
    // Trace kind of trace slot i + 1 (0 to 2).
    static int traceKind(int slot);
    static bool waterfallLayout();
    void countChange();

    int _pickerTag = NoPicker;
    Widgets _w;
};
