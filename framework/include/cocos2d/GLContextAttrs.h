#pragma once
// Bit depths of the window's framebuffer.
namespace cocos2d {

struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
    int multisamplingCount = 0;
    bool vsync = false;
};

} // namespace cocos2d
