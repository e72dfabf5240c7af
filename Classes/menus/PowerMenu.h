#pragma once

#include <string>

#include "MenuLayer.h"
#include "PickerViewDataSource.h"
#include "PickerViewDelegate.h"

class PickerViewMenu;
struct PowerReference;
struct PowerTrace;

// The power view's menu (menu type 1): the accessory's internal attenuation
// step and the external attenuation offset (shown only while an accessory
// is connected), and the reference channel: show or hide it, grab the live
// trace into it, clear it. A new internal step is sent to the accessory (it
// changes what the device measures); the external offset only changes the
// levels shown.
//
// Main thread only. The grab holds the sweep mutex and, inside it, the
// power mutex; the clear the sweep mutex.
class PowerMenu : public MenuLayer, public PickerViewDataSource, public PickerViewDelegate {
public:
    enum Picker { NoPicker = 0, InternalPicker = 1, ExternalPicker = 2 };

    // Allocated and constructed; the menu controller runs init.
    PowerMenu() = default;
    ~PowerMenu() override;

    bool init() override;
    float menuWidth(int layoutMode) const override;
    void layoutRow(cocos2d::ui::Layout* row) override;
    void refresh() override;

    unsigned numberOfComponents() override;
    unsigned numberOfRows(unsigned component) override;
    std::string titleForRow(unsigned component, unsigned row) override;
    void pickerViewDidClose(PickerViewMenu* picker) override;

    // "0 dBm" .. "28 dBm" for steps 0..7 (4 dB a step), "UNKNOWN" otherwise.
    static std::string attenuationText(int index);
    // A step 1..7 as it is, anything else 0.
    static int attenuationCode(int value);
    // The external picker's rows for an offset in dB: sign, whole,
    // hundredths (rounded), unit.
    static std::vector<unsigned> externalRows(float decibels);

    void openInternalAttenuationPicker();
    void openExternalAttenuationPicker();
    void onReferenceButton();
    void onGrabButton();
    void onClearButton();
    // Copies the live trace into the reference: everything when rolling,
    // else only the newest capture; with the scales it was taken at.
    static void grabReference(PowerReference& reference, const PowerTrace& live, int timeIndex, int amplitudeIndex,
                              int rollPoints);

    int openPicker() const { return _openPicker; }
    // The widgets, for tests; the attenuation ones are null when not built.
    cocos2d::ui::Button* internalButton() const { return _internalButton; }
    cocos2d::ui::Button* externalButton() const { return _externalButton; }
    cocos2d::ui::Button* referenceButton() const { return _referenceButton; }
    cocos2d::ui::Button* grabButton() const { return _grabButton; }
    cocos2d::ui::Button* clearButton() const { return _clearButton; }

private:
    void openPickerFor(Picker which);
    void changed();

    int _openPicker = NoPicker;
    cocos2d::ui::Layout* _internalRow = nullptr;
    cocos2d::ui::Text* _internalLabel = nullptr;
    cocos2d::ui::Button* _internalButton = nullptr;
    cocos2d::ui::Layout* _externalRow = nullptr;
    cocos2d::ui::Text* _externalLabel = nullptr;
    cocos2d::ui::Button* _externalButton = nullptr;
    cocos2d::ui::Layout* _referenceRow = nullptr;
    cocos2d::ui::Button* _referenceButton = nullptr;
    cocos2d::ui::Button* _grabButton = nullptr;
    cocos2d::ui::Button* _clearButton = nullptr;
};
