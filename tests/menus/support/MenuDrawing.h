#pragma once
// Checks of menus drawn in a real window (the display tests).
#include <string>

#include "FramebufferReader.h"

class MenuLayer;

namespace menutest {

// The menu is drawn whole, inside the 960 x 640 screen and above the bar,
// and shows more than the backdrop: its buttons' and texts' light. Saves
// the frame as `name` when screenshots are requested.
void expectMenuDrawn(const fwtest::FramebufferReader& frame, MenuLayer* menu, const std::string& name);

} // namespace menutest
