#pragma once
// The spectrum menus on a running main scene (headless 960 x 640 view, fake
// wall clock, an accessory described by fullHardware) whose accessory
// delegate is a real one with its worker stopped: what a menu asks of the
// accessory lands in the delegate's connection record. Menus open through
// the controller by type code and are driven by scripted clicks on their
// widgets.
#include <functional>
#include <memory>
#include <vector>

#include "AccessoryCommunicationDelegate.h"
#include "MenuFixture.h"

class MainScene;
class MenuLayer;
class PickerViewMenu;
struct HardwareInfo;

namespace cocos2d {
namespace ui {
class Widget;
}
} // namespace cocos2d

namespace menutest {

class SpectrumMenuFixture : public ::testing::Test {
public:
    // A description with every band, every scan capability and an
    // attenuator, scanning only between sweeps.
    static HardwareInfo fullHardware();

protected:
    void SetUp() override;
    void TearDown() override;

    void step(float dt, int frames = 1);
    // Steps 1/60-s frames until `seconds` have passed.
    void run(float seconds);

    // Opens the menu of a type code from a bar button in the middle of the
    // screen and lets its fade finish; null when another kind opened.
    template <class M>
    M* open(int type)
    {
        return dynamic_cast<M*>(openMenu(type));
    }
    MenuLayer* openMenu(int type);
    // Closes every menu at once (pickers report to their owners).
    void closeMenus();
    // The picker on top of the stack, or null.
    PickerViewMenu* topPicker() const;
    // Turns the wheels of the picker on top to `rows` and closes it.
    void choose(const std::vector<unsigned>& rows);
    // The menu brought up to date with the settings at the next frame.
    void refreshNow(MenuLayer* menu);

    // Clicks the middle of a widget, scrolling its menu first when the
    // widget is outside the visible part; then steps one frame.
    void tap(cocos2d::ui::Widget* widget);

    // Changes the accessory's description under the sweep mutex.
    void setHardware(const std::function<void(HardwareInfo&)>& change);
    // The record's request fields back at rest: step 15 (streaming),
    // nothing pending, the scan phase at a recognisable time.
    void resetRequestRecord();
    static constexpr int64_t kScanPhaseMark = 12345;

    cocos2d::Director* director = nullptr;
    MainScene* scene = nullptr;
    MenuController* controller = nullptr;
    std::unique_ptr<AccessoryCommunicationDelegate> delegate;
    int64_t now = 1'700'000'000'000;
};

} // namespace menutest
