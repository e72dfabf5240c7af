#pragma once
// Shared by the drawing tests: font and scratch paths, PNG fixtures, and a
// window whose frames are read back pixel by pixel.
#include "cocos2d/Color4B.h"

#include <string>
#include <vector>

namespace cocos2d {
class Scene;
}

namespace drawtest {

// The application's fonts under the resource root, or the Debian fonts
// they are copied from.
std::string regularFontPath();
std::string boldFontPath();

// A path in the test's scratch folder.
std::string scratchPath(const std::string& name);

// Writes RGBA pixels (top row first) as a PNG with alpha.
void writeRgbaPng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba);

// One frame as glReadPixels gives it: rows from the bottom, so at(x, y)
// is the pixel at design coordinates (x, y) when design = window size.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    cocos2d::Color4B at(int x, int y) const;
};

// Opens a 960 x 640 window for the director once per process; false when
// there is no display.
bool openWindow();

// Runs one frame of the scene and returns what was drawn (read after the
// render, before the swap).
Frame renderFrame(cocos2d::Scene* scene);

// Channel-wise distance between two colours (ignoring alpha).
int colourDistance(const cocos2d::Color4B& a, const cocos2d::Color4B& b);

} // namespace drawtest
