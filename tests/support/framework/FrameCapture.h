#pragma once
// A real 960 x 640 window for the director (design size = window size, so
// a point is a pixel) and frames read back after rendering, before the
// swap. Shared by the tests of every area that draws.
#include <string>
#include <vector>

#include "cocos2d/Color4B.h"

namespace cocos2d {
class Scene;
}

namespace fwtest {

// One frame as glReadPixels gives it: rows from the bottom, so at(x, y)
// is the pixel at design coordinates (x, y).
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    // Transparent black outside the frame.
    cocos2d::Color4B at(int x, int y) const;
    // Writes an opaque PNG (top row first).
    bool savePng(const std::string& path) const;
    // Saves to $TREVALO_TEST_SCREENSHOT_DIR/<name>.png when that is set.
    void saveIfRequested(const std::string& name) const;
};

// Reads width x height pixels of the back buffer from its bottom-left
// corner.
Frame readFrame(int width, int height);

// Opens the window once per process; false when there is no display.
bool openWindow();

// Runs one frame of the scene (making it the running scene), drawn whether
// or not anything changed, and returns what was drawn.
Frame renderFrame(cocos2d::Scene* scene);

// Largest channel difference between two colours, alpha ignored.
int colourDistance(const cocos2d::Color4B& a, const cocos2d::Color4B& b);

} // namespace fwtest
