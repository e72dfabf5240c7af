#pragma once
// How the design resolution maps onto the window.
namespace cocos2d {

enum class ResolutionPolicy {
    // Stretch each axis to the window.
    EXACT_FIT,
    // Fill the window keeping the aspect ratio; the overflow is cropped.
    NO_BORDER,
    // Fit inside the window keeping the aspect ratio; bars fill the rest.
    SHOW_ALL,
    FIXED_HEIGHT,
    FIXED_WIDTH,
    UNKNOWN,
};

} // namespace cocos2d
