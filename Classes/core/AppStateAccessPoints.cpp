// The application state's operations on its access-point list: merging a
// freshly decoded scan and sorting by a table column. Kept apart from the
// rest of AppState because they are the access-point model's logic.
#include "AppState.h"

#include "AtomicAccess.h"
#include "WallClock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// Index into HardwareInfo's per-band arrays for a record's band.
int recordBandIndex(int32_t band)
{
    switch (band) {
    case 1:
        return HardwareInfo::Band5GHz;
    case 2:
        return HardwareInfo::Band6GHz;
    default:
        return HardwareInfo::Band2_4GHz;
    }
}

void pickColour(AccessPoint& ap)
{
    int red, green, blue;
    do {
        red = std::rand() & 0xFF;
        green = std::rand() & 0xFF;
        blue = std::rand() & 0xFF;
    } while (red + green + blue < 240);
    ap.colour[0] = uint8_t(red);
    ap.colour[1] = uint8_t(green);
    ap.colour[2] = uint8_t(blue);
    ap.colour[3] = 255;
}

// The merge reads the spectrum band and the display ranges and writes
// visibleRangeTop while the caller holds only accessPointMutex; every access
// is a single atomic word.
class MergeContext {
public:
    explicit MergeContext(AppState& state) : state_(state), shownBand_(atomicLoad(state.spectrum_settings.band)) {}

    bool onShownBand(const AccessPoint& ap) const
    {
        return (shownBand_ == 0 && ap.band == 0) || (shownBand_ == 1 && ap.band == 1)
               || (shownBand_ == 3 && ap.band == 2);
    }

    float bandBottom(const AccessPoint& ap) const
    {
        return atomicLoad(state_.hardwareInfo.displayRange[recordBandIndex(ap.band)].bottom);
    }

    // Lifts visibleRangeTop to the record's level when it is on the shown
    // band and `condition` holds, then caps it at the shown band's top.
    void raiseVisibleRange(const AccessPoint& ap, bool condition)
    {
        if (condition && onShownBand(ap))
            state_.visibleRangeTop = ap.rssi + 2.0f;
        const float top = atomicLoad(state_.hardwareInfo.displayRange[HardwareInfo::bandIndex(shownBand_)].top);
        if (state_.visibleRangeTop > top)
            state_.visibleRangeTop = top;
    }

    // First sighting: full glide from the band's bottom, fresh colour.
    void welcome(AccessPoint& ap, bool keepTimes, int64_t now) const
    {
        if (!keepTimes)
            ap.lastSeen = now;
        ap.seenCount = 1;
        ap.levelFrom = bandBottom(ap);
        ap.levelShown = ap.levelTo = ap.rssi;
        ap.fadeIn = 0;
    }

private:
    AppState& state_;
    int32_t shownBand_;
};

constexpr uint32_t kMaxSeenCount = 9999;
constexpr uint32_t kSeenCountRollover = 99;

// A BSSID as one number, the key of the merge's look-up.
uint64_t bssidKey(const uint8_t* bssid)
{
    uint64_t key = 0;
    for (int i = 0; i < AccessPoint::kBssidLength; ++i)
        key = key << 8 | bssid[i];
    return key;
}

// The first entry of the list with each BSSID, as a search from the front
// finds it; entries appended later are added as they come.
class BssidIndex {
public:
    explicit BssidIndex(const std::vector<std::unique_ptr<AccessPoint>>& list)
    {
        entries_.reserve(list.size());
        for (const auto& entry : list)
            if (entry)
                add(entry.get());
    }
    AccessPoint* find(const uint8_t* bssid) const
    {
        const auto found = entries_.find(bssidKey(bssid));
        return found == entries_.end() ? nullptr : found->second;
    }
    void add(AccessPoint* entry) { entries_.emplace(bssidKey(entry->bssid), entry); }

private:
    std::unordered_map<uint64_t, AccessPoint*> entries_;
};

// Holds each band of the list to `most` networks: the most recently seen,
// then the strongest (a level that is no number last), then the earlier in
// the list; the kept ones stay in list order.
void limitPerBand(std::vector<std::unique_ptr<AccessPoint>>& list, std::size_t most)
{
    std::unordered_map<int32_t, std::vector<std::size_t>> bands;
    for (std::size_t i = 0; i < list.size(); ++i)
        bands[list[i]->band].push_back(i);
    std::vector<bool> dropped(list.size(), false);
    bool any = false;
    for (auto& [band, members] : bands) {
        if (members.size() <= most)
            continue;
        auto before = [&list](std::size_t a, std::size_t b) {
            const AccessPoint& x = *list[a];
            const AccessPoint& y = *list[b];
            if (x.lastSeen != y.lastSeen)
                return x.lastSeen > y.lastSeen;
            if (std::isnan(x.rssi) != std::isnan(y.rssi))
                return std::isnan(y.rssi);
            if (x.rssi != y.rssi && !std::isnan(x.rssi))
                return x.rssi > y.rssi;
            return a < b;
        };
        std::nth_element(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(most), members.end(), before);
        for (auto it = members.begin() + static_cast<std::ptrdiff_t>(most); it != members.end(); ++it)
            dropped[*it] = true;
        any = true;
    }
    if (!any)
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!dropped[i])
            list[kept++] = std::move(list[i]);
    list.resize(kept);
}

// --- sort keys ---------------------------------------------------------------

enum ExtraColumns : uint8_t { UTILIZATION = 9, GRADE_PERCENT = 10, GRADE = 11 };

int foldedSigned(uint8_t byte)
{
    if (byte >= 'A' && byte <= 'Z')
        byte = uint8_t(byte - 'A' + 'a');
    return int(int8_t(byte));
}

// <0, 0, >0 as a's name sorts before, with, after b's.
int compareSsid(const AccessPoint& a, const AccessPoint& b)
{
    const int lengthA = std::min<int>(a.ssidLength, AccessPoint::kSsidCapacity);
    const int lengthB = std::min<int>(b.ssidLength, AccessPoint::kSsidCapacity);
    for (int i = 0; i < std::min(lengthA, lengthB); ++i) {
        const int difference = foldedSigned(a.ssid[i]) - foldedSigned(b.ssid[i]);
        if (difference != 0)
            return difference;
    }
    return lengthA - lengthB;
}

std::string modeText(uint8_t modes)
{
    static const struct {
        uint8_t bit;
        const char* text;
    } kModes[] = {{AccessPoint::PhyA, "a/"}, {AccessPoint::PhyB, "b/"},   {AccessPoint::PhyG, "g/"},
                  {AccessPoint::PhyN, "n/"}, {AccessPoint::PhyAC, "ac/"}, {AccessPoint::PhyAX, "ax/"}};
    std::string text;
    for (const auto& mode : kModes)
        if (modes & mode.bit)
            text += mode.text;
    return text;
}

int securityRank(int32_t security)
{
    switch (security) {
    case AccessPoint::SecurityOpen: return 0;
    case AccessPoint::SecurityWep: return 1;
    case AccessPoint::SecurityWpa: return 2;
    case AccessPoint::SecurityWpa2: return 3;
    case AccessPoint::SecurityWps: return 4;
    default: return 10;
    }
}

template <typename T>
int compareValues(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Floats: a value with no number (NaN) sorts after every number in both
// directions, so the order stays a strict weak ordering.
bool floatBefore(float a, float b, bool descending)
{
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) && std::isnan(b);
    return descending ? b < a : a < b;
}

} // namespace

void AppState::mergeAccessPoints(std::vector<std::unique_ptr<AccessPoint>> records, bool keepTimes)
{
    if (records.empty())
        return;
    MergeContext context(*this);
    const int64_t now = nowMilliseconds();
    const bool wasEmpty = accessPoints.empty();
    BssidIndex index(accessPoints);

    for (auto& record : records) {
        if (!record)
            continue;
        AccessPoint& r = *record;
        r.ssidLength = uint8_t(std::min<int>(r.ssidLength, AccessPoint::kSsidCapacity));

        if (wasEmpty) {
            // A first list is taken as it comes, duplicates included.
            context.welcome(r, keepTimes, now);
            context.raiseVisibleRange(r, r.rssi > visibleRangeTop);
            pickColour(r);
            accessPoints.push_back(std::move(record));
            continue;
        }

        AccessPoint* existing = index.find(r.bssid);
        if (!existing) {
            pickColour(r);
            context.welcome(r, keepTimes, now);
            index.add(record.get());
            accessPoints.push_back(std::move(record));
            continue;
        }
        if (!keepTimes)
            r.lastSeen = now;
        r.seenCount = existing->seenCount + 1;
        if (r.seenCount > kMaxSeenCount)
            r.seenCount = kSeenCountRollover;
        r.levelFrom = r.levelShown = existing->levelShown;
        r.levelTo = r.rssi;
        r.fadeIn = existing->fadeIn;
        context.raiseVisibleRange(r, r.rssi + 2.0f > visibleRangeTop);
        std::memcpy(r.colour, existing->colour, sizeof r.colour);
        for (uint8_t channel : existing->recommendedChannels)
            r.pushRecommendedChannel(channel);
        // The entry keeps its place in the list and takes the new values.
        *existing = std::move(r);
    }
    limitPerBand(accessPoints, kMaxNetworksPerBand);
}

void AppState::sortAccessPoints(uint8_t column, bool descending)
{
    if (column == 0 || column > GRADE || accessPoints.empty())
        return;

    auto before = [column, descending](const std::unique_ptr<AccessPoint>& left,
                                       const std::unique_ptr<AccessPoint>& right) {
        const AccessPoint& a = *left;
        const AccessPoint& b = *right;
        int order = 0;
        switch (column) {
        case SpectrumSettings::BSSID:
            order = std::memcmp(a.bssid, b.bssid, AccessPoint::kBssidLength);
            break;
        case SpectrumSettings::SSID:
            order = compareSsid(a, b);
            break;
        case SpectrumSettings::RSSI:
            return floatBefore(a.rssi, b.rssi, descending);
        case SpectrumSettings::CHANNEL:
        case SpectrumSettings::FREQUENCY:
            order = compareValues(a.primaryChannel, b.primaryChannel);
            break;
        case SpectrumSettings::MODE:
            order = modeText(a.phyModes).compare(modeText(b.phyModes));
            break;
        case SpectrumSettings::COUNT:
            order = compareValues(a.seenCount, b.seenCount);
            break;
        case SpectrumSettings::SECURITY:
            order = compareValues(securityRank(a.security), securityRank(b.security));
            break;
        case UTILIZATION:
            return floatBefore(a.utilization, b.utilization, descending);
        default: // GRADE_PERCENT, GRADE
            return floatBefore(a.grade, b.grade, descending);
        }
        return descending ? order > 0 : order < 0;
    };
    std::sort(accessPoints.begin(), accessPoints.end(), before);
}
