#pragma once
// What a custom command draws with: its program state (owned by the
// command's owner, not by the command) and its blending.
#include "cocos2d/backend/BlendDescriptor.h"

namespace cocos2d {

namespace backend {
class ProgramState;
}

struct PipelineDescriptor {
    backend::ProgramState* programState = nullptr;
    backend::BlendDescriptor blendDescriptor;
};

} // namespace cocos2d
