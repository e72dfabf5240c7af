#include "ProgramSettings.h"

#include <mutex>

#include "AppState.h"
#include "cocos2d/UserDefault.h"

namespace programtest {

void storeConfiguration(const std::function<void(AppState&)>& edit)
{
    cocos2d::UserDefault::destroyInstance();
    {
        AppState& app = *AppState::getInstance();
        std::lock_guard<std::mutex> sweep(app.sweepMutex);
        std::lock_guard<std::mutex> accessPoints(app.accessPointMutex);
        std::lock_guard<std::mutex> power(app.powerMutex);
        app.resetSettings();
        edit(app);
        for (int slot = 0; slot < AppState::kSlotCount; ++slot)
            app.saveConfiguration(slot);
    }
    cocos2d::UserDefault::destroyInstance();
}

} // namespace programtest
