// The program's entry: the application object runs the framework's loop.
#include "AppDelegate.h"
#include "TerminationSignals.h"
#include "cocos2d/FileUtils.h"

int main(int argc, char** argv)
{
    // First of all: every thread started from here on, the program's and its
    // libraries' alike, inherits the blocked termination signals.
    TerminationSignals::install();
    // Before anything looks for the resources: where /proc/self/exe cannot
    // be read, they are found beside the program as it was started.
    cocos2d::FileUtils::noteStart(argc > 0 ? argv[0] : nullptr);
    AppDelegate app;
    const int status = cocos2d::Application::getInstance()->run();
    return status != 0 ? status : app.exitStatus();
}
