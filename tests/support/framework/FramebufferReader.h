#pragma once
// Reads the current framebuffer (RGBA, bottom row first) and saves
// readbacks as PNG files for looking at a test scene.
#include <string>

#include "FrameCapture.h"

namespace cocos2d {
class Image;
class Rect;
} // namespace cocos2d

namespace fwtest {

struct Pixel {
    int r, g, b, a;
};

class FramebufferReader {
public:
    // Reads width x height pixels from the bottom-left corner.
    void read(int width, int height);
    bool empty() const { return _frame.rgba.empty(); }
    int width() const { return _frame.width; }
    int height() const { return _frame.height; }
    // x, y in framebuffer pixels, origin bottom-left.
    Pixel at(int x, int y) const;
    // Writes an opaque PNG (top row first); false on failure.
    bool savePng(const std::string& path) const { return _frame.savePng(path); }
    // Saves to $TREVALO_TEST_SCREENSHOT_DIR/<name>.png when that is set.
    void saveIfRequested(const std::string& name) const { _frame.saveIfRequested(name); }

private:
    Frame _frame;
};

// The share of pixels in `box` (framebuffer pixels, y up) whose colour
// differs by more than 24 in a channel between a framebuffer read and a
// saved picture of the same size (top row first), sampled every other
// pixel: 0 where the picture shows what was drawn.
double differingShare(const FramebufferReader& frame, const cocos2d::Image& image, const cocos2d::Rect& box);

} // namespace fwtest
