/*
 * Answers operating-system questions: the system name fixed at build time, and the architecture
 * and version taken from uname. They map the machine and release strings to fixed forms and take
 * the country from the locale environment variables.
 */
#include "PlatformQueries.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include <sys/utsname.h>

const char* operatingSystemName()
{
#if defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "macOS";
#else
    return "Linux";
#endif
}

std::string getProcessorArchitecture()
{
    struct utsname name;
    if (uname(&name) != 0)
        return "Unknown";
    return architectureFromMachine(name.machine);
}

std::string architectureFromMachine(const std::string& machine)
{
    if (machine == "x86_64" || machine == "amd64")
        return "x64";
    // Accepts "i386" to "i686": four characters, 'i', a digit 3 to 6, then "86". "i686" gives x86,
    // "i786" gives Unknown.
    if (machine == "x86" || (machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0 &&
                             machine[1] >= '3' && machine[1] <= '6'))
        return "x86";
    if (machine == "aarch64" || machine == "arm64")
        return "ARM64";
    // Checked after the 64-bit names, so "arm64" stays ARM64 while "armv7l" gives ARM.
    if (machine.compare(0, 3, "arm") == 0)
        return "ARM";
    if (machine == "ia64")
        return "IA64";
    return "Unknown";
}

std::string osVersionFromRelease(const std::string& release)
{
    std::vector<unsigned long> parts;
    // Runs of digits are the numbers and anything else separates them: "5.15.0-91-generic" gives
    // 5.15.0.91.
    for (std::size_t i = 0; i < release.size() && parts.size() < 4;) {
        if (!std::isdigit(static_cast<unsigned char>(release[i]))) {
            ++i;
            continue;
        }
        unsigned long value = 0;
        for (; i < release.size() && std::isdigit(static_cast<unsigned char>(release[i])); ++i)
            value = value < 100000000UL ? value * 10 + static_cast<unsigned long>(release[i] - '0') : value;
        parts.push_back(value);
    }
    if (parts.empty())
        return "--";
    parts.resize(4, 0);
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
           std::to_string(parts[3]);
}

std::string countryFromLocale(const std::string& locale)
{
    const std::size_t underscore = locale.find('_');
    if (underscore == std::string::npos)
        return {};
    // The country ends at a codeset '.' or a modifier '@': "sr_RS@latin" gives "RS".
    const std::size_t end = locale.find_first_of(".@", underscore + 1);
    std::string country = locale.substr(underscore + 1, end == std::string::npos ? std::string::npos
                                                                                 : end - underscore - 1);
    if (country.size() > 3)
        country.resize(3);
    return country;
}

std::string userLocaleName()
{
    // Order gives precedence, LC_ALL first.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}
