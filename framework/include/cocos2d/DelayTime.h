#pragma once
// Does nothing for its duration (a pause inside a Sequence).
#include "cocos2d/ActionInterval.h"

namespace cocos2d {

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override;

protected:
    DelayTime() = default;
};

} // namespace cocos2d
