#pragma once

#include <string>

#include "AppConstants.h"
#include "DataFolders.h"
#include "FolderLocks.h"
#include "cocos2d/FileUtils.h"

// The report's logo, found through the search paths. Its fonts are the
// program's (AppConstants::kRegularFontPath, kBoldFontPath for the title).
constexpr const char* kReportLogo = "res/pdf/kestrova_logo.png";

// The screenshot the report shows: AppConstants::kTemporaryImageName in the
// data folder, written before the preview opens and removed when it closes.
// Empty where another running program holds the data folder: the report
// then has no screenshot, and none is written there.
inline std::string reportScreenshotPath()
{
    const std::string folder = dataFolderPathToWrite(nullptr);
    return folder.empty() ? "" : folder + AppConstants::kTemporaryImageName;
}

// Removes that screenshot from the data folder where the folder is. A data
// folder renamed or deleted meanwhile is not made again, empty, for it, and
// one that another running program holds keeps its own.
inline void removeReportScreenshot()
{
    const std::string folder = dataFolderLocation();
    if (FolderLocks::holdDataFolder(folder) != FolderLocks::Outcome::InUse)
        cocos2d::FileUtils::getInstance()->removeFile(folder + AppConstants::kTemporaryImageName);
}
