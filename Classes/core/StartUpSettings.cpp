#include "StartUpSettings.h"

#include <string>

#include "AppState.h"
#include "cocos2d.h"

using namespace cocos2d;

void StartUpSettings::recoverEmptyStoreFile()
{
    UserDefault::getInstance();
    if (!UserDefault::isXMLFileExist())
        return;
    const std::string path = UserDefault::getXMLFilePath();
    const Data contents = FileUtils::getInstance()->getDataFromFile(path);
    if (contents.isNull() || contents.getSize() == 0) {
        UserDefault::destroyInstance();
        FileUtils::getInstance()->removeFile(path);
    }
}

void StartUpSettings::load()
{
    AppState* state = AppState::getInstance();
    const int storedVersion = state->storedConfigVersion(0);
    if (storedVersion < AppState::kSettingsAppVersion) { // also when absent (-1)
        state->resetSettings();
        for (int slot = 0; slot < AppState::kSlotCount; ++slot)
            state->saveConfiguration(slot);
    }
    state->usageCounters.reset();
    state->loadConfiguration(0);
    state->ensureUuid();
    state->recordDemoFirstRun();
}
