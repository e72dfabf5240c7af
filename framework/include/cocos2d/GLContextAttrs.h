#pragma once
// Bit depths of the window's framebuffer. No depth or stencil buffer by
// default: the framework draws in painter's order and clips with the
// scissor, and on a software renderer a depth-stencil buffer makes every
// primitive dearer even with its tests off.
namespace cocos2d {

struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 0;
    int stencilBits = 0;
    int multisamplingCount = 0;
    bool vsync = false;
};

} // namespace cocos2d
