/*
 * Builds one row and button for each colour map and selects the button matching the stored
 * waterfall map. A press stores the code as both the waterfall and the density map. It then flags
 * every band's stored pictures for repainting, so the change shows without waiting for a new
 * sweep.
 */
#include "SpectrumColorMenu.h"

#include "AppState.h"
#include "AtomicAccess.h"
#include "RetryLock.h"

using namespace cocos2d;

const char* SpectrumColorMenu::mapTitle(int code)
{
    static const char* const kTitles[kMapCount] = {"RAINBOW", "FIRE", "X-RAY", "GREEN"};
    // Codes outside 0 to 3 get an empty title; for example, code 4 gives "".
    return code >= 0 && code < kMapCount ? kTitles[code] : "";
}

ui::Button* SpectrumColorMenu::button(int code) const
{
    return code >= 0 && code < kMapCount ? _buttons[code] : nullptr;
}

bool SpectrumColorMenu::init()
{
    if (!MenuLayer::init())
        return false;
    for (int code = 0; code < kMapCount; ++code) {
        _rows[code] = addMenuRow();
        // `code` is captured by value, so each button reports its own map.
        _buttons[code] = addButton(_rows[code], mapTitle(code), [this, code] { onColorMapButton(code); });
    }
    return true;
}

float SpectrumColorMenu::menuWidth(int layoutMode) const
{
    return widthForLayout(layoutMode, 0.5f, 0.3f, 0.3f, 288.0f);
}

void SpectrumColorMenu::layoutRow(ui::Layout* row)
{
    MenuLayer::layoutRow(row);
    const float width = innerWidth();
    for (int code = 0; code < kMapCount; ++code)
        if (row && row == _rows[code])
            setWidgetWidth(_buttons[code], width);
}

void SpectrumColorMenu::refresh()
{
    const int32_t current = atomicLoad(AppState::getInstance()->spectrum_settings.waterfallColorMap);
    for (int code = 0; code < kMapCount; ++code)
        setButtonSelected(_buttons[code], code == current);
}

void SpectrumColorMenu::onColorMapButton(int code)
{
    AppState* state = AppState::getInstance();
    atomicStore(state->spectrum_settings.waterfallColorMap, static_cast<int32_t>(code));
    atomicStore(state->spectrum_settings.colorMap, static_cast<int32_t>(code));
    setNeedsRefresh();
    applyColorMap();
    state->usageCounters.increment(UsageCounters::SettingsChange);
}

void SpectrumColorMenu::applyColorMap()
{
    AppState* state = AppState::getInstance();
    RetryLock lock(state->sweepMutex);
    // The lock spans all four bands, so all the flags are set while the sweep mutex is held.
    for (int band = 0; band < 4; ++band) {
        SweepStore& store = state->sweepStore(band);
        // The traces and the density image are drawn anew in the new
        // colours; the density counts themselves stay as they are.
        store.newData = true;
        store.density.densityChanged = true;
        store.density.rebuild = true;
    }
}
