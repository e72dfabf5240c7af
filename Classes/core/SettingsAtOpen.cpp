/*
 * Snapshots the band, sub-band and both attenuations, each read through atomicLoad, and later
 * reports which of them differ now as SettingsAtOpen bits.
 */
#include "SettingsAtOpen.h"

#include "AppState.h"
#include "AtomicAccess.h"

SettingsAtOpen::SettingsAtOpen(const AppState& state)
    : _band(atomicLoad(state.spectrum_settings.band)),
      _subBand(atomicLoad(state.spectrum_settings.subBand)),
      _internalAttenuation(atomicLoad(state.common_settings.internal_atten_index)),
      _externalAttenuation(atomicLoad(state.common_settings.external_atten))
{
}

uint8_t SettingsAtOpen::changedIn(const AppState& state) const
{
    uint8_t changed = 0;
    // Band and sub-band share one bit: a change of either sets Band. For example, a new sub-band
    // together with a new external attenuation gives 1 | 4 = 5.
    if (atomicLoad(state.spectrum_settings.band) != _band || atomicLoad(state.spectrum_settings.subBand) != _subBand)
        changed |= Band;
    if (atomicLoad(state.common_settings.internal_atten_index) != _internalAttenuation)
        changed |= InternalAttenuation;
    // Exact float comparison: any change of the stored value counts.
    if (atomicLoad(state.common_settings.external_atten) != _externalAttenuation)
        changed |= ExternalAttenuation;
    return changed;
}
