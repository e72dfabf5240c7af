#pragma once
// Changes the target's opacity to a value over the duration.
#include <cstdint>

#include "cocos2d/ActionInterval.h"

namespace cocos2d {

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo() = default;
    bool initWithDuration(float duration, uint8_t opacity);

    uint8_t _fromOpacity = 0;
    uint8_t _toOpacity = 0;
};

} // namespace cocos2d
