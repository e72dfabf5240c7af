#pragma once
// One touch (or mouse drag): locations in design coordinates, y up.
#include "cocos2d/Ref.h"
#include "cocos2d/Vec2.h"

namespace cocos2d {

class Touch : public Ref {
public:
    Touch() = default;

    // Location, previous location and start location in design space.
    Vec2 getLocation() const { return _point; }
    Vec2 getPreviousLocation() const { return _prevPoint; }
    Vec2 getStartLocation() const { return _startPoint; }
    Vec2 getDelta() const { return _point - _prevPoint; }
    int getID() const { return _id; }

    // Starts a touch at a point: location, previous and start are all set.
    void setTouchInfo(int id, float x, float y);
    // Moves it: the old location becomes the previous one.
    void moveTo(float x, float y);

private:
    int _id = 0;
    Vec2 _point;
    Vec2 _prevPoint;
    Vec2 _startPoint;
};

} // namespace cocos2d
