/*
 * Returns the process-wide AppState to the layers' starting set-up while holding the sweep mutex.
 * That means default settings, a blank hardware description, emptied sweep stores and peak table,
 * the -100..0 dBm range and the resource search paths. powerViewHardware only builds a value and
 * touches no shared state.
 */
#include "AppStateReset.h"

#include "AppState.h"
#include "cocos2d/FileUtils.h"

HardwareInfo powerViewHardware()
{
    HardwareInfo hardware;
    hardware.timeScales = {0.0001f, 0.001f, 0.01f, 0.02f, 0.1f};
    hardware.amplitudeScales = {1.0f, 2.0f, 5.0f, 10.0f};
    hardware.fastTimeScaleCount = 1;
    hardware.powerRange = {-40.0f, 0.0f};
    return hardware;
}

void resetAppStateForLayers()
{
    AppState& app = *AppState::getInstance();
    std::lock_guard<std::mutex> lock(app.sweepMutex);
    app.resetSettings();
    app.hardwareInfo = HardwareInfo();
    app.resetSweepStores(true);
    app.peakTable.reset();
    app.visibleRangeBottom = -100.0f;
    app.visibleRangeTop = 0.0f;
    app.waterfallSpan = 300000;
    app.sizeClass = 3;
    app.accessoryConnected = false;
    // The program's search paths, so the layers find their images.
    cocos2d::FileUtils::getInstance()->setSearchPaths({"res", ""});
}
