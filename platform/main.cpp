// The program's entry: the application object runs the framework's loop.
#include "AppDelegate.h"
#include "TerminationSignals.h"

int main(int, char**)
{
    // First of all: every thread started from here on, the program's and its
    // libraries' alike, inherits the blocked termination signals.
    TerminationSignals::install();
    AppDelegate app;
    const int status = cocos2d::Application::getInstance()->run();
    return status != 0 ? status : app.exitStatus();
}
