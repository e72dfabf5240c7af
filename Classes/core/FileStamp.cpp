/*
 * Formats local times as file-name stamps and turns millisecond stamps since the epoch into local
 * calendar parts.
 */
#include "FileStamp.h"

#include <cstdio>

std::string fileStamp(const std::tm& local)
{
    char text[31]; // 30 characters and the terminator
    const int n = std::snprintf(text, sizeof text, "%d%.2d%.2d_%.2d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1,
                                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // A failed or truncated format gives an empty stamp, never a cut one.
    return n < 0 || static_cast<std::size_t>(n) >= sizeof text ? std::string() : std::string(text, n);
}

std::tm localTimeOf(int64_t milliseconds)
{
    // The division drops the milliseconds: 1999 gives second 1.
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm parts{};
    if (!localtime_r(&seconds, &parts))
        parts = std::tm{};
    return parts;
}
