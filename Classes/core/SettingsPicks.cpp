/*
 * Notes the band and attenuation values the user picks, each stamped with a running pick count, so
 * that an open that recorded count() as it began can ask pickedSince which settings changed after
 * that point and restore puts those values back into the state. Example: an open notes count() as
 * 3, then pickBand makes _bandPicked 4, and pickedSince(3) returns Band.
 */
#include "SettingsPicks.h"

#include "AppState.h"
#include "AtomicAccess.h"

void SettingsPicks::pickBand(int32_t band, uint8_t subBand)
{
    _band = band;
    _subBand = subBand;
    // The pre-increment gives every pick a stamp of at least 1, so a stamp of 0 still means never
    // picked.
    _bandPicked = ++_count;
}

void SettingsPicks::setInternalAttenuation(AppState& state, uint8_t index)
{
    // The new index is compared with the stored one before it is written; picking the value
    // already shown is not recorded as a pick.
    if (index != atomicLoad(state.common_settings.internal_atten_index)) {
        _internalAttenuation = index;
        _internalPicked = ++_count;
    }
    // The value is stored whether or not it counted as a pick.
    atomicStore(state.common_settings.internal_atten_index, index);
}

void SettingsPicks::setExternalAttenuation(AppState& state, float decibels)
{
    if (decibels != atomicLoad(state.common_settings.external_atten)) {
        _externalAttenuation = decibels;
        _externalPicked = ++_count;
    }
    atomicStore(state.common_settings.external_atten, decibels);
}

uint8_t SettingsPicks::pickedSince(uint32_t count) const
{
    uint8_t picked = 0;
    // Strictly greater: a pick made at exactly `count` came before the open noted it.
    if (_bandPicked > count)
        picked |= Band;
    if (_internalPicked > count)
        picked |= InternalAttenuation;
    if (_externalPicked > count)
        picked |= ExternalAttenuation;
    return picked;
}

void SettingsPicks::restore(uint8_t settings, AppState& state) const
{
    if (settings & Band) {
        atomicStore(state.spectrum_settings.band, _band);
        atomicStore(state.spectrum_settings.subBand, _subBand);
    }
    if (settings & InternalAttenuation)
        atomicStore(state.common_settings.internal_atten_index, _internalAttenuation);
    if (settings & ExternalAttenuation)
        atomicStore(state.common_settings.external_atten, _externalAttenuation);
}
