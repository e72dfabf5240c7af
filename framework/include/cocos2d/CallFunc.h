#pragma once
// Calls a function once, on the main thread during the scheduler tick.
#include <functional>

#include "cocos2d/ActionInstant.h"

namespace cocos2d {

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& function);

    CallFunc* clone() const override;
    CallFunc* reverse() const override;
    void update(float t) override;
    virtual void execute();

protected:
    CallFunc() = default;

    std::function<void()> _function;
};

} // namespace cocos2d
