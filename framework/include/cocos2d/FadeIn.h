#pragma once
// Fades the target to full opacity.
#include "cocos2d/FadeTo.h"

namespace cocos2d {

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    FadeIn* clone() const override;
    FadeTo* reverse() const override;

protected:
    FadeIn() = default;
};

} // namespace cocos2d
