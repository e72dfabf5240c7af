#include "cocos2d/backend/GLContext.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace cocos2d {
namespace backend {

void* GLContext::current()
{
    return glfwGetCurrentContext();
}

} // namespace backend
} // namespace cocos2d
