#include "cocos2d/CallFunc.h"

#include <new>

namespace cocos2d {

CallFunc* CallFunc::create(const std::function<void()>& function)
{
    CallFunc* action = new (std::nothrow) CallFunc();
    if (!action)
        return nullptr;
    action->_function = function;
    action->autorelease();
    return action;
}

CallFunc* CallFunc::clone() const
{
    return create(_function);
}

CallFunc* CallFunc::reverse() const
{
    return clone();
}

void CallFunc::update(float)
{
    execute();
}

void CallFunc::execute()
{
    if (_function) {
        // The function may drop the last reference to this action (by
        // stopping its node's actions); keep it alive until it returns.
        std::function<void()> function = _function;
        function();
    }
}

} // namespace cocos2d
