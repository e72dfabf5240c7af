/*
 * Advances the usage counters for one tick from the application state. run copies the hardware
 * info and the time-scale facts under the sweep mutex and reads the rest by atomic loads. It then
 * calls each Tick step in a fixed order, and each step adds one to the counters that match the
 * current mode and settings. It ends by counting the given hour. Every counter number is an index
 * into UsageCounters.
 */
#include "UsageTick.h"

#include "AppState.h"
#include "AtomicAccess.h"
#include "RetryLock.h"

namespace {

// Counter of each power measurement code 0..22; -1 counts nothing.
constexpr int kMeasurementCounters[AppState::kPowerMeasurementCount] = {
    24, 23, -1, 25, 26, 17, 18, 19, 20, -1, -1, -1, -1, 15, -1, -1, -1, 13, 12, 14, 21, 16, 22,
};

struct Tick {
    AppState& state;
    UsageCounters& counters;
    HardwareInfo hw;
    bool connected;
    bool spectrum;
    bool power;
    bool waterfall;
    bool fast;
    float timeScale;

    void add(int counter) { counters.increment(counter); }

    void connection();
    void measurements();
    void trigger();
    void views();
    void attenuation();
    void peaks();
    void guides();
    void spectrumOptions();
};

void Tick::connection()
{
    if (!connected) {
        // Counter 4 is added only while no first hardware connection has been recorded; 5 is added
        // on every disconnected tick.
        if (!state.hasHardwareFirstConnect())
            add(4);
        add(5);
        return;
    }
    if (hw.support_power)
        add(hw.support_2p4GHz || hw.support_5GHz ? 1 : 3);
    else if (hw.support_2p4GHz || hw.support_5GHz || hw.support_6E || hw.supportSubGHz)
        add(2);
    add(6);
    if (power)
        add(7);
    const CursorSettings& cursors = state.cursors;
    if (atomicLoad(cursors.on)) {
        add(9);
        // In the waterfall view both cursor counters 10 and 11 are added; otherwise the vertical
        // pair wins over the horizontal.
        if (waterfall) {
            add(10);
            add(11);
        } else if (atomicLoad(cursors.verticalPair)) {
            add(11);
        } else if (atomicLoad(cursors.horizontalPair)) {
            add(10);
        }
    }
}

void Tick::measurements()
{
    if (!power)
        return;
    for (const uint8_t& slot : state.power_setting.measurementSlots) {
        const uint8_t code = atomicLoad(slot);
        // Each slot counts separately, so the same code in two slots is added twice.
        if (code < AppState::kPowerMeasurementCount && kMeasurementCounters[code] >= 0)
            add(kMeasurementCounters[code]);
    }
}

void Tick::trigger()
{
    if (!connected || !power || fast)
        return;
    const PowerSettings& p = state.power_setting;
    // The trigger point outside the ten visible divisions.
    const float position = atomicLoad(p.triggerPosition);
    // Ten divisions centred on zero span ±5 time scales: with a scale of 2, positions beyond -10
    // or 10 count as outside.
    const bool outside = position < -5.0f * timeScale || position > 5.0f * timeScale;
    const uint8_t kind = atomicLoad(p.triggerPower);
    if (kind == 1) {
        add(28);
        add(atomicLoad(p.analogSlope) == 1 ? 32 : 33);
        add(outside ? 35 : 34);
    } else if (kind == 0) {
        add(29);
        const uint8_t digitalType = atomicLoad(p.digitalType);
        // Digital types 0-3 map to counters 36-39; the second slope counter is added only when the
        // type is not 0.
        if (digitalType <= 3)
            add(36 + digitalType);
        add(atomicLoad(p.digitalSlope1) == 1 ? 40 : 42);
        if (digitalType != 0)
            add(atomicLoad(p.digitalSlope2) == 1 ? 41 : 43);
        add(outside ? 45 : 44);
    }
    // This runs for analog, digital and any other trigger kind.
    add(atomicLoad(p.triggerAuto) == 1 ? 30 : 31);
}

void Tick::views()
{
    const int32_t run = state.powerRunState.load();
    if (run == 0)
        add(52);
    else if (run == 1)
        add(53);
    else if (run == 2 || run == 3)
        add(54);

    if (power) {
        const int32_t index = atomicLoad(state.power_setting.timeScaleIndex);
        // Time-scale indexes 0-17 map to counters 56-73, and an index counts only when the
        // hardware lists time scales.
        if (!hw.timeScales.empty() && index >= 0 && index <= 17)
            add(56 + index);
        add(88);
    } else if (spectrum) {
        add(89);
        add(waterfall ? 90 : 91);
        for (int slot = 0; slot < 3; ++slot) {
            const uint8_t kind = atomicLoad(state.spectrum_settings.traceKinds[slot]);
            if (kind <= SpectrumSettings::HeatMap)
                add(92 + 7 * slot + kind);
        }
    }
}

void Tick::attenuation()
{
    const CommonSettings& common = state.common_settings;
    const uint8_t index = atomicLoad(common.internal_atten_index);
    // Without attenuation support only 113 is added; with support, indexes 0-7 give 113-120.
    if (!hw.supportsAttenuation)
        add(113);
    else if (index <= 7)
        add(113 + index);

    const float external = atomicLoad(common.external_atten);
    // External attenuation is bucketed by the upper bounds 1, 2, 4 and 8, with negative values in
    // 121: 3.0 gives 124.
    if (external < 0.0f)
        add(121);
    else if (external <= 1.0f)
        add(122);
    else if (external <= 2.0f)
        add(123);
    else if (external <= 4.0f)
        add(124);
    else if (external <= 8.0f)
        add(125);
    else
        add(126);
}

void Tick::peaks()
{
    const SpectrumSettings& s = state.spectrum_settings;
    for (const uint8_t& slot : s.traceKinds) {
        const uint8_t kind = atomicLoad(slot);
        if (kind >= SpectrumSettings::Raw && kind <= SpectrumSettings::MinHold) {
            // kind - 1 picks the peak count for that trace kind; counts above 5 are capped, so 7
            // peaks add 133.
            const uint8_t count = atomicLoad(s.peakCounts[kind - 1]);
            add(128 + (count > 5 ? 5 : count));
        } else if (kind > SpectrumSettings::HeatMap) {
            // Kinds past HeatMap add 128 as zero peaks; other kinds outside Raw..MinHold add
            // nothing.
            add(128);
        }
    }
}

void Tick::guides()
{
    if (!spectrum)
        return;
    const SpectrumSettings& s = state.spectrum_settings;
    const int32_t guide2_4 = atomicLoad(s.guide2_4GHz);
    if (guide2_4 == 0) {
        add(134);
        add(136);
    } else {
        add(135);
        if (guide2_4 >= 1 && guide2_4 <= 7)
            add(136 + guide2_4);
    }
    const int32_t guide5 = atomicLoad(s.guide5GHz);
    if (guide5 == 0) {
        add(144);
        add(146);
    } else {
        add(145);
        if (guide5 >= 8 && guide5 <= 11)
            add(139 + guide5);
    }
    add(152);
    add(atomicLoad(s.colorMap) == 0 ? 154 : 155);
}

void Tick::spectrumOptions()
{
    if (!connected) {
        const uint8_t signal = atomicLoad(state.demo.demoSignal);
        if (signal >= 1 && signal <= 3)
            add(156 + signal);
        else if (signal <= 11)
            add(156);
    }
    const uint8_t watts = atomicLoad(state.common_settings.unitsWatts);
    if (watts == 0)
        add(160);
    else if (watts == 1)
        add(161);

    if (!spectrum)
        return;
    const SpectrumSettings& s = state.spectrum_settings;
    if (connected && (hw.supportSsid[1] || hw.supportSsid[2]))
        add(atomicLoad(s.ssidScanOn) ? 162 : 163);
    switch (atomicLoad(s.band)) {
    case 0: add(164); break;
    case 1: add(165); break;
    case 2: {
        const uint8_t region = atomicLoad(s.subBand);
        // Regions 6 and 7 count as 166, and regions 0-5 as 167.
        if (region == 6 || region == 7)
            add(166);
        else if (region <= 5)
            add(167);
        break;
    }
    default: break; // 6 GHz counts nothing here
    }
    add(atomicLoad(s.autoScale) ? 168 : 169);
}

} // namespace

void UsageTick::run(AppState& state, int hour)
{
    Tick tick { state, state.usageCounters, HardwareInfo(), false, false, false, false, false, 0.0f };
    {
        // The mutex is held only while copying, so the counting below runs without the sweep
        // mutex.
        RetryLock lock(state.sweepMutex);
        tick.hw = state.hardwareInfo;
        tick.fast = state.isFastTimeScale();
        tick.timeScale = state.currentTimeScale();
    }
    tick.connected = state.accessoryConnected.load();
    tick.spectrum = state.isSpectrumMode();
    tick.power = !tick.spectrum;
    tick.waterfall = tick.spectrum && atomicLoad(state.spectrum_settings.paneLayout) == 1;

    tick.add(0);
    tick.connection();
    tick.measurements();
    tick.trigger();
    tick.views();
    tick.attenuation();
    tick.peaks();
    tick.guides();
    tick.spectrumOptions();
    state.usageCounters.incrementHour(hour);
}
