// The program's entry: the application object runs the framework's loop.
#include "AppDelegate.h"

int main(int, char**)
{
    AppDelegate app;
    return cocos2d::Application::getInstance()->run();
}
