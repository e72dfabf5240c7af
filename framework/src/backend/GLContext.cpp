#include "cocos2d/backend/GLContext.h"

#include "cocos2d/GLView.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace cocos2d {
namespace backend {

void* GLContext::current()
{
    return glfwGetCurrentContext();
}

unsigned long long GLContext::identity()
{
    if (!glfwGetCurrentContext())
        return 0;
    // Generations start at 0 for the first window; keep 0 for "none".
    return static_cast<unsigned long long>(GLView::getContextGeneration()) + 1;
}

} // namespace backend
} // namespace cocos2d
