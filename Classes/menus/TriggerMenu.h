#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MenuLayer.h"
#include "PickerViewDataSource.h"
#include "PickerViewDelegate.h"

class PickerViewMenu;

// The trigger of the power view (menu type 7): auto or normal triggering,
// the trigger delay and holdoff, and the condition, either a power level
// with its slope or a combination of two digital inputs with their slopes.
// Each change is written into the power settings and the accessory is asked
// to apply it; a value equal to the stored one sends nothing (the ground
// button excepted). Delay, holdoff and level are entered on a four-wheel
// picker: sign, whole part, hundredths and unit.
//
// The controls work while an accessory is connected and the time scale is
// not a rolling one; otherwise they are disabled but show the stored values.
// Main thread only; the settings are written without a lock.
class TriggerMenu : public MenuLayer, public PickerViewDataSource, public PickerViewDelegate {
public:
    // Which value the open picker edits.
    enum Picker { NoPicker = 0, DelayPicker = 1, HoldoffPicker = 2, LevelPicker = 3 };
    // Titles of the digital combinations, codes 0 to 3.
    static const char* const kCombinationTitles[4];

    // Allocated and constructed; the menu controller runs init.
    TriggerMenu() = default;
    ~TriggerMenu() override;

    bool init() override;
    float menuWidth(int layoutMode) const override;
    void layoutRow(cocos2d::ui::Layout* row) override;
    // Swaps the condition rows for the stored trigger type, brings them up
    // to date, then lays out.
    void relayout() override;
    void refresh() override;

    unsigned numberOfComponents() override;
    unsigned numberOfRows(unsigned component) override;
    std::string titleForRow(unsigned component, unsigned row) override;
    void pickerViewDidClose(PickerViewMenu* picker) override;

    // The wheels' rows for a time in seconds, and for a level (in watts, or
    // in dBm).
    static std::vector<unsigned> timeRows(float seconds);
    static std::vector<unsigned> levelRows(float value, bool inWatts);
    // The value the wheels' rows stand for: seconds, or a level in dBm
    // (from milliwatts or watts when inWatts; −∞ for a power of 0).
    static float timeFromRows(const std::vector<unsigned>& rows);
    static float levelFromRows(const std::vector<unsigned>& rows, bool inWatts);

    // Removes the rows of the other trigger type and builds these when
    // missing.
    void buildTriggerRows(bool powerType);

    int openPicker() const { return _openPicker; }
    uint8_t sourceA() const { return _sourceA; }
    uint8_t sourceB() const { return _sourceB; }
    // The widgets, for tests: null when their rows are not built.
    cocos2d::ui::Button* autoButton() const { return _auto; }
    cocos2d::ui::Button* normalButton() const { return _normal; }
    cocos2d::ui::Button* delayButton() const { return _delay; }
    cocos2d::ui::Button* holdoffButton() const { return _holdoff; }
    cocos2d::ui::Button* powerTypeButton() const { return _powerType; }
    cocos2d::ui::Button* digitalTypeButton() const { return _digitalType; }
    cocos2d::ui::Button* levelButton() const { return _level; }
    cocos2d::ui::Button* fallingButton() const { return _falling; }
    cocos2d::ui::Button* risingButton() const { return _rising; }
    cocos2d::ui::Button* groundButton() const { return _ground; }
    cocos2d::ui::Button* combinationButton(int code) const { return _combination[code]; }
    // Source rows: 0 "<", 1 the input, 2 ">", 3 falling, 4 rising.
    cocos2d::ui::Button* sourceButton(int source, int index) const { return _sources[source][index]; }

private:
    void openValuePicker(Picker which);
    // The common tail of every button handler.
    void changed();
    void request();
    bool live() const;
    bool inWatts() const;
    // A row of the given widgets, retained with them.
    cocos2d::ui::Layout* makeRow(const std::vector<cocos2d::ui::Widget*>& widgets);
    void dropRow(cocos2d::ui::Layout*& row);
    void buildPowerRows();
    void buildDigitalRows();
    void buildSourceRow(int source);

    int _openPicker = NoPicker;
    std::vector<unsigned> _presetRows; // where the open picker's wheels started
    uint8_t _sourceA = 0;
    uint8_t _sourceB = 0;
    std::vector<cocos2d::Ref*> _retained; // every row and widget
    cocos2d::ui::Layout* _modeRow = nullptr;
    cocos2d::ui::Layout* _delayRow = nullptr;
    cocos2d::ui::Layout* _holdoffRow = nullptr;
    cocos2d::ui::Layout* _typeRow = nullptr;
    cocos2d::ui::Layout* _separatorRow = nullptr;
    cocos2d::ui::Layout* _levelRow = nullptr;
    cocos2d::ui::Layout* _slopeRow = nullptr;
    cocos2d::ui::Layout* _groundRow = nullptr;
    cocos2d::ui::Layout* _combinationRow = nullptr;
    cocos2d::ui::Layout* _sourceRows[2] = {nullptr, nullptr};
    cocos2d::ui::Button* _auto = nullptr;
    cocos2d::ui::Button* _normal = nullptr;
    cocos2d::ui::Text* _delayLabel = nullptr;
    cocos2d::ui::Button* _delay = nullptr;
    cocos2d::ui::Text* _holdoffLabel = nullptr;
    cocos2d::ui::Button* _holdoff = nullptr;
    cocos2d::ui::Text* _typeLabel = nullptr;
    cocos2d::ui::Button* _powerType = nullptr;
    cocos2d::ui::Button* _digitalType = nullptr;
    cocos2d::ui::ImageView* _separator = nullptr;
    cocos2d::ui::Text* _levelLabel = nullptr;
    cocos2d::ui::Button* _level = nullptr;
    cocos2d::ui::Button* _falling = nullptr;
    cocos2d::ui::Button* _rising = nullptr;
    cocos2d::ui::Button* _ground = nullptr;
    cocos2d::ui::Button* _combination[4] = {nullptr, nullptr, nullptr, nullptr};
    cocos2d::ui::Button* _sources[2][5] = {};
};
