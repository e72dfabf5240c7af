/*
 * Holds each loaded settings record inside the ranges its users need, field by field. Out-of-range
 * numbers move to the nearer end, NaN floats take the value of a default-constructed record, and
 * guide plans outside their band's range fall back to the default plan. clampAll applies every
 * record clamp to the application state and also masks the grid and alert bits.
 */
#include "SettingsRanges.h"

#include "AppState.h"
#include "ChannelGuidePlans.h"

#include <algorithm>
#include <cmath>

namespace {

void hold(int32_t& value, int32_t lowest, int32_t highest)
{
    // Integers have no NaN case, so only the range applies.
    value = std::clamp(value, lowest, highest);
}

// A float inside [lowest, highest]; no number gives `fallback`.
void hold(float& value, float lowest, float highest, float fallback)
{
    // NaN is tested first because std::clamp gives no defined result for it; infinities are
    // ordinary out-of-range values and take the nearer end.
    value = std::isnan(value) ? fallback : std::clamp(value, lowest, highest);
}

} // namespace

void SettingsRanges::clamp(CursorSettings& c)
{
    // The defaults of a record made fresh are the fallbacks for any NaN field.
    const CursorSettings defaults;
    for (int i = 0; i < 5; ++i) {
        hold(c.positions[i].first, 0.0f, 1.0f, defaults.positions[i].first);
        hold(c.positions[i].second, 0.0f, 1.0f, defaults.positions[i].second);
    }
}

void SettingsRanges::clamp(CommonSettings& s)
{
    // A NaN external attenuation takes the default record's value.
    hold(s.external_atten, -kLargestLevel, kLargestLevel, CommonSettings().external_atten);
}

void SettingsRanges::clamp(SpectrumSettings& s)
{
    const SpectrumSettings defaults;
    // Band indices 0 to 3 match the four bands listed in SpectrumSettings.
    hold(s.band, 0, 3);
    hold(s.holdTime, 0.0f, 3.0f, defaults.holdTime);
    hold(s.decayAmount, 0.0f, 10.0f, defaults.decayAmount);
    hold(s.averageTime, 0.0f, 4.0f, defaults.averageTime);
    hold(s.colorMap, 0, 3);
    hold(s.waterfallColorMap, 0, 3);
    hold(s.waterfallTop, -kWaterfallLimit, kWaterfallLimit, defaults.waterfallTop);
    hold(s.waterfallBottom, -kWaterfallLimit, kWaterfallLimit, defaults.waterfallBottom);
    // Each band's guide is none or one of that band's plans.
    using Plans = ChannelGuidePlans;
    // None is kept even though it lies outside every band's plan range; any other value outside
    // [first, last] takes the band's default.
    auto choose = [](int32_t& plan, int32_t first, int32_t last, int32_t fallback) {
        if (plan != Plans::None && (plan < first || plan > last))
            plan = fallback;
    };
    choose(s.guide2_4GHz, Plans::Plan80211b, Plans::Custom, defaults.guide2_4GHz);
    choose(s.guide5GHz, Plans::Plan5GHz20, Plans::Plan5GHz160, defaults.guide5GHz);
    choose(s.guide6GHz, Plans::Plan6GHz80, Plans::Plan6GHz160, defaults.guide6GHz);
    // 0 scans continuously; otherwise 20 to 120 s.
    if (!(s.ssidScanInterval == 0.0f || s.ssidScanInterval >= 20.0f))
        s.ssidScanInterval = 20.0f;
    // A NaN interval fails both tests above and becomes 20 s, and so do negative values and values
    // between 0 and 20. The cap here then lowers, for example, 500 s to 120 s.
    s.ssidScanInterval = std::min(s.ssidScanInterval, 120.0f);
}

void SettingsRanges::clamp(PowerSettings& p)
{
    const PowerSettings defaults;
    hold(p.cursorChannel, 0, 1);
    hold(p.persistenceSeconds, 0.1f, 20.0f, defaults.persistenceSeconds);
    hold(p.timeScaleIndex, -1, kLastScaleIndex);
    hold(p.amplitudeScaleIndex, -1, kLastScaleIndex);
    hold(p.triggerPosition, -kLongestTriggerTime, kLongestTriggerTime, defaults.triggerPosition);
    hold(p.triggerHoldoff, -kLongestTriggerTime, kLongestTriggerTime, defaults.triggerHoldoff);
    hold(p.analogLevel, -kLargestLevel, kLargestLevel, defaults.analogLevel);
}

void SettingsRanges::clamp(PowerChannel& c)
{
    // A NaN ground offset becomes 0.
    hold(c.groundOffset, -kHighestGround, kHighestGround, 0.0f);
}

void SettingsRanges::clampAll(AppState& state)
{
    // Masks of the grid elements (five) and of the alerts (two).
    state.graticule &= 31;
    // Only the two low bits are kept, one per alert.
    state.alerts &= 3;
    clamp(state.cursors);
    clamp(state.common_settings);
    clamp(state.spectrum_settings);
    clamp(state.power_setting);
    clamp(state.power_channel);
    clamp(state.reference_channel);
    PowerReference& reference = state.referenceHistory;
    // A negative count of roll points becomes 0; there is no upper bound.
    reference.maxRollPointsNeeded = std::max(reference.maxRollPointsNeeded, 0);
    hold(reference.timeScaleIndex, -1, kLastScaleIndex);
    hold(reference.amplitudeScaleIndex, -1, kLastScaleIndex);
}
