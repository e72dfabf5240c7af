/*
 * Helpers that reset the process-wide store and application state between tests, and write fixture
 * files.
 */
#include "CoreTestSupport.h"

#include <filesystem>
#include <fstream>

#include "AppState.h"
#include "cocos2d.h"

void startFromEmptyStore()
{
    cocos2d::UserDefault::destroyInstance();
    std::error_code ec;
    // The error_code overload lets a missing file pass without throwing. The instance is destroyed
    // first so its cached values go too.
    std::filesystem::remove(storeFilePath(), ec);
    AppState* state = AppState::getInstance();
    state->resetSettings();
    state->resetCaptureData(false);
    state->hardwareInfo = HardwareInfo();
    state->accessoryConnected = false;
}

std::string storeFilePath()
{
    return cocos2d::UserDefault::getXMLFilePath();
}

void writeTextFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
