#pragma once

#include <string>

#include "AppConstants.h"
#include "DataFolders.h"

// The report's logo, found through the search paths. Its fonts are the
// program's (AppConstants::kRegularFontPath, kBoldFontPath for the title).
constexpr const char* kReportLogo = "res/pdf/kestrova_logo.png";

// The screenshot the report shows: AppConstants::kTemporaryImageName in the
// data folder, written before the preview opens and removed when it closes.
inline std::string reportScreenshotPath()
{
    return dataFolderPath() + AppConstants::kTemporaryImageName;
}
