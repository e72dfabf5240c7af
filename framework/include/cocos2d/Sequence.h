#pragma once
// Runs actions one after the other. Instant actions run in the frame where
// the time before them has passed.
#include <vector>

#include "cocos2d/ActionInterval.h"
#include "cocos2d/Vector.h"

namespace cocos2d {

class Sequence : public ActionInterval {
public:
    // The list ends with nullptr.
    static Sequence* create(FiniteTimeAction* action1, ...);
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Sequence() = default;
    ~Sequence() override = default;
    bool initWithActions(const Vector<FiniteTimeAction*>& actions);

    Vector<FiniteTimeAction*> _actions;
    std::vector<int> _state; // 0 not started, 1 running, 2 finished
};

} // namespace cocos2d
