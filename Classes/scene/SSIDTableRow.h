#pragma once

#include <cstdint>
#include <string>

#include "cocos2d/Color3B.h"

struct AccessPoint;

// What one row of the access-point or channel-utilization table shows. A
// table copies its rows out of the access-point list under the
// access-point mutex when it reloads; cells that scroll into view, and
// touches, read only the copy.
struct SSIDTableRow {
    enum class Kind { Title, Empty, Network };

    Kind kind = Kind::Empty;
    std::string title; // the text of a title or empty row
    uint8_t bssid[6] = {};
    bool selected = false; // in the utilization table's graded section
    std::string security;
    bool lockShown = false;
    std::string modes;
    std::string ssid; // display text
    float barPercent = 100.0f;
    cocos2d::Color3B barColour;
    std::string level;
    std::string bssidText;
    std::string channel;
    std::string frequency; // the utilization table: the grade in percent
    std::string count;     // the utilization table: the grade letter

    static SSIDTableRow titleRow(const std::string& text);
    static SSIDTableRow emptyRow(const std::string& text);

    // The signal bar for a level in dBm: 10 % red at -90 dBm and below,
    // through 50 % yellow at -60 dBm, to 100 % green from -30 dBm (and for
    // NaN).
    static void signalBar(float level, float* percent, cocos2d::Color3B* colour);
    // The suffix of a 40 MHz 2.4 or 5 GHz channel: the localized
    // SSID_BAND_LOWER (secondary above) or SSID_BAND_UPPER (below); else empty.
    static std::string channelSuffix(const AccessPoint& ap);
    // The SSID, signal bar and level of a network row.
    void setSignal(const AccessPoint& ap);
};
