/*
 * Gathers finite-time actions into a Vector in three ways: from a nullptr-terminated variadic
 * list, as clones of another list, or as reversals in forward or backward order.
 */
#include "cocos2d/FiniteTimeAction.h"

namespace cocos2d {

Vector<FiniteTimeAction*> FiniteTimeAction::collect(FiniteTimeAction* first, va_list rest)
{
    Vector<FiniteTimeAction*> actions;
    // The loop stops at the first null pointer, so the variadic list must end with nullptr. A null
    // first gives an empty Vector.
    for (FiniteTimeAction* action = first; action; action = va_arg(rest, FiniteTimeAction*))
        actions.pushBack(action);
    return actions;
}

Vector<FiniteTimeAction*> FiniteTimeAction::cloneAll(const Vector<FiniteTimeAction*>& actions)
{
    Vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* action : actions)
        copies.pushBack(action->clone());
    return copies;
}

bool FiniteTimeAction::reverseAll(const Vector<FiniteTimeAction*>& actions, bool backwards,
                                  Vector<FiniteTimeAction*>* reversed)
{
    for (std::size_t i = 0; i < actions.size(); ++i) {
        FiniteTimeAction* action = actions.at(backwards ? actions.size() - 1 - i : i);
        // A reverse that is not a FiniteTimeAction ends the loop with false. Reversals made before
        // it stay appended to *reversed.
        auto* r = dynamic_cast<FiniteTimeAction*>(action->reverse());
        if (!r)
            return false;
        reversed->pushBack(r);
    }
    return true;
}

} // namespace cocos2d
