#pragma once
// Shared by the drawing tests: font and scratch paths, PNG fixtures, and a
// window whose frames are read back pixel by pixel.
#include "FrameCapture.h"
#include "TestScratch.h"

#include <string>
#include <vector>

namespace drawtest {

// The application's fonts under the resource root, or the Debian fonts
// they are copied from.
std::string regularFontPath();
std::string boldFontPath();

// Writes RGBA pixels (top row first) as a PNG with alpha.
void writeRgbaPng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba);

using fwtest::colourDistance;
using fwtest::Frame;
using fwtest::openWindow;
using fwtest::renderFrame;
using testsupport::scratchPath;

} // namespace drawtest
