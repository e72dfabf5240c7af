/*
 * Copies the application state's settings into one row that stands alone. Attenuation is always
 * filled. Then the row takes either the spectrum band code or the power view's scale and trigger
 * settings, and the other mode's fields keep their struct defaults. Each value comes from its own
 * atomicLoad, so the row is a field-by-field read, not one taken under a lock.
 */
#include "RecordedSettings.h"

#include "AppState.h"
#include "AtomicAccess.h"
#include "BandCode.h"

RecordedSettings RecordedSettings::ofAppState()
{
    AppState* app = AppState::getInstance();
    const CommonSettings& common = app->common_settings;
    const PowerSettings& power = app->power_setting;
    RecordedSettings row;
    const bool hasAttenuation = atomicLoad(app->hardwareInfo.attenuationStepCount) > 0;
    // With no attenuation steps in the hardware, the index is recorded as 0, whatever the stored
    // index holds.
    row.internalAttenIndex = hasAttenuation ? atomicLoad(common.internal_atten_index) : 0;
    row.externalAtten = atomicLoad(common.external_atten);
    row.spectrumMode = app->isSpectrumMode();
    if (row.spectrumMode) {
        row.spectrumBand =
            BandCode::fromSettings(atomicLoad(app->spectrum_settings.band), atomicLoad(app->spectrum_settings.subBand));
        // Returning here leaves every power field at its default (-1 for the two indexes, 0 for
        // the rest), as the struct documents for spectrum rows.
        return row;
    }
    row.powerTimeIndex = atomicLoad(power.timeScaleIndex);
    row.powerAmplitudeIndex = atomicLoad(power.amplitudeScaleIndex);
    row.powerTriggerPosition = atomicLoad(power.triggerPosition);
    // Inverted on purpose: triggerAuto 0 records mode 1, and any nonzero value records 0;
    // triggerPower is mapped the same way on the next line.
    row.powerTriggerMode = atomicLoad(power.triggerAuto) == 0 ? 1 : 0;
    row.powerTriggerType = atomicLoad(power.triggerPower) == 0 ? 1 : 0;
    row.powerAnalogLevel = atomicLoad(power.analogLevel);
    // Slopes are stored as 0 or 1, whatever nonzero value the state holds.
    row.powerAnalogSlope = atomicLoad(power.analogSlope) ? 1 : 0;
    row.powerDigitalType = atomicLoad(power.digitalType);
    row.powerDigitalSource1 = atomicLoad(power.digitalSource1);
    row.powerDigitalSlope1 = atomicLoad(power.digitalSlope1) ? 1 : 0;
    row.powerDigitalSource2 = atomicLoad(power.digitalSource2);
    row.powerDigitalSlope2 = atomicLoad(power.digitalSlope2) ? 1 : 0;
    return row;
}
