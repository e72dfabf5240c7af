/*
 * Creates an autoreleased LinearLayoutParameter, or returns null if allocation fails.
 */
#include "cocos2d/ui/LinearLayoutParameter.h"

#include <new>

namespace cocos2d {
namespace ui {

LinearLayoutParameter* LinearLayoutParameter::create()
{
    auto* parameter = new (std::nothrow) LinearLayoutParameter();
    if (parameter)
        parameter->autorelease();
    return parameter;
}

} // namespace ui
} // namespace cocos2d
