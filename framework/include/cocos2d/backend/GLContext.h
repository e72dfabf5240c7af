#pragma once
// Which GL context a GL object belongs to. GL objects are created while a
// frame renders; they are deleted only while their own context is current
// (after the window is gone the context took them with it).
namespace cocos2d {
namespace backend {

class GLContext {
public:
    // The context current on this thread, or null.
    static void* current();
    // Names the current context for as long as it lives, 0 when none is
    // current. A closed window's address can come back for the next window,
    // so the pointer alone cannot tell an old context from a new one.
    static unsigned long long identity();
};

} // namespace backend
} // namespace cocos2d
