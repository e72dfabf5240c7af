#pragma once

#include <string>

#include "core/AccessPoint.h"

// What every record built from a beacon must satisfy, whatever the bytes:
// returns a description of the first broken rule, or an empty string.
inline std::string beaconRecordFault(const AccessPoint& ap)
{
    if (ap.ssidLength > AccessPoint::kSsidCapacity)
        return "ssidLength above 32";
    if (ap.band != 0 && ap.band != 1)
        return "band outside 0..1";
    if (ap.width != 20 && ap.width != 40 && ap.width != 80 && ap.width != 160)
        return "width not 20, 40, 80 or 160";
    if (ap.secondaryPosition < 0 || ap.secondaryPosition > 2)
        return "secondaryPosition outside 0..2";
    if (ap.bssType != 0 && ap.bssType != 1 && ap.bssType != 3)
        return "bssType not 0, 1 or 3";
    if (ap.security < AccessPoint::SecurityOpen || ap.security > AccessPoint::SecurityWpa2)
        return "security outside 0..4";
    if (ap.cipher < AccessPoint::CipherOther || ap.cipher > AccessPoint::CipherTkipCcmp)
        return "cipher outside -1..3";
    if (ap.maxRate < 0)
        return "negative maxRate";
    if ((ap.phyModes & ~0x3F) != 0)
        return "unknown mode bits";
    if (ap.centreSegment0 < 0 || ap.centreSegment0 > 255 || ap.centreSegment1 < 0 || ap.centreSegment1 > 255)
        return "centre segment outside a byte";
    return {};
}
