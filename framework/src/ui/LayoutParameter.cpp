/*
 * Creates an autoreleased LayoutParameter, or returns null if allocation fails.
 */
#include "cocos2d/ui/LayoutParameter.h"

#include <new>

namespace cocos2d {
namespace ui {

LayoutParameter* LayoutParameter::create()
{
    auto* parameter = new (std::nothrow) LayoutParameter();
    if (parameter)
        parameter->autorelease();
    return parameter;
}

} // namespace ui
} // namespace cocos2d
