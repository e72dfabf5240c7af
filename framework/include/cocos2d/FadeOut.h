#pragma once
// Fades the target to zero opacity.
#include "cocos2d/FadeTo.h"

namespace cocos2d {

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    FadeOut* clone() const override;
    FadeTo* reverse() const override;

protected:
    FadeOut() = default;
};

} // namespace cocos2d
