#pragma once
// An action with a known duration.
#include <cstdarg>

#include "cocos2d/Action.h"
#include "cocos2d/Vector.h"

namespace cocos2d {

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override = 0;

protected:
    FiniteTimeAction() = default;

    // Helpers of the actions that group others (Sequence, Spawn).
    // The actions of a nullptr-terminated argument list.
    static Vector<FiniteTimeAction*> collect(FiniteTimeAction* first, va_list rest);
    static Vector<FiniteTimeAction*> cloneAll(const Vector<FiniteTimeAction*>& actions);
    // Each action's reverse, optionally in reverse order; false when one
    // of them has no reverse.
    static bool reverseAll(const Vector<FiniteTimeAction*>& actions, bool backwards,
                           Vector<FiniteTimeAction*>* reversed);

    float _duration = 0.0f;
};

} // namespace cocos2d
