#pragma once

#include <string>

// Process-wide constants of the application.
namespace AppConstants {

inline constexpr float kDesignWidth = 960.0f;
inline constexpr float kDesignHeight = 640.0f;

// The smallest window: as wide as the menu bar's narrow layout with every
// control on it (fly button, five menu buttons, run button, switch button)
// and the status field's room of one and a half connection icons, which is
// also what the bar's width test keeps for it; as tall as that width at the
// design size's proportions.
inline constexpr float kMinimumWindowWidth = 724.0f;
inline constexpr float kMinimumWindowHeight = 483.0f;

// The product's short name: the data folder's name, file-name prefixes and
// e-mail subjects.
inline const std::string kProductShortName = "Trevalo";

inline const std::string kBoldFontPath = "fonts/mplus-TESTFLIGHT-063/mplus-1c-bold.ttf";
inline const std::string kRegularFontPath = "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf";

// Screenshot written into the data folder before the report preview opens.
inline const std::string kTemporaryImageName = "__TMP.png";

// Title of the application window.
inline const std::string kWindowTitle = "Veltrana Lite";

} // namespace AppConstants
