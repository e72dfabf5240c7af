/*
 * Both functions drop the cocos2d UserDefault singleton first, so the store is loaded from disk
 * afresh. storeConfiguration drops it again after saving, so no cached instance outlives the call.
 */
#include "ProgramSettings.h"

#include <mutex>

#include "AppState.h"
#include "SettingsCodec.h"
#include "cocos2d/UserDefault.h"

namespace programtest {

void storeConfiguration(const std::function<void(AppState&)>& edit)
{
    cocos2d::UserDefault::destroyInstance();
    {
        AppState& app = *AppState::getInstance();
        // The three AppState locks are held, always in this order, for the whole reset, edit and
        // save.
        std::lock_guard<std::mutex> sweep(app.sweepMutex);
        std::lock_guard<std::mutex> accessPoints(app.accessPointMutex);
        std::lock_guard<std::mutex> power(app.powerMutex);
        app.resetSettings();
        edit(app);
        // Saves every slot from 0 to kSlotCount - 1 with the same edited settings, not just slot
        // 0.
        for (int slot = 0; slot < AppState::kSlotCount; ++slot)
            app.saveConfiguration(slot);
    }
    cocos2d::UserDefault::destroyInstance();
}

int storedWaterfallColorMap()
{
    cocos2d::UserDefault::destroyInstance();
    const cocos2d::Data stored = cocos2d::UserDefault::getInstance()->getDataForKey("config0.spectrum_settings");
    SpectrumSettings spectrum;
    // Decodes with the current settings layout version; a failed decode gives -1.
    if (!SettingsCodec::decodeSpectrum(SettingsCodec::Bytes(stored.getBytes(), stored.getBytes() + stored.getSize()),
                                       AppState::kSettingsLayoutVersion, spectrum))
        return -1;
    return spectrum.waterfallColorMap;
}

} // namespace programtest
