/*
 * Sorts the release of a slide handle into a tap, a snap to the side the handle is on, or a move
 * the way the finger went.
 */
#include "SlideGesture.h"

#include <cmath>

SlideGesture::Outcome SlideGesture::classify(double seconds, const cocos2d::Vec2& start, const cocos2d::Vec2& end,
                                             float dpi, float position, float middle)
{
    // At 160 dpi the tolerance is 160 x 0.02 = 3.2 in each coordinate.
    const float tolerance = dpi * kTapInches;
    if (seconds < kTapSeconds && std::fabs(end.x - start.x) <= tolerance && std::fabs(end.y - start.y) <= tolerance)
        return Outcome::Tap;
    if (seconds > kFlickSeconds)
        return position <= middle ? Outcome::Left : Outcome::Right;
    return end.x > start.x ? Outcome::Right : Outcome::Left;
}
