#pragma once

#include <cstdint>
#include <string>

// Texts shown for access points wherever they appear (curves, panel,
// tables, report): the BSSID and the grade letter. The SSID's display
// text is ssidDisplayText (Utf8Text.h).

// "[xx:xx:xx:xx:xx:xx]": the six bytes in two-digit lower-case hexadecimal.
std::string bssidText(const uint8_t* bssid);

// True when all six bytes are zero (no network chosen, a free slot).
bool isZeroBssid(const uint8_t* bssid);

// The localization key of the grade letter for a grade in percent:
// SSID_GRADE_A from 90, B from 80, C from 70, D from 60, F below (and for
// NaN).
const char* gradeLetterKey(float percent);

// Whether a level in dBm is shown as a number: one that is a number and
// has at most three digits before the point. Any other (NaN, or the
// ±3.4e38 a damaged capture may hold) shows as the tables' "--".
bool isShownLevel(float dbm);
