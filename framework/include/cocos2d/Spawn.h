#pragma once
// Runs actions together; it lasts as long as the longest.
#include <vector>

#include "cocos2d/ActionInterval.h"
#include "cocos2d/Vector.h"

namespace cocos2d {

class Spawn : public ActionInterval {
public:
    // The list ends with nullptr.
    static Spawn* create(FiniteTimeAction* action1, ...);
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);
    static Spawn* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Spawn() = default;
    ~Spawn() override = default;
    bool initWithActions(const Vector<FiniteTimeAction*>& actions);

    Vector<FiniteTimeAction*> _actions;
    std::vector<bool> _finished;
};

} // namespace cocos2d
