#pragma once
// Rotates the target by an angle in degrees (clockwise) over the duration.
#include "cocos2d/ActionInterval.h"

namespace cocos2d {

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaAngle);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy() = default;

    float _deltaAngle = 0.0f;
    float _startAngle = 0.0f;
};

} // namespace cocos2d
