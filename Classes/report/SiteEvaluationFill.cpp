/*
 * Copies a site evaluation report's figures from the chosen access point in the live list.
 * fillSiteEvaluationReport looks the choice up by BSSID, resets every figure to its absent value
 * and then fills in as much as the match and the displayed band allow. countNeighbours compares
 * each other network's frequency span with the chosen one. reportSsid uses the same lookup to name
 * the network and choose the band for the file name.
 */
#include "SiteEvaluationFill.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AccessPoint.h"
#include "AccountInfo.h"
#include "ReportAccessPoint.h"

namespace {

constexpr float kAbsent = std::numeric_limits<float>::quiet_NaN();

std::string ssidOf(const AccessPoint& ap)
{
    // The length is clamped to the array's capacity, so a stored length that is too large never
    // reads past the bytes.
    return std::string(reinterpret_cast<const char*>(ap.ssid),
                       std::min<std::size_t>(ap.ssidLength, AccessPoint::kSsidCapacity));
}

std::string ssidOf(const ReportAccessPoint& choice)
{
    return std::string(reinterpret_cast<const char*>(choice.ssid),
                       std::min<std::size_t>(choice.ssidLength, sizeof choice.ssid));
}

// Co-channel and adjacent counts of `chosen` over the other networks.
void countNeighbours(SiteEvaluationReport& report, const AccessPoint& chosen, float lo, float hi,
                     const std::vector<std::unique_ptr<AccessPoint>>& accessPoints)
{
    report.coChannelCount = 0;
    report.adjacentChannelCount = 0;
    for (const auto& other : accessPoints) {
        // Null entries and the chosen network itself (same BSSID) are not counted.
        if (!other || std::equal(std::begin(other->bssid), std::end(other->bssid), std::begin(chosen.bssid)))
            continue;
        float lo2 = 0.0f, hi2 = 0.0f;
        if (!other->frequencySpan(&lo2, &hi2))
            continue;
        if (lo2 >= hi || hi2 <= lo)
            continue; // apart, or touching at one edge
        // If one span contains the other, the network counts as co-channel; any other overlap
        // counts as adjacent. For a chosen span of 2402–2422, another of 2412–2432 is adjacent,
        // and another of 2402–2422 is co-channel.
        if ((lo2 >= lo && hi2 <= hi) || (lo2 <= lo && hi2 >= hi))
            ++report.coChannelCount;
        else
            ++report.adjacentChannelCount;
    }
}

} // namespace

bool accessPointInDisplayedBand(int32_t accessPointBand, int32_t displayedBand)
{
    switch (accessPointBand) {
    case 0:
        return displayedBand == 0;
    case 1:
        return displayedBand == 1;
    case 2:
        // Access-point band 2 (6 GHz) matches displayed code 3, never 2.
        return displayedBand == 3;
    default:
        return false;
    }
}

const AccessPoint* findAccessPoint(const std::vector<std::unique_ptr<AccessPoint>>& accessPoints,
                                   const uint8_t* bssid)
{
    for (const auto& ap : accessPoints)
        if (ap && std::equal(std::begin(ap->bssid), std::end(ap->bssid), bssid))
            return ap.get();
    return nullptr;
}

void fillSiteEvaluationReport(SiteEvaluationReport& report, const SiteEvaluationSources& sources)
{
    const ReportAccessPoint& choice = *sources.choice;
    const AccessPoint* ap = findAccessPoint(*sources.accessPoints, choice.bssid);

    report.accountName = sources.account->name;
    report.address = sources.account->address;
    std::copy(std::begin(choice.bssid), std::end(choice.bssid), std::begin(report.bssid));
    report.demoData = sources.demoData;
    report.accessPointFound = ap != nullptr;
    report.ssid = ap ? ssidOf(*ap) : ssidOf(choice);
    // Defaults are set before any early return, so a reused report keeps no figures from an
    // earlier network.
    report.snr = report.sinr = report.rssi = kAbsent;
    report.utilizationScore = 0.0f;
    report.gradeReady = 0;
    report.channel = -1;
    report.centerFrequency = 0.0f;
    // -1 means the counts were not worked out (not found, or another band). 0 is used when the
    // span is unknown.
    report.coChannelCount = report.adjacentChannelCount = -1;
    report.maxDataRate = 0;
    report.band = SiteEvaluationReport::BandUnknown;
    if (!ap)
        return;

    report.rssi = ap->rssi;
    // A band code outside 0..2 skips the band check and leaves report.band as BandUnknown.
    const bool knownBand = ap->band >= 0 && ap->band <= 2;
    if (knownBand && !accessPointInDisplayedBand(ap->band, sources.displayedBand))
        return;

    if (!std::isnan(sources.noiseFloor))
        report.snr = report.rssi - sources.noiseFloor;
    if (!std::isnan(ap->channelLevel))
        report.sinr = report.rssi - ap->channelLevel;
    report.gradeReady = ap->graded ? 1 : 0;
    report.utilizationScore = ap->grade;
    report.channel = ap->primaryChannel;
    // A zero or negative rate becomes 0 instead of being cast to a huge unsigned value.
    report.maxDataRate = ap->maxRate > 0 ? static_cast<uint32_t>(ap->maxRate) : 0;
    if (knownBand)
        report.band = ap->band;
    float lo = 0.0f, hi = 0.0f;
    if (ap->frequencySpan(&lo, &hi)) {
        // The centre is the span's midpoint: 5170 and 5250 give 5210.
        report.centerFrequency = (lo + hi) * 0.5f;
        countNeighbours(report, *ap, lo, hi, *sources.accessPoints);
    } else {
        // Without a span of its own nothing can overlap it.
        report.coChannelCount = report.adjacentChannelCount = 0;
    }
}

std::string reportSsid(const std::vector<std::unique_ptr<AccessPoint>>& accessPoints,
                       const ReportAccessPoint& choice, bool* is2_4GHz)
{
    const AccessPoint* ap = findAccessPoint(accessPoints, choice.bssid);
    if (is2_4GHz)
        *is2_4GHz = !(ap && (ap->band == 1 || ap->band == 2));
    return ap ? ssidOf(*ap) : ssidOf(choice);
}
