// Operating-system queries and the data folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "DataFolders.h"
#include "PlatformQueries.h"
#include "cocos2d.h"
#include "support/IdleApplication.h"

namespace {

TEST(PlatformQueries, ArchitectureNames)
{
    // The machine names not in the table, and the empty name, map to "Unknown", while both i686
    // and i386 give "x86".
    const struct {
        const char* machine;
        const char* name;
    } cases[] = {{"x86_64", "x64"}, {"i686", "x86"},  {"i386", "x86"},   {"aarch64", "ARM64"},
                 {"armv7l", "ARM"}, {"ia64", "IA64"}, {"riscv64", "Unknown"}, {"", "Unknown"}};
    for (const auto& c : cases)
        EXPECT_EQ(architectureFromMachine(c.machine), c.name) << c.machine;
    // The live value depends on the host, so it is checked only for being non-empty.
    EXPECT_NE(getProcessorArchitecture(), "");
}

TEST(PlatformQueries, OsVersionIsFourNumbersOrDashes)
{
    // The first four runs of digits become the version, whatever separates them. "5.15.0" is
    // padded with a zero, "6.8.12-1-pve.9.4" drops 9 and 4, and a string with no digits gives
    // "--".
    EXPECT_EQ(osVersionFromRelease("6.1.0-18-amd64"), "6.1.0.18");
    EXPECT_EQ(osVersionFromRelease("5.15.0"), "5.15.0.0");
    EXPECT_EQ(osVersionFromRelease("6.8.12-1-pve.9.4"), "6.8.12.1");
    EXPECT_EQ(osVersionFromRelease("unknown"), "--");
    EXPECT_EQ(osVersionFromRelease(""), "--");

    IdleApplication app;
    const std::string version = app.getOSVersion();
    // The real release is unknown here, so only the shape of the result is checked.
    EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+\.\d+|--)"))) << version;
}

TEST(PlatformQueries, CountryFromTheUserLocale)
{
    // The country is the text after the underscore, up to a dot or "@". "C" has no underscore, so
    // it gives an empty code, and "xx_ABCDE" shows that at most three characters are kept.
    EXPECT_EQ(countryFromLocale("de_CH.UTF-8"), "CH");
    EXPECT_EQ(countryFromLocale("en_US"), "US");
    EXPECT_EQ(countryFromLocale("sr_RS@latin"), "RS");
    EXPECT_EQ(countryFromLocale("C"), "");
    EXPECT_EQ(countryFromLocale("xx_ABCDE"), "ABC");

    IdleApplication app;
    // The variables are set after the application is made, so each call reads them again. LC_ALL
    // wins, then a non-empty LC_MESSAGES, then LANG.
    setenv("LANG", "fr_FR.UTF-8", 1);
    setenv("LC_MESSAGES", "", 1);
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(app.getCountryCode(), "JP");
    unsetenv("LC_ALL");
    EXPECT_EQ(app.getCountryCode(), "FR"); // an empty LC_MESSAGES does not count
    setenv("LC_MESSAGES", "pt_BR", 1);
    EXPECT_EQ(app.getCountryCode(), "BR");
}

TEST(PlatformQueries, NoMailComposerOnTheDesktop)
{
    IdleApplication app;
    const unsigned char attachment[3] = {1, 2, 3};
    // The call fails for any arguments, full or empty.
    EXPECT_FALSE(app.composeEmail("support@example.com", "subject", "body", attachment, 3, "log.csv", "text/csv"));
    EXPECT_FALSE(app.composeEmail("", "", "", nullptr, 0, "", ""));
}

TEST(DataFolders, CreatedOnFirstUseUnderTheWritablePath)
{
    const std::string writable = cocos2d::FileUtils::getInstance()->getWritablePath();
    // Removing the folder first lets the test see it made by the first call.
    std::filesystem::remove_all(writable + "Trevalo");
    EXPECT_FALSE(std::filesystem::exists(writable + "Trevalo"));
    const std::string temp = tempFolderPath();
    EXPECT_EQ(temp, writable + "Trevalo/TEMP/");
    EXPECT_TRUE(std::filesystem::is_directory(temp));
    const std::string data = dataFolderPath();
    EXPECT_EQ(data, writable + "Trevalo/");
    // A second call, with the folder already there, gives the same path.
    EXPECT_EQ(dataFolderPath(), data);
    EXPECT_TRUE(std::filesystem::is_directory(data));
}

} // namespace
