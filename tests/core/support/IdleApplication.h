#pragma once

#include "cocos2d.h"

// An application object that launches nothing: the instance whose language,
// locale and platform queries the core's code asks for.
class IdleApplication : public cocos2d::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};
