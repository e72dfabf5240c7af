#include "AppStateReset.h"

#include "AppState.h"
#include "cocos2d/FileUtils.h"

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
