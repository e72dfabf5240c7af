#pragma once

#include <string>

#include "AppConstants.h"
#include "DataFolders.h"
#include "cocos2d/FileUtils.h"

// The report's logo, found through the search paths. Its fonts are the
// program's (AppConstants::kRegularFontPath, kBoldFontPath for the title).
constexpr const char* kReportLogo = "res/pdf/kestrova_logo.png";

// The screenshot the report shows: AppConstants::kTemporaryImageName in the
// data folder, written before the preview opens and removed when it closes.
inline std::string reportScreenshotPath()
{
    return dataFolderPath() + AppConstants::kTemporaryImageName;
}

// Removes that screenshot from the data folder where the folder is. A data
// folder renamed or deleted meanwhile is not made again, empty, for it.
inline void removeReportScreenshot()
{
    cocos2d::FileUtils::getInstance()->removeFile(dataFolderLocation() + AppConstants::kTemporaryImageName);
}
