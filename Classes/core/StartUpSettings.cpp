#include "StartUpSettings.h"

#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "AppState.h"
#include "cocos2d.h"

using namespace cocos2d;

void StartUpSettings::recoverEmptyStoreFile()
{
    UserDefault::setProblemReport(
        [](const std::string& sentence) { std::fprintf(stderr, "trevalo: %s\n", sentence.c_str()); });
    UserDefault::getInstance();
    // Only a file of no bytes: one that cannot be read holds what the
    // user may still want, and the store has set it aside.
    const std::string path = UserDefault::getXMLFilePath();
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
        UserDefault::destroyInstance();
        FileUtils::getInstance()->removeFile(path);
    }
}

void StartUpSettings::load()
{
    AppState* state = AppState::getInstance();
    const int storedVersion = state->storedConfigVersion(0);
    // Absent from a slot 0 that still holds entries: a damaged file's, cut
    // short before it, whose slot 0 is read from what survived.
    const bool damaged = storedVersion == -1 && state->slotHasEntries(0);
    // Older, or absent from a store without slot 0 (a first start).
    if (storedVersion < AppState::kSettingsAppVersion && !damaged) {
        state->resetSettings();
        for (int slot = 0; slot < AppState::kSlotCount; ++slot)
            state->saveConfiguration(slot);
    }
    state->usageCounters.reset();
    state->loadConfiguration(0);
    state->ensureUuid();
    state->recordDemoFirstRun();
}
