/*
 * Shared helpers for the report tests. They build a fully filled sample report, save a
 * solid-colour image as a screenshot file, run a shell command and return its combined output and
 * exit code, single-quote text for the shell, list a folder's names in sorted order, and collect
 * the alert layers on a scene. No helper keeps state between calls.
 */
#include "ReportFixture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <sys/wait.h>

#include "cocos2d.h"

#include "AlertViewLayer.h"

namespace reporttest {

// Every figure is present and consistent with the others, for example channel 6 with its 2437 MHz
// centre.
SiteEvaluationReport sampleReport()
{
    SiteEvaluationReport r;
    r.createdDate = "4/3/2021 12:05:09 AM";
    r.accountName = "ACME Corp";
    r.address = "1 Main Street, Springfield";
    const uint8_t bssid[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xfe};
    std::copy(bssid, bssid + 6, r.bssid);
    r.accessPointFound = true;
    r.ssid = "Office Net";
    r.rssi = -60.0f;
    r.snr = 35.0f;
    r.sinr = 20.0f;
    r.utilizationScore = 92.0f;
    r.gradeReady = 1;
    r.channel = 6;
    r.band = SiteEvaluationReport::Band2_4GHz;
    r.centerFrequency = 2437.0f;
    r.coChannelCount = 2;
    r.adjacentChannelCount = 1;
    r.maxDataRate = 866700;
    return r;
}

// Each pixel is four RGBA bytes, all the same opaque colour, and the size is computed in size_t
// before multiplying. The result is false if the image cannot be built or saved.
bool writeScreenshot(const std::string& path, int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 20;
        pixels[i + 1] = 40;
        pixels[i + 2] = 200;
        pixels[i + 3] = 255;
    }
    cocos2d::Image image;
    return image.initWithRawData(pixels.data(), pixels.size(), width, height) && image.saveToFile(path, true);
}

// Stderr is merged into the output. A failed popen returns the default result, and a command that
// does not exit normally gets status -1.
CommandResult runCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// This wraps the text in single quotes and turns each quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The error_code form gives an empty list for a missing folder instead of throwing. Names are
// sorted so comparisons are stable.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Only direct children are searched, in child order.
std::vector<AlertViewLayer*> alertsOn(cocos2d::Node* scene)
{
    std::vector<AlertViewLayer*> found;
    for (cocos2d::Node* child : scene->getChildren())
        if (auto* alert = dynamic_cast<AlertViewLayer*>(child))
            found.push_back(alert);
    return found;
}

} // namespace reporttest
