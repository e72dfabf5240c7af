#pragma once

#include "MenuLayer.h"

// The colour menu (menu type 5): one button per colour map in which the
// spectrum density image and the waterfall are painted. A choice sets the
// same map for both and has every band's pictures painted again, so it
// shows on the next frame even while no sweep arrives (paused replay).
// Main thread only.
class SpectrumColorMenu : public MenuLayer {
public:
    // The maps offered, by colour-map code (grey, code 4, is not offered).
    static constexpr int kMapCount = 4;

    SpectrumColorMenu() = default;

    bool init() override;
    // 0.5 of the visible width for layout class 0, 0.3 for 1 and 2, 288
    // points for 3.
    float menuWidth(int layoutMode) const override;
    // Each button as wide as the menu inside its padding.
    void layoutRow(cocos2d::ui::Layout* row) override;
    // The button of the waterfall's map is selected; all stay enabled.
    void refresh() override;

    // Touch ended on the button of map `code`.
    void onColorMapButton(int code);
    // Marks every band's stored pictures for painting again, under the
    // sweep mutex.
    static void applyColorMap();

    // The button title of a map code 0 to 3 (not localized).
    static const char* mapTitle(int code);
    cocos2d::ui::Button* button(int code) const;

private:
    cocos2d::ui::Layout* _rows[kMapCount] = {};
    cocos2d::ui::Button* _buttons[kMapCount] = {};
};
