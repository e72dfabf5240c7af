/*
 * Defines namespace shorthands, the create factory, pointer helpers that delete or adjust
 * reference counts after a null check, std::bind wrappers for member callbacks, stderr logging and
 * angle conversions. Each multi-statement macro is wrapped in do/while(0) so it acts as one
 * statement, even after an unbraced if.
 */
#pragma once
// Helper macros the scene-graph classes and their users share.
#include <cstdio>
#include <functional>
#include <new>

#define NS_CC_BEGIN namespace cocos2d {
#define NS_CC_END }
#define USING_NS_CC using namespace cocos2d

// The create pattern: allocate, construct, init; autorelease on success,
// delete and return null on failure.
#define CREATE_FUNC(__TYPE__)                                   \
    static __TYPE__* create()                                   \
    {                                                           \
        __TYPE__* pRet = new (std::nothrow) __TYPE__();         \
        if (pRet && pRet->init()) {                             \
            pRet->autorelease();                                \
            return pRet;                                        \
        }                                                       \
        delete pRet;                                            \
        return nullptr;                                         \
    }

// Clears the pointer after deleting it, so a second use deletes null, which does nothing.
#define CC_SAFE_DELETE(p) do { delete (p); (p) = nullptr; } while (0)
#define CC_SAFE_DELETE_ARRAY(p) do { delete[] (p); (p) = nullptr; } while (0)
#define CC_SAFE_RELEASE(p) do { if (p) { (p)->release(); } } while (0)
// Unlike CC_SAFE_RELEASE, this also clears the pointer, so a repeated use releases nothing.
#define CC_SAFE_RELEASE_NULL(p) do { if (p) { (p)->release(); (p) = nullptr; } } while (0)
#define CC_SAFE_RETAIN(p) do { if (p) { (p)->retain(); } } while (0)

// The digit is how many call arguments are forwarded as placeholders; any extra macro arguments
// are bound after them, and ##__VA_ARGS__ drops the trailing comma when there are none.
#define CC_CALLBACK_0(__selector__, __target__, ...) std::bind(&__selector__, __target__, ##__VA_ARGS__)
#define CC_CALLBACK_1(__selector__, __target__, ...) std::bind(&__selector__, __target__, std::placeholders::_1, ##__VA_ARGS__)
#define CC_CALLBACK_2(__selector__, __target__, ...) std::bind(&__selector__, __target__, std::placeholders::_1, std::placeholders::_2, ##__VA_ARGS__)
#define CC_CALLBACK_3(__selector__, __target__, ...) std::bind(&__selector__, __target__, std::placeholders::_1, std::placeholders::_2, std::placeholders::_3, ##__VA_ARGS__)

// Every message goes to stderr with a newline appended; CCLOGERROR adds no prefix or level of its
// own.
#define CCLOG(...) do { std::fprintf(stderr, __VA_ARGS__); std::fputc('\n', stderr); } while (0)
#define CCLOGERROR(...) CCLOG(__VA_ARGS__)

// The factor is pi/180, so 90 degrees gives about 1.5708 radians.
#define CC_DEGREES_TO_RADIANS(__ANGLE__) ((__ANGLE__) * 0.01745329252f)
#define CC_RADIANS_TO_DEGREES(__ANGLE__) ((__ANGLE__) * 57.29577951f)

#define CC_UNUSED_PARAM(unusedparam) (void)(unusedparam)
