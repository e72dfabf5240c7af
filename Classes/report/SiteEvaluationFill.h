#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SiteEvaluationReport.h"

struct AccessPoint;
struct AccountInfo;
struct ReportAccessPoint;

// How a report's figures come from the chosen access point and the live
// measurements. The callers hold AppState::accessPointMutex while these
// read the list.

// Whether an access point's band (0 2.4 GHz, 1 5 GHz, 2 6 GHz) is the
// displayed spectrum band (0 2.4 GHz, 1 5 GHz, 3 6 GHz). Any other code
// matches nothing.
bool accessPointInDisplayedBand(int32_t accessPointBand, int32_t displayedBand);

// The first access point whose six BSSID bytes equal `bssid`; null when
// none does.
const AccessPoint* findAccessPoint(const std::vector<std::unique_ptr<AccessPoint>>& accessPoints,
                                   const uint8_t* bssid);

// What a report is made from.
struct SiteEvaluationSources {
    const std::vector<std::unique_ptr<AccessPoint>>* accessPoints = nullptr;
    const ReportAccessPoint* choice = nullptr;
    const AccountInfo* account = nullptr;
    int32_t displayedBand = 0;
    float noiseFloor = 0.0f; // dBm, NaN when unknown
    bool demoData = false;
};

// Rewrites every field of `report` but the three file fields:
//  - the chosen network found and in the displayed band (an access-point
//    band outside 0..2 counts as in it): its SSID, levels, grade, channel,
//    band, rate, centre frequency and the co-channel and adjacent counts
//    over every other network of the list whose span is known (any band;
//    spans that only touch are apart, identical ones co-channel);
//  - found in another band: its SSID and RSSI only;
//  - not found: the SSID stored with the choice, every figure absent.
void fillSiteEvaluationReport(SiteEvaluationReport& report, const SiteEvaluationSources& sources);

// The SSID bytes the report names the network by: the list entry's when
// the chosen BSSID is listed, else the ones stored with the choice.
// `is2_4GHz` is false only for a listed network of band 1 or 2.
std::string reportSsid(const std::vector<std::unique_ptr<AccessPoint>>& accessPoints,
                       const ReportAccessPoint& choice, bool* is2_4GHz);
