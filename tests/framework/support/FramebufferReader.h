#pragma once
// Reads the current framebuffer (RGBA, bottom row first) and saves
// readbacks as PNG files for looking at a test scene.
#include <cstdint>
#include <string>
#include <vector>

namespace fwtest {

struct Pixel {
    int r, g, b, a;
};

class FramebufferReader {
public:
    // Reads width x height pixels from the bottom-left corner.
    void read(int width, int height);
    bool empty() const { return _pixels.empty(); }
    int width() const { return _width; }
    int height() const { return _height; }
    // x, y in framebuffer pixels, origin bottom-left.
    Pixel at(int x, int y) const;
    // Writes a PNG (top row first); false on failure.
    bool savePng(const std::string& path) const;
    // Saves to $TREVALO_TEST_SCREENSHOT_DIR/<name>.png when that is set.
    void saveIfRequested(const std::string& name) const;

private:
    int _width = 0;
    int _height = 0;
    std::vector<std::uint8_t> _pixels;
};

} // namespace fwtest
