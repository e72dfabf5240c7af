#pragma once

#include "cocos2d.h"

// What the release of a slide handle means: the menu bar's fly button and
// the replay handle both rest at a left or a right position and are
// released by a tap, a slow drag or a flick.
//
//   - A tap (shorter than kTapSeconds, ending within DPI x kTapInches of its
//     start in both coordinates) moves nothing; the caller plays a hint.
//   - A slow release (longer than kFlickSeconds) goes to the rest position
//     on the side of the middle the handle is on; the middle itself counts
//     as left.
//   - A flick goes the way the finger went: right when it ended right of
//     its start, left otherwise.
class SlideGesture {
public:
    static constexpr double kTapSeconds = 0.4;
    static constexpr double kFlickSeconds = 0.2;
    static constexpr float kTapInches = 0.02f;

    enum class Outcome { Tap, Left, Right };

    // seconds: how long the touch lasted; start, end: where it began and
    // ended; dpi: the screen's dots per inch; position, middle: where the
    // handle is and the middle of its travel.
    static Outcome classify(double seconds, const cocos2d::Vec2& start, const cocos2d::Vec2& end, float dpi,
                            float position, float middle);
};
