/*
 * Wraps one interval action, reachable through getInnerAction(), and overrides step(dt) in place
 * of update(t); since isDone() always returns false, the wrapper ends only when stop() is called.
 */
#pragma once
// Restarts its inner action whenever it ends; never done.
#include "cocos2d/ActionInterval.h"

namespace cocos2d {

class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    ActionInterval* getInnerAction() const { return _innerAction; }

protected:
    RepeatForever() = default;
    ~RepeatForever() override;

    ActionInterval* _innerAction = nullptr;
};

} // namespace cocos2d
