/*
 * Builds the plain display values of one table row: factories for title and empty rows, and
 * setSignal for a network's SSID, signal bar and level text. channelSuffix and signalBar are pure
 * helpers the tables call while formatting.
 */
#include "SSIDTableRow.h"

#include <algorithm>
#include <cmath>

#include "AccessPoint.h"
#include "AccessPointText.h"
#include "Localization.h"
#include "Utf8Text.h"
#include "ValueFormat.h"

SSIDTableRow SSIDTableRow::titleRow(const std::string& text)
{
    SSIDTableRow row;
    row.kind = Kind::Title;
    row.title = text;
    return row;
}

SSIDTableRow SSIDTableRow::emptyRow(const std::string& text)
{
    SSIDTableRow row;
    row.kind = Kind::Empty;
    row.title = text;
    return row;
}

// Example: -75 dBm falls in the middle branch with d = 15, so the bar is (15/75 + 0.1) * 100 = 30
// % and the colour is (255, 127, 0).
void SSIDTableRow::signalBar(float level, float* percent, cocos2d::Color3B* colour)
{
    if (level <= -90.0f) {
        *percent = 10.0f;
        *colour = cocos2d::Color3B(255, 0, 0);
    } else if (level <= -60.0f) {
        const float d = level + 90.0f;
        *percent = (d / 75.0f + 0.1f) * 100.0f;
        *colour = cocos2d::Color3B(255, static_cast<uint8_t>(d / 30.0f * 255.0f), 0);
    } else if (level < -30.0f) {
        const float d = level + 60.0f;
        *percent = (d / 60.0f + 0.5f) * 100.0f;
        *colour = cocos2d::Color3B(static_cast<uint8_t>((1.0f - d / 30.0f) * 255.0f), 255, 0);
    } else {
        // From -30 dBm, and for a level that is not a number.
        *percent = 100.0f;
        *colour = cocos2d::Color3B(0, 255, 0);
    }
}

std::string SSIDTableRow::channelSuffix(const AccessPoint& ap)
{
    // Only bands 0 and 1 at width 40 can get a suffix; any other secondaryPosition also yields an
    // empty string.
    if ((ap.band != 0 && ap.band != 1) || ap.width != 40)
        return {};
    if (ap.secondaryPosition == 1)
        return localizedString("SSID_BAND_LOWER");
    if (ap.secondaryPosition == 2)
        return localizedString("SSID_BAND_UPPER");
    return {};
}

void SSIDTableRow::setSignal(const AccessPoint& ap)
{
    kind = Kind::Network;
    std::copy(std::begin(ap.bssid), std::end(ap.bssid), bssid);
    ssid = ssidDisplayText(ap.ssid, ap.ssidLength);
    signalBar(ap.rssi, &barPercent, &barColour);
    // A level that isShownLevel accepts prints without decimals, so -67.4 gives "-67 dBm".
    level = isShownLevel(ap.rssi) ? formatString("%.0f dBm", ap.rssi) : std::string("--");
}
