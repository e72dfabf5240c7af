/*
 * Turns access-point values into display text: the BSSID in bracketed hexadecimal, a localization
 * key for the grade letter, and whether a level is shown as a number.
 */
#include "AccessPointText.h"

#include <cstdio>

std::string bssidText(const uint8_t* bssid)
{
    // The text needs 19 characters plus the terminator, and each byte is at most two hex digits,
    // so 24 always fits.
    char text[24];
    std::snprintf(text, sizeof text, "[%.2x:%.2x:%.2x:%.2x:%.2x:%.2x]", bssid[0], bssid[1], bssid[2], bssid[3],
                  bssid[4], bssid[5]);
    return text;
}

bool isZeroBssid(const uint8_t* bssid)
{
    for (int i = 0; i < 6; ++i)
        if (bssid[i] != 0)
            return false;
    return true;
}

const char* gradeLetterKey(float percent)
{
    if (percent >= 90.0f)
        return "SSID_GRADE_A";
    if (percent >= 80.0f)
        return "SSID_GRADE_B";
    if (percent >= 70.0f)
        return "SSID_GRADE_C";
    if (percent >= 60.0f)
        return "SSID_GRADE_D";
    // NaN fails every comparison above, so it also lands here.
    return "SSID_GRADE_F";
}

bool isShownLevel(float dbm)
{
    return dbm > -1000.0f && dbm < 1000.0f;
}
