/*
 * Estimates screen DPI from the primary monitor's pixel width and physical width. It falls back to
 * DEFAULT_DPI before a GL-ready view exists, when the monitor reports nothing usable, or when the
 * result is outside 72..480.
 */
#include "cocos2d/Device.h"

#include "cocos2d/Director.h"
#include "cocos2d/GLView.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cmath>

namespace cocos2d {

int Device::getDPI()
{
    // GLFW is initialised once the director has a window.
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view || !view->isOpenGLReady())
        return DEFAULT_DPI;
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    int widthMM = 0;
    int heightMM = 0;
    if (monitor)
        glfwGetMonitorPhysicalSize(monitor, &widthMM, &heightMM);
    if (!mode || widthMM <= 0)
        return DEFAULT_DPI;
    // Pixels per inch: 1920 pixels over 508 mm (20 inches) gives 96.
    const double dpi = mode->width / (widthMM / 25.4);
    if (dpi < 72 || dpi > 480)
        return DEFAULT_DPI;
    return static_cast<int>(std::lround(dpi));
}

} // namespace cocos2d
