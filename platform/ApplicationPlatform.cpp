// The application object's added operations on a POSIX desktop.
#include <sys/utsname.h>

#include "PlatformQueries.h"
#include "TerminationSignals.h"
#include "cocos2d.h"

namespace cocos2d {

bool Application::composeEmail(const std::string&, const std::string&, const std::string&, const unsigned char*,
                               std::size_t, const std::string&, const std::string&)
{
    // No mail composer on the desktop: callers show their failure alert.
    return false;
}

std::string Application::getOSVersion()
{
    struct utsname name;
    if (uname(&name) != 0)
        return "--";
    return osVersionFromRelease(name.release);
}

std::string Application::getCountryCode()
{
    return countryFromLocale(userLocaleName());
}

bool Application::pollOutsideCloseRequest()
{
    return TerminationSignals::poll();
}

void Application::closingStarted()
{
    TerminationSignals::endOnNextSignal();
}

} // namespace cocos2d
