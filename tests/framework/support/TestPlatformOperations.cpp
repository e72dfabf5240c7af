// The framework declares these application operations and the program's
// platform layer defines them; framework tests do not link that layer, so
// they get fixed answers here.
#include "cocos2d/Application.h"

namespace cocos2d {

bool Application::composeEmail(const std::string&, const std::string&, const std::string&, const unsigned char*,
                               std::size_t, const std::string&, const std::string&)
{
    return false;
}

std::string Application::getOSVersion()
{
    return "test";
}

std::string Application::getCountryCode()
{
    return "US";
}

} // namespace cocos2d
