#pragma once
// Removes its target from its parent, by default with cleanup.
#include "cocos2d/ActionInstant.h"

namespace cocos2d {

class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool isNeedCleanUp = true);

    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override;
    void update(float t) override;

protected:
    RemoveSelf() = default;

    bool _isNeedCleanUp = true;
};

} // namespace cocos2d
