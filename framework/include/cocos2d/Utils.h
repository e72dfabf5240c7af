#pragma once
// Small services around the frame.
#include <functional>
#include <string>

#include "cocos2d/Vec2.h"

namespace cocos2d {

class Node;

namespace utils {

// After the next frame is drawn (before it is shown), reads the framebuffer
// and writes it as an 8-bit RGB PNG (opaque, non-interlaced, top row first)
// at path; a relative path is taken in the writable folder. Then calls
// afterCaptured (may be empty) with success and the full path; on failure
// errno holds, as the callback starts, the system's cause (a full disk, a
// folder that cannot be written) or 0 when the cause was not the system's.
// Without a window the callback reports failure at once.
void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& path);

// A point of `node`'s space moved to the nearest whole framebuffer pixel on
// each axis (the node's origin taken to lie on one). A node placed every
// frame from a value that moves smoothly so changes, and asks for a frame,
// only when it moves on screen. Without a view, or with a degenerate
// scale, the point as it is.
Vec2 nearestPixel(const Node* node, const Vec2& point);

} // namespace utils
} // namespace cocos2d
