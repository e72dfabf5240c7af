#pragma once

// The report's logo, found through the search paths. Its fonts are the
// program's (AppConstants::kRegularFontPath, kBoldFontPath for the title)
// and its screenshot is AppConstants::kTemporaryImageName in the data
// folder.
constexpr const char* kReportLogo = "res/pdf/kestrova_logo.png";
