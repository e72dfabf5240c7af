#pragma once

// The gesture the power view's touch layer is running.
enum class PowerGesture {
    None = 0,
    Pinch = 1,        // two fingers step the time and amplitude scales
    GroundDrag = 2,   // a channel's ground marker moves its trace up or down
    LevelDrag = 3,    // the trigger level bubble
    PositionDrag = 4, // the trigger position (delay) marker
};
