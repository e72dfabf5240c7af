/*
 * A render command that only calls its stored function; the renderer argument is unused.
 */
#include "cocos2d/CallbackCommand.h"

namespace cocos2d {

void CallbackCommand::execute(Renderer*)
{
    if (func)
        func();
}

} // namespace cocos2d
