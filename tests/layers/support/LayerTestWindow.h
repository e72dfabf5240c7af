#pragma once

// A 960 x 640 window for the layer tests (design size = window size, so a
// point is a pixel) and frames read back after rendering, before the swap.
#include <cstdint>
#include <string>
#include <vector>

#include "cocos2d/Color4B.h"

namespace cocos2d {
class Scene;
}

namespace layertest {

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // rows from the bottom
    // The pixel at design coordinates (x, y); transparent black outside.
    cocos2d::Color4B at(int x, int y) const;
    // Writes a PNG (top row first).
    bool savePng(const std::string& path) const;
    // Saves to $TREVALO_TEST_SCREENSHOT_DIR/<name>.png when that is set.
    void saveIfRequested(const std::string& name) const;
};

// Opens the window once per process; false without a display.
bool openWindow();
// Runs one frame of the scene (making it the running scene) and returns it.
Frame renderFrame(cocos2d::Scene* scene);
// Largest channel difference, alpha ignored.
int colourDistance(const cocos2d::Color4B& a, const cocos2d::Color4B& b);

} // namespace layertest
