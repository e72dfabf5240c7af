#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AccessPoint.h"
#include "AlertViewDelegate.h"
#include "LabelInputMenuDelegate.h"
#include "MenuLayer.h"
#include "PickerViewDataSource.h"
#include "PickerViewDelegate.h"
#include "UtilizationStatistics.h"

class LabelInputMenu;
class PickerViewMenu;

// The form of a site-evaluation report: the customer's name and address
// (AppState::accountInfo, saved with the configuration), the network to
// report on (AppState::reportAccessPoint, picked among the networks of the
// displayed band) and Generate Report, which checks the choice and then
// starts the report at once (the network is graded) or asks the main scene
// to start it once the network has been graded (AppState::reportRequested),
// after a wait alert when the grade needs more sweeps.
//
// Opened from the spectrum measurement menu; main thread only.
class AccountMenu : public MenuLayer,
                    public AlertViewDelegate,
                    public LabelInputMenuDelegate,
                    public PickerViewDataSource,
                    public PickerViewDelegate {
public:
    // Which text entry is open.
    enum EditField { EditNone = 0, EditName = 1, EditAddress = 2 };
    // Sweeps the utilization statistics need before they grade a network.
    static constexpr int kSweepsForGrade = static_cast<int>(UtilizationStatistics::kWindow);

    static AccountMenu* create();

    bool init() override;
    // 0.75, 0.5 and 0.4 of the visible width for layout classes 0 to 2; 384
    // points for 3.
    float menuWidth(int layoutMode) const override;
    // Title labels all as wide as the widest title; buttons take the rest
    // of the row (the generate button all of it).
    void layoutRow(cocos2d::ui::Layout* row) override;
    // Button titles from the account and the chosen network.
    void refresh() override;

    // --- actions ------------------------------------------------------------
    void editName();
    void editAddress();
    void pickAccessPoint();
    void generateReport();

    void alertViewClickedButton(AlertViewLayer* alert, int index) override;
    void labelInputMenuDidClose(LabelInputMenu* menu) override;
    unsigned numberOfComponents() override;
    unsigned numberOfRows(unsigned component) override;
    std::string titleForRow(unsigned component, unsigned row) override;
    void pickerViewDidClose(PickerViewMenu* picker) override;

    // Copies the networks of the displayed band (under the access-point
    // mutex).
    void reloadAccessPoints();
    // Row of the copy whose BSSID is `bssid`; -1 when none.
    int accessPointIndex(const uint8_t* bssid) const;
    const std::vector<AccessPoint>& accessPoints() const { return _accessPoints; }
    int editField() const { return _editField; }

    cocos2d::ui::Button* nameButton() const { return _nameButton; }
    cocos2d::ui::Button* addressButton() const { return _addressButton; }
    cocos2d::ui::Button* accessPointButton() const { return _accessPointButton; }
    cocos2d::ui::Button* generateButton() const { return _generateButton; }

    // --- rules --------------------------------------------------------------
    // A name or address on its button: a single space for none; more than
    // 17 characters: the first 7, "..." and the last 7.
    static std::string fieldTitle(const std::string& text);
    // A network on the access-point button: 26 bytes or more show their
    // first and last 11 bytes around "..." (whole characters only).
    static std::string accessPointTitle(const std::string& title);
    // A picker row: SSID display text (or the hidden-network text), then
    // " [xx:xx:xx:xx:xx:xx]"; 30 bytes or more show their first 4 and last
    // 23 bytes around "..." (whole characters only), so the BSSID stays
    // readable.
    static std::string pickerRowTitle(const AccessPoint& ap);
    // The same row for a picker whose rows show only what `fits`: the whole
    // title when it fits, else as much of the SSID as fits, cut in its
    // middle before the whole BSSID, but never less than the fixed cut
    // above.
    static std::string pickerRowTitle(const AccessPoint& ap, const std::function<bool(const std::string&)>& fits);
    // A name may not hold "/", "\" or DEL (it becomes part of a file name).
    static bool nameAccepted(const std::string& name);

    // What Generate Report does, from the state it checks.
    struct GenerateInputs {
        bool accessoryConnected = false;
        bool demoInternalHardware = false;
        bool choiceMade = false;  // a non-zero BSSID is chosen
        int32_t displayedBand = 0;
        bool found = false;       // the chosen network is in the live list
        bool inBand = false;      // ... and in the displayed band
        bool graded = false;
        std::size_t sweeps = 0;   // held for the displayed band
        float sweepPeriod = 0.0f; // seconds per sweep of the displayed band
    };
    struct GenerateDecision {
        enum Kind { Refuse, Start, Request, Wait } kind = Refuse;
        const char* titleKey = "";
        const char* messageKey = "";
        int waitSeconds = 0; // Wait: the seconds the wait alert states
    };
    static GenerateDecision decideGenerate(const GenerateInputs& in);

protected:
    AccountMenu() = default;

private:
    void openTextEntry(EditField field);
    GenerateInputs generateInputs() const;
    void showOkAlert(const char* titleKey, const char* messageKey);

    int _editField = EditNone;
    // The network picker while it is open, which tells what fits its rows.
    PickerViewMenu* _picker = nullptr;
    std::vector<AccessPoint> _accessPoints;
    // Widgets of the four rows, kept by the menu (addLabel, addButton).
    cocos2d::ui::Text* _nameTitle = nullptr;
    cocos2d::ui::Text* _addressTitle = nullptr;
    cocos2d::ui::Text* _accessPointTitle = nullptr;
    cocos2d::ui::Button* _nameButton = nullptr;
    cocos2d::ui::Button* _addressButton = nullptr;
    cocos2d::ui::Button* _accessPointButton = nullptr;
    cocos2d::ui::Button* _generateButton = nullptr;
};
