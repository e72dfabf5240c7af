/*
 * Keeps one touch's id with its current, previous and first point; moveTo never changes the first.
 */
#include "cocos2d/Touch.h"

namespace cocos2d {

void Touch::setTouchInfo(int id, float x, float y)
{
    _id = id;
    _point.set(x, y);
    _prevPoint = _point;
    _startPoint = _point;
}

void Touch::moveTo(float x, float y)
{
    _prevPoint = _point;
    _point.set(x, y);
}

} // namespace cocos2d
