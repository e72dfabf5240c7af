#pragma once
// Small services around the frame.
#include <functional>
#include <string>

namespace cocos2d {
namespace utils {

// After the next frame is drawn (before it is shown), reads the framebuffer
// and writes it as an 8-bit RGB PNG (opaque, non-interlaced, top row first)
// at path; a relative path is taken in the writable folder. Then calls
// afterCaptured (may be empty) with success and the full path. Without a
// window the callback reports failure at once.
void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& path);

} // namespace utils
} // namespace cocos2d
