/*
 * Parses an 802.11 frame's fixed header and information elements into a new AccessPoint, and keeps
 * its channel-recommendation history. fromInformationElements checks the header, then reads
 * elements through Area, which finds them, and Body, which bounds each field read. Helpers fold
 * the rate, HT, VHT and HE elements into phyModes, the width and channel fields and maxRate in
 * kbit/s; the RSN and vendor elements set security and cipher. The span and channel queries hand
 * the record's band, width and secondary position to WifiChannels.
 */
#include "AccessPoint.h"

#include "WifiChannels.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Element ids.
constexpr uint8_t kSsidElement = 0;
constexpr uint8_t kRatesElement = 1;
constexpr uint8_t kDsElement = 3;
constexpr uint8_t kHtCapabilitiesElement = 45;
constexpr uint8_t kRsnElement = 48;
constexpr uint8_t kExtendedRatesElement = 50;
constexpr uint8_t kHtOperationElement = 61;
constexpr uint8_t kVhtCapabilitiesElement = 191;
constexpr uint8_t kVhtOperationElement = 192;
constexpr uint8_t kVendorElement = 221;
constexpr uint8_t kExtensionElement = 255;
constexpr uint8_t kHeOperationExtension = 36;

constexpr uint32_t kHeaderLength = 36; // MAC header, timestamp, interval, capability

// One element's body, bounded by its declared length. Every field read goes
// through it, so a field the body is too short to hold reads as absent.
struct Body {
    const uint8_t* data = nullptr;
    uint32_t size = 0;

    // Sums in 64 bits so that an offset near the 32-bit limit cannot wrap past the size check.
    bool has(uint32_t offset, uint32_t bytes) const { return uint64_t(offset) + bytes <= size; }
    bool u8(uint32_t offset, uint8_t& out) const
    {
        if (!has(offset, 1))
            return false;
        out = data[offset];
        return true;
    }
    bool u16(uint32_t offset, uint16_t& out) const
    {
        if (!has(offset, 2))
            return false;
        // Fields are little-endian, as 802.11 sends them: bytes 0x34 0x12 read as 0x1234.
        out = uint16_t(data[offset] | (data[offset + 1] << 8));
        return true;
    }
    bool u32(uint32_t offset, uint32_t& out) const
    {
        if (!has(offset, 4))
            return false;
        out = uint32_t(data[offset]) | (uint32_t(data[offset + 1]) << 8) | (uint32_t(data[offset + 2]) << 16)
              | (uint32_t(data[offset + 3]) << 24);
        return true;
    }
};

// The element area of one frame.
struct Area {
    const uint8_t* data;
    uint32_t size;

    // Only the first element with `id` is seen; its declared length is known to fit, since
    // findInformationElement refuses one that runs past the area.
    bool find(uint8_t id, Body& body) const
    {
        const uint8_t* element = findInformationElement(data, size, id);
        if (!element)
            return false;
        body.data = element + 2;
        body.size = element[1];
        return true;
    }

    // Calls visit(body) for every element with `id`, in order, until visit
    // returns false or the next element would run past the area.
    template <typename Visit>
    void walk(uint8_t id, Visit visit) const
    {
        uint64_t offset = 0;
        while (offset + 2 <= size) {
            const uint32_t bodySize = data[offset + 1];
            if (offset + 2 + bodySize > size)
                return;
            if (data[offset] == id && !visit(Body{data + offset + 2, bodySize}))
                return;
            offset += 2 + bodySize;
        }
    }
};

// HT rates at 20 MHz with the 800 ns guard interval, kbit/s, MCS 0 to 7 for
// one spatial stream; MCS 8k + i is stream count k + 1 times rate i.
constexpr int32_t kHtOneStreamRates[8] = {6500, 13000, 19500, 26000, 39000, 52000, 58500, 65000};

// Example: MCS 15 is two streams at rate 7, 65000 x 2 = 130000 kbit/s; MCS 32 and above read as 0.
int32_t htRate(int mcs)
{
    if (mcs < 0 || mcs >= 32)
        return 0;
    return kHtOneStreamRates[mcs % 8] * (mcs / 8 + 1);
}

// Pairwise cipher value of a suite list: -1 when any suite is unknown,
// else 2 for CCMP plus 1 for TKIP. A missing count is a count of 0.
int32_t pairwiseCipher(const Body& body, uint32_t countOffset, const uint8_t (&oui)[3])
{
    uint16_t count = 0;
    if (!body.u16(countOffset, count) || count == 0)
        return AccessPoint::CipherNone;
    bool tkip = false;
    bool ccmp = false;
    bool other = false;
    // The loop stops at the body's end even when the count announces more suites, so a short list
    // is judged on the suites it holds; CCMP and TKIP together give CipherCcmp plus CipherTkip.
    for (uint32_t i = 0, offset = countOffset + 2; i < count && body.has(offset, 4); ++i, offset += 4) {
        const uint8_t* suite = body.data + offset;
        const bool known = std::memcmp(suite, oui, 3) == 0;
        if (known && suite[3] == 2)
            tkip = true;
        else if (known && suite[3] == 4)
            ccmp = true;
        else
            other = true;
    }
    if (other)
        return AccessPoint::CipherOther;
    return (ccmp ? AccessPoint::CipherCcmp : 0) + (tkip ? AccessPoint::CipherTkip : 0);
}

constexpr uint8_t kRsnOui[3] = {0x00, 0x0F, 0xAC};
constexpr uint8_t kMicrosoftOui[3] = {0x00, 0x50, 0xF2};

// Legacy rate flags found in the supported-rates elements.
struct LegacyRates {
    bool dsss = false;
    bool ofdm = false;
};

// Each byte's low seven bits are a rate in 500 kbit/s steps, the top bit marking a basic rate:
// 0x8C masks to 12, an OFDM rate, and offers 12 x 500 = 6000 kbit/s to maxRate.
void scanRates(const Body& body, LegacyRates& flags, int32_t& maxRate)
{
    for (uint32_t i = 0; i < body.size; ++i) {
        const int halfMbit = body.data[i] & 0x7F;
        switch (halfMbit) {
        case 2: case 4: case 11: case 22:
            flags.dsss = true;
            break;
        case 12: case 18: case 24: case 36: case 48: case 72: case 96: case 108:
            flags.ofdm = true;
            break;
        default:
            break;
        }
        maxRate = std::max(maxRate, int32_t(halfMbit * 500));
    }
}

void applyHtCapabilities(const Body& body, int32_t& maxRate)
{
    // Bytes 13 and 14 hold the highest supported data rate in Mbit/s; when they are absent or 0,
    // the rate comes from the MCS bitmask instead.
    uint16_t highest = 0;
    body.u16(13, highest);
    highest &= 0x03FF; // the field is 10 bits; the 6 above it are reserved
    if (highest != 0) {
        maxRate = std::max(maxRate, int32_t(highest) * 1000);
        return;
    }
    // MCS bitmask: body bytes 3 to 12, bit i of byte k is MCS 8k + i; of the
    // last byte only the low five bits count. MCS above 32 are not rated.
    for (int k = 0; k < 10 && body.has(3 + k, 1); ++k) {
        const uint8_t bits = body.data[3 + k] & (k == 9 ? 0x1F : 0xFF);
        for (int i = 0; i < 8; ++i) {
            // Bit 32 passes this test, but htRate rates it 0, so in effect only MCS 0 to 31 raise
            // the rate.
            const int mcs = 8 * k + i;
            if ((bits >> i) & 1 && mcs <= 32)
                maxRate = std::max(maxRate, htRate(mcs));
        }
    }
}

// The defaults stand for a missing element: no short guard interval, and an MCS map with every
// stream unsupported.
struct VhtCapabilities {
    bool shortGi80 = false;
    bool shortGi160 = false;
    uint16_t mcsMap = 0xFFFF;
};

VhtCapabilities readVhtCapabilities(const Area& area, int32_t& maxRate)
{
    VhtCapabilities caps;
    Body body;
    if (!area.find(kVhtCapabilitiesElement, body))
        return caps;
    // Bits 5 and 6 of the capability word give the short guard interval at 80 and 160 MHz; bytes 4
    // and 5 are the receive MCS map, left at 0xFFFF when the body is too short.
    uint32_t info = 0;
    if (body.u32(0, info)) {
        caps.shortGi80 = (info >> 5) & 1;
        caps.shortGi160 = (info >> 6) & 1;
    }
    body.u16(4, caps.mcsMap);
    // Bytes 10 and 6 hold 13-bit highest rates in Mbit/s; either one, when nonzero, may raise
    // maxRate, e.g. 867 gives 867000 kbit/s.
    for (uint32_t offset : {10u, 6u}) {
        uint16_t highest = 0;
        if (body.u16(offset, highest) && (highest & 0x1FFF) != 0)
            maxRate = std::max(maxRate, int32_t(highest & 0x1FFF) * 1000);
    }
    return caps;
}

void applyVhtOperation(const Body& body, AccessPoint& ap)
{
    using W = WifiChannels;
    // Any VHT operation element marks AC, whatever its body holds; centre segments the body lacks
    // are stored as 0.
    ap.phyModes |= AccessPoint::PhyAC;
    uint8_t widthCode = 0;
    uint8_t segment0 = 0;
    uint8_t segment1 = 0;
    const bool hasWidth = body.u8(0, widthCode);
    const bool hasSegment0 = body.u8(1, segment0);
    body.u8(2, segment1);
    ap.centreSegment0 = segment0;
    ap.centreSegment1 = segment1;
    if (!hasWidth)
        return;
    // Code 0 takes segment 0 as the primary channel when it is a listed 5 GHz 20 MHz channel or 40
    // MHz centre. Code 1 is 80 MHz with no segment 1; otherwise it is 160 for the listed 160 MHz
    // or 5 GHz 80 MHz centres and 80 for a 6 GHz 80 MHz centre. Codes 2 and 3 set 160 and 80, and
    // any other code keeps the width HT left.
    switch (widthCode) {
    case 0:
        if (!hasSegment0)
            break;
        if (W::contains(W::Channels5GHz20, segment0)) {
            ap.primaryChannel = segment0;
            ap.width = 20;
        } else if (W::contains(W::Centres5GHz40, segment0)) {
            ap.primaryChannel = segment0;
            ap.width = 40;
        }
        break;
    case 1:
        if (segment1 == 0)
            ap.width = 80;
        else if (W::contains(W::Centres5GHz160, segment1) || W::contains(W::Centres5GHz80, segment1)
                 || W::contains(W::Centres6GHz160, segment1))
            ap.width = 160;
        else if (W::contains(W::Centres6GHz80, segment1))
            ap.width = 80;
        break;
    case 2:
        ap.width = 160;
        break;
    case 3:
        ap.width = 80;
        break;
    default:
        break;
    }
}

// VHT rate of `streams` spatial streams at `mcs` (0 to 9) and `width` MHz,
// in units of 100 kbit/s rounded to nearest, halves up; 0 for the
// combinations the standard leaves undefined. Rate = data subcarriers x
// bits per subcarrier x coding rate x streams / symbol time (4.0 us with the
// 800 ns guard interval, 3.6 us with 400 ns).
int32_t vhtRateUnits(int streams, int mcs, int width, bool shortGuard)
{
    struct Modulation {
        int bits, rateNum, rateDen;
    };
    static constexpr Modulation kMcs[10] = {{1, 1, 2}, {2, 1, 2}, {2, 3, 4}, {4, 1, 2}, {4, 3, 4},
                                            {6, 2, 3}, {6, 3, 4}, {6, 5, 6}, {8, 3, 4}, {8, 5, 6}};
    if (streams < 1 || streams > 8 || mcs < 0 || mcs > 9)
        return 0;
    // At 20 MHz, MCS 9 is rated only for 3 and 6 streams.
    if ((width == 20 && mcs == 9 && streams != 3 && streams != 6)
        || (width == 80 && mcs == 6 && (streams == 3 || streams == 7))
        || (width == 80 && mcs == 9 && streams == 6) || (width == 160 && mcs == 9 && streams == 3))
        return 0;
    int64_t subcarriers;
    switch (width) {
    case 20: subcarriers = 52; break;
    case 40: subcarriers = 108; break;
    case 80: subcarriers = 234; break;
    case 160: subcarriers = 468; break;
    default: return 0;
    }
    const Modulation& m = kMcs[mcs];
    // Example: one stream, MCS 9, 80 MHz, 800 ns guard: 234 x 8 x 5 x 1 x 100 = 936000 over 6 x 40
    // = 240, and (1872000 + 240) / 480 = 3900, i.e. 390.0 Mbit/s; with 400 ns the denominator is
    // 216 and the result 4333.
    const int64_t numerator = subcarriers * m.bits * m.rateNum * streams * 100;
    const int64_t denominator = int64_t(m.rateDen) * (shortGuard ? 36 : 40);
    // Doubling both sides and adding the denominator gives the rounding in integer arithmetic.
    return int32_t((2 * numerator + denominator) / (2 * denominator));
}

} // namespace

// Only the ssid bytes survive the reassignment; ssidLength and every other field take a default
// AccessPoint's values.
AccessPoint& AccessPoint::reset()
{
    uint8_t keptSsid[kSsidCapacity];
    std::memcpy(keptSsid, ssid, sizeof keptSsid);
    *this = AccessPoint();
    std::memcpy(ssid, keptSsid, sizeof keptSsid);
    return *this;
}

const uint8_t* findInformationElement(const uint8_t* area, uint32_t length, uint8_t id)
{
    if (!area || length < 2)
        return nullptr;
    uint64_t offset = 0;
    while (offset + 2 <= length) {
        const uint64_t end = offset + 2 + area[offset + 1];
        // The search stops at the first element with `id`: if its declared body runs past
        // `length`, the result is null even when a later element with the same id would fit.
        if (area[offset] == id)
            return end <= length ? area + offset : nullptr;
        offset = end;
    }
    return nullptr;
}

std::unique_ptr<AccessPoint> AccessPoint::fromInformationElements(const uint8_t* frame, uint32_t length,
                                                                  uint8_t channel)
{
    using W = WifiChannels;
    // The frame is refused when it is null or shorter than the fixed header, when the low two bits
    // of its first byte (the protocol version) are not 0, or when its subtype nibble is not 8.
    if (!frame || length < kHeaderLength || (frame[0] & 0x03) != 0 || (frame[0] >> 4) != 8)
        return nullptr;

    auto ap = std::make_unique<AccessPoint>();
    // Bytes 16 to 21 are the header's third address, taken as the BSSID. Bytes 34 and 35 are the
    // little-endian capability field, after the 24-byte header, the 8-byte timestamp and the
    // 2-byte interval.
    std::memcpy(ap->bssid, frame + 16, kBssidLength);
    const uint16_t capability = uint16_t(frame[34] | (frame[35] << 8));
    const bool ess = capability & 0x1;
    const bool ibss = capability & 0x2;
    // Bit 0 is ESS and bit 1 IBSS: ESS alone gives 1, IBSS alone 0, both or neither 3.
    ap->bssType = ess == ibss ? 3 : (ess ? 1 : 0);

    const Area area{frame + kHeaderLength, length - kHeaderLength};
    Body body;

    // An SSID whose first byte is 0 is stored as empty, as is a missing one; a longer one is cut
    // to kSsidCapacity bytes.
    if (area.find(kSsidElement, body) && body.size > 0 && body.data[0] != 0) {
        ap->ssidLength = uint8_t(std::min<uint32_t>(body.size, kSsidCapacity));
        std::memcpy(ap->ssid, body.data, ap->ssidLength);
    } else {
        ap->ssidLength = 0;
        std::memset(ap->ssid, 0, sizeof ap->ssid);
    }

    int32_t maxRate = 0;
    LegacyRates legacy;
    if (area.find(kRatesElement, body))
        scanRates(body, legacy, maxRate);
    if (area.find(kExtendedRatesElement, body))
        scanRates(body, legacy, maxRate);

    // The channel fields start cleared so that the element checks below only add to them.
    ap->phyModes = 0;
    ap->width = 20;
    ap->secondaryPosition = 0;
    ap->primaryChannel = 0;
    ap->band = 0;
    ap->reserved = 0;
    ap->centreSegment0 = 0;
    ap->centreSegment1 = 0;
    bool channelKnown = false;

    uint8_t value = 0;
    // The DS channel decides the band only when it is a listed 2.4 GHz or 5 GHz channel; any other
    // value leaves the channel unknown.
    if (area.find(kDsElement, body) && body.u8(0, value)) {
        if (W::contains(W::Channels2_4GHz, value)) {
            ap->band = 0;
            ap->primaryChannel = value;
            channelKnown = true;
        } else if (W::contains(W::Channels5GHz20, value)) {
            ap->band = 1;
            ap->phyModes |= PhyA;
            ap->primaryChannel = value;
            channelKnown = true;
        }
    }

    if (area.find(kHtCapabilitiesElement, body))
        applyHtCapabilities(body, maxRate);

    // HT operation overrides the DS channel: its primary channel is 2.4 GHz when listed there, any
    // other value counting as 5 GHz.
    if (area.find(kHtOperationElement, body)) {
        ap->phyModes |= PhyN;
        if (body.u8(0, value)) {
            ap->primaryChannel = value;
            ap->band = W::contains(W::Channels2_4GHz, value) ? 0 : 1;
            channelKnown = true;
        }
        uint8_t info = 0;
        body.u8(1, info);
        // Bit 2 of the second byte means a 40 MHz channel; offset 1 (secondary above) stores 1,
        // offset 3 (below) stores 2, and offset 0 or 2 stores 0.
        if (info & 0x04) {
            ap->width = 40;
            const int offset = info & 0x03;
            ap->secondaryPosition = offset == 1 ? 1 : (offset == 3 ? 2 : 0);
        } else {
            ap->width = 20;
            ap->secondaryPosition = 0;
        }
    }

    // VHT is read only on band 1, so a 2.4 GHz access point never gains AC or a VHT rate here.
    if (ap->band == 1) {
        const VhtCapabilities caps = readVhtCapabilities(area, maxRate);
        if (area.find(kVhtOperationElement, body)) {
            applyVhtOperation(body, *ap);
            channelKnown = true;
        }
        if (ap->width == 20 || ap->width == 40 || ap->width == 80 || ap->width == 160) {
            const bool shortGuard = (ap->width == 80 && caps.shortGi80) || (ap->width == 160 && caps.shortGi160);
            // Each stream's two-bit code names its highest MCS as 7 + code, 3 meaning the stream
            // is unsupported; units of 100 kbit/s are scaled by 100 to kbit/s. Example: map 0xFFFA
            // gives streams 1 and 2 code 2, so MCS 9, and two streams at 80 MHz with the long
            // guard rate 7800 units, 780000 kbit/s.
            for (int streams = 1; streams <= 8; ++streams) {
                const int code = (caps.mcsMap >> (2 * (streams - 1))) & 0x3;
                if (code != 3)
                    maxRate = std::max(maxRate, vhtRateUnits(streams, 7 + code, ap->width, shortGuard) * 100);
            }
        }
    }

    // Any extension element whose first body byte is 36 (HE operation) marks AX; the walk goes on
    // through all of them.
    area.walk(kExtensionElement, [&](const Body& extension) {
        if (extension.size > 0 && extension.data[0] == kHeOperationExtension)
            ap->phyModes |= PhyAX;
        return true;
    });

    // With no channel from the DS, HT or VHT elements, every mode flag found so far is cleared, AX
    // included, and the caller's channel is used: above 14 counts as 5 GHz.
    if (!channelKnown) {
        ap->phyModes = 0;
        ap->width = 20;
        ap->secondaryPosition = 0;
        ap->primaryChannel = channel;
        ap->centreSegment0 = 0;
        ap->centreSegment1 = 0;
        ap->reserved = 0;
        ap->band = channel > 14 ? 1 : 0;
    }

    // Legacy rates then add B for a DSSS rate and G for an OFDM rate on 2.4 GHz, or A for an OFDM
    // rate on 5 GHz.
    if (ap->band == 0)
        ap->phyModes |= (legacy.dsss ? PhyB : 0) | (legacy.ofdm ? PhyG : 0);
    else if (ap->band == 1 && legacy.ofdm)
        ap->phyModes |= PhyA;

    ap->maxRate = maxRate;
    ap->security = SecurityOpen;
    ap->cipher = CipherNone;

    // RSN's pairwise count follows its 2-byte version and 4-byte group suite, hence offset 6; in
    // the WPA vendor element it follows the OUI, type, version and group suite, hence 10.
    if (area.find(kRsnElement, body)) {
        ap->security = SecurityWpa2;
        ap->cipher = pairwiseCipher(body, 6, kRsnOui);
    }

    bool wpaFound = false;
    bool wpsFound = false;
    int32_t wpaCipher = CipherNone;
    area.walk(kVendorElement, [&](const Body& vendor) {
        if (!vendor.has(0, 3) || std::memcmp(vendor.data, kMicrosoftOui, 3) != 0)
            return false; // the first foreign vendor element ends the walk
        uint8_t type = 0;
        uint16_t version = 0;
        if (!vendor.u8(3, type))
            return true;
        if (type == 1 && vendor.u16(4, version) && version == 1) {
            wpaFound = true;
            wpaCipher = pairwiseCipher(vendor, 10, kMicrosoftOui);
        } else if (type == 4) {
            wpsFound = true;
        }
        return true;
    });
    // Precedence: RSN gives WPA2, and the WPA element counts only when no RSN was found. WPS
    // replaces either, and the privacy bit 0x10 gives WEP only to a network still open.
    if (wpaFound && ap->security == SecurityOpen) {
        ap->security = SecurityWpa;
        ap->cipher = wpaCipher;
    }
    if (wpsFound)
        ap->security = SecurityWps;
    if ((capability & 0x10) && ap->security == SecurityOpen)
        ap->security = SecurityWep;
    return ap;
}

void AccessPoint::pushRecommendedChannel(uint8_t channel)
{
    // Trims to the newest kRecommendedWindow - 1 entries before the push, so the history never
    // holds more than kRecommendedWindow; with a window of 5 and 7 held, the 3 oldest go.
    if (recommendedChannels.size() > kRecommendedWindow - 1)
        recommendedChannels.erase(recommendedChannels.begin(),
                                  recommendedChannels.end() - (kRecommendedWindow - 1));
    recommendedChannels.push_back(channel);
}

void AccessPoint::clearRecommendedChannels()
{
    recommendedChannels.clear();
}

// Clears the utilization and grading results; the recommended-channel history is kept.
void AccessPoint::resetUtilization()
{
    utilization = 0;
    coChannelCount = 0;
    overlapCount = 0;
    overlapInterference = 0;
    coChannelInterference = 0;
    grade = 0;
    bestChannelScore = 0;
    bestChannel = 0;
    graded = false;
}

uint8_t AccessPoint::mostFrequentRecommendedChannel() const
{
    struct Tally {
        uint8_t channel;
        int count;
    };
    std::vector<Tally> tallies; // in order of first appearance
    // Channels 0 and 255 are skipped; an empty or all-skipped history returns 0.
    for (uint8_t c : recommendedChannels) {
        if (c == 0 || c == 255)
            continue;
        auto it = std::find_if(tallies.begin(), tallies.end(), [c](const Tally& t) { return t.channel == c; });
        if (it == tallies.end())
            tallies.push_back({c, 1});
        else
            ++it->count;
    }
    if (tallies.empty())
        return 0;

    // Max-heap by count, built bottom-up: sift each parent's hole down to the
    // bottom along the larger child (the right one on a tie), then move the
    // parent's pair back up while its parent's count is strictly smaller.
    // Among equal counts this construction picks the winner.
    const std::size_t n = tallies.size();
    // Example: tallies 6:2, 1:3, 11:3 in that order. n is 3, so only parent 0 is sifted, and its
    // hole follows the right child on the tie. 11 moves to the front and 6:2 settles at the
    // bottom, so 11 wins over 1.
    for (std::size_t parent = n / 2; parent-- > 0;) {
        const Tally taken = tallies[parent];
        std::size_t hole = parent;
        for (;;) {
            const std::size_t right = 2 * hole + 2;
            const std::size_t left = 2 * hole + 1;
            std::size_t child;
            if (right < n)
                child = tallies[right].count < tallies[left].count ? left : right;
            else if (left < n)
                child = left;
            else
                break;
            tallies[hole] = tallies[child];
            hole = child;
        }
        while (hole > parent && tallies[(hole - 1) / 2].count < taken.count) {
            tallies[hole] = tallies[(hole - 1) / 2];
            hole = (hole - 1) / 2;
        }
        tallies[hole] = taken;
    }
    return tallies.front().channel;
}

// The For variants apply the record's band, width and secondary position to a given primary
// channel and centre segments; the plain ones pass the record's own.
std::vector<uint16_t> AccessPoint::occupiedChannels() const
{
    return occupiedChannelsFor(primaryChannel, centreSegment0, centreSegment1);
}

std::vector<uint16_t> AccessPoint::occupiedChannelsFor(uint16_t primary, int32_t segment0, int32_t segment1) const
{
    return WifiChannels::occupied(band, width, secondaryPosition, primary, segment0, segment1);
}

std::vector<uint16_t> AccessPoint::overlappingChannels() const
{
    return overlappingChannelsFor(primaryChannel, centreSegment0, centreSegment1);
}

std::vector<uint16_t> AccessPoint::overlappingChannelsFor(uint16_t primary, int32_t segment0,
                                                          int32_t segment1) const
{
    return WifiChannels::overlapping(band, width, secondaryPosition, primary, segment0, segment1);
}

bool AccessPoint::frequencySpan(float* low, float* high) const
{
    return frequencySpanFor(primaryChannel, centreSegment0, centreSegment1, low, high);
}

bool AccessPoint::frequencySpanFor(uint16_t primary, int32_t segment0, int32_t segment1, float* low,
                                   float* high) const
{
    return WifiChannels::frequencySpan(band, width, secondaryPosition, primary, segment0, segment1, low, high);
}

bool AccessPoint::channelSpan(uint16_t* low, uint16_t* high) const
{
    return channelSpanFor(primaryChannel, centreSegment0, centreSegment1, low, high);
}

bool AccessPoint::channelSpanFor(uint16_t primary, int32_t segment0, int32_t segment1, uint16_t* low,
                                 uint16_t* high) const
{
    return WifiChannels::channelSpan(band, width, secondaryPosition, primary, segment0, segment1, low, high);
}
