#include "ConfigurationSlots.h"

#include "AccessoryCommunicationDelegate.h"
#include "AllStateLocks.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "CaptureOpener.h"
#include "MenuController.h"
#include "SceneServices.h"
#include "SettingsAutosave.h"

void ConfigurationSlots::save(int slot)
{
    AppState* state = AppState::getInstance();
    ConfigurationImage image;
    {
        AllStateLocks locks(*state);
        image = state->configurationImage();
        state->resetCaptureData(false);
    }
    // The store holds the slot at once (a load right after reads it back);
    // its file is written beside the frames, so that no frame waits for the
    // disk, nor for a write of the autosave's under way.
    if (state->storeConfiguration(slot, image))
        SettingsAutosave::writeFileSoon();
}

void ConfigurationSlots::load(int slot)
{
    replaceSettings([slot](AppState& state) { state.loadConfiguration(slot); });
}

void ConfigurationSlots::reset()
{
    replaceSettings([](AppState& state) { state.resetSettings(); });
}

void ConfigurationSlots::replaceSettings(const std::function<void(AppState&)>& replace)
{
    // The settings the user chose win over a capture still being opened,
    // whose replay would bring back the file's.
    CaptureOpener::getInstance()->cancel();
    AppState* state = AppState::getInstance();
    const uint8_t oldModel = atomicLoad(state->demo.demoModel);
    const uint8_t oldSignal = atomicLoad(state->demo.demoSignal);
    const bool wasSpectrum = state->isSpectrumMode();
    bool spectrum;
    bool waterfallOnly;
    {
        AllStateLocks locks(*state);
        replace(*state);
        state->resetCaptureData(false);
        spectrum = state->isSpectrumMode();
        waterfallOnly = atomicLoad(state->spectrum_settings.paneLayout) == 1;
        if (spectrum) {
            state->visibleRangeBottom = state->spectrumRangeBottom();
            state->visibleRangeTop = atomicLoad(state->spectrum_settings.autoScale) ? state->defaultThresholdLevel()
                                                                                    : state->spectrumRangeTop();
        }
    }
    // The bar's buttons belong to one view: have them rebuilt for the other.
    if (spectrum != wasSpectrum)
        state->displayModeChanged = true;
    SceneServices* scene = SceneServices::running();
    if (spectrum) {
        // Closing the table takes the access-point mutex itself: after the
        // locks are let go.
        if (waterfallOnly && scene && scene->isSSIDTableOpen())
            scene->closeSSIDTable();
        state->powerRunState = 0;
        state->replayPaused = 0;
        state->startTimelineAt(MenuController::getInstance()->now());
        state->replayMode = false;
        if (scene)
            scene->setNeedsDataReload();
    }

    // Both views: the device must sweep (or trigger) with what is shown.
    AccessoryCommunicationDelegate* delegate = scene ? scene->accessoryDelegate() : nullptr;
    if (!delegate)
        return;
    const bool demoChanged =
        atomicLoad(state->demo.demoModel) != oldModel || atomicLoad(state->demo.demoSignal) != oldSignal;
    if (!state->accessoryConnected.load() && demoChanged)
        delegate->setSessionStep(0);
    else if (waterfallOnly)
        delegate->requestSettingsChange(true, true, false);
    else
        delegate->requestSettingsChangeWithSsidScan(true, true, false);
}
