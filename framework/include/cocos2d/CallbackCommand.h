#pragma once
// A render command that calls a function when it runs, in order with the
// other commands (scissor on/off around a node's children, for example).
#include <functional>

#include "cocos2d/RenderCommand.h"

namespace cocos2d {

class CallbackCommand : public RenderCommand {
public:
    CallbackCommand() : RenderCommand(Type::CALLBACK_COMMAND) {}

    void init(float globalZOrder) { _globalOrder = globalZOrder; }
    void execute(Renderer* renderer) override;

    std::function<void()> func;
};

} // namespace cocos2d
