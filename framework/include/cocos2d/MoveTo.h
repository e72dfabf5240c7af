#pragma once
// Moves the target in a straight line to a position.
#include "cocos2d/ActionInterval.h"
#include "cocos2d/Vec2.h"

namespace cocos2d {

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);

    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveTo() = default;

    Vec2 _startPosition;
    Vec2 _endPosition;
};

} // namespace cocos2d
