/*
 * Resets the shared AppState between tests. resetSettingsAndCapture clears settings, hardware
 * description and captured data with the sweep, access point and power locks all held.
 * resetConnectionState adds stopping the analytics sender, clearing the connection flags and
 * closing the live history and the data log.
 */
#include "ConnectionStateReset.h"

#include "AnalyticsClient.h"
#include "AppState.h"
#include "HistoryStore.h"
#include "OutputFile.h"
#include "RetryLock.h"

void resetSettingsAndCapture(AppState* state)
{
    // All three locks are held for the whole reset, always taken in this order.
    RetryLock sweep(state->sweepMutex);
    RetryLock accessPoints(state->accessPointMutex);
    RetryLock power(state->powerMutex);
    state->resetSettings();
    state->hardwareInfo = HardwareInfo();
    state->resetCaptureData(false);
}

void resetConnectionState(AppState* state)
{
    // An accepted connection in an earlier test started the sender.
    AnalyticsClient::getInstance()->stop();
    resetSettingsAndCapture(state);
    state->accessoryConnected = false;
    state->inBackground = false;
    state->powerRunState = 0;
    state->dataLogState = 0;
    state->awaitingData = false;
    // liveHistory may be null when no live database was opened.
    if (state->liveHistory)
        state->liveHistory->close();
    OutputFile::getInstance().close();
}
