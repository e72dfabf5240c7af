#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// One Wi-Fi network as the accessory heard it: identity, where it sits in
// the spectrum, what it offers, how strong it is, and the per-network
// results that the utilization pass, the sweep statistics and the
// access-point graph attach to it.
//
// A plain record: it can be copied as a value (recommended-channel window
// included). A default-constructed record is in the reset state, with an
// all-zero `ssid`.
struct AccessPoint {
    // Security values.
    enum Security : int32_t {
        SecurityUnknown = -1,
        SecurityOpen = 0,
        SecurityWps = 1,
        SecurityWep = 2,
        SecurityWpa = 3,
        SecurityWpa2 = 4,
    };
    // Pairwise cipher values.
    enum Cipher : int32_t {
        CipherOther = -1,
        CipherNone = 0,
        CipherTkip = 1,
        CipherCcmp = 2,
        CipherTkipCcmp = 3,
    };
    // Bits of `phyModes`.
    enum PhyMode : uint8_t {
        PhyB = 1,
        PhyG = 2,
        PhyN = 4,
        PhyA = 8,
        PhyAC = 16,
        PhyAX = 32,
    };
    static constexpr int kSsidCapacity = 32;
    static constexpr int kBssidLength = 6;
    static constexpr std::size_t kRecommendedWindow = 10;

    int64_t lastSeen = 0;          // ms since 1970 of the last report
    uint32_t seenCount = 0;        // scans that reported the network, 1..9999
    uint8_t ssidLength = 0;        // bytes of `ssid` in use, 0..32
    uint8_t ssid[kSsidCapacity] = {}; // not terminated; bytes past ssidLength mean nothing
    uint8_t bssid[kBssidLength] = {}; // transmission order
    int32_t bssType = 3;           // 0 IBSS, 1 ESS, 2 other, 3 not determined
    int32_t band = 0;              // 0 2.4 GHz, 1 5 GHz, 2 6 GHz
    uint8_t phyModes = 0;          // PhyMode bits
    uint16_t primaryChannel = 0;
    int32_t reserved = 0;
    int32_t centreSegment0 = 0;    // channel number, 0 when absent
    int32_t centreSegment1 = 0;
    int32_t maxRate = 0;           // kbit/s
    int32_t width = -1;            // MHz: 10, 20, 40, 80, 160; -1 not determined
    int32_t secondaryPosition = 0; // 0 none, 1 above, 2 below
    int32_t security = SecurityUnknown;
    int32_t cipher = CipherOther;
    float rssi = 0.0f;             // dBm
    float levelFrom = 0.0f;        // dBm, start of the curve's glide
    float levelShown = 0.0f;       // dBm, level drawn now
    float levelTo = 0.0f;          // dBm, end of the glide
    float fadeIn = 0.0f;           // 0..1
    uint8_t colour[4] = {};        // r, g, b, a of the curve
    float channelLevel = std::numeric_limits<float>::quiet_NaN(); // dBm, until the sweep statistics set it
    float utilization = 0.0f;      // percent
    int32_t coChannelCount = 0;
    int32_t overlapCount = 0;
    float overlapInterference = 0.0f;
    float coChannelInterference = 0.0f;
    float grade = 0.0f;            // 0..100
    bool graded = false;
    float bestChannelScore = 0.0f;
    uint8_t bestChannel = 0;
    std::vector<uint8_t> recommendedChannels; // at most 10, oldest first

    // Every field back to its initial value except `ssid`, which is left as
    // it is (only `ssidLength` says how much of it counts). Returns *this.
    AccessPoint& reset();

    // Builds a record from one 802.11 beacon frame (frame-control field
    // through the last element) heard on `channel`. Returns null when the
    // frame is not a beacon. Never reads outside [frame, frame + length).
    // `rssi` and the fields after it keep their initial values.
    static std::unique_ptr<AccessPoint> fromInformationElements(const uint8_t* frame, uint32_t length,
                                                                uint8_t channel);

    // Recommended-channel window (the last ten recommendations).
    void pushRecommendedChannel(uint8_t channel);
    void clearRecommendedChannels();
    void resetUtilization();
    uint8_t mostFrequentRecommendedChannel() const;

    // Channel and frequency arithmetic over the record's band, width and
    // secondary position; the *For forms take the primary channel and the
    // two centre segments as arguments in place of the record's own.
    std::vector<uint16_t> occupiedChannels() const;
    std::vector<uint16_t> occupiedChannelsFor(uint16_t primary, int32_t segment0, int32_t segment1) const;
    std::vector<uint16_t> overlappingChannels() const;
    std::vector<uint16_t> overlappingChannelsFor(uint16_t primary, int32_t segment0, int32_t segment1) const;
    // Lowest and highest frequency in MHz. False (outputs untouched) when
    // the description is not one the channel lists allow.
    bool frequencySpan(float* low, float* high) const;
    bool frequencySpanFor(uint16_t primary, int32_t segment0, int32_t segment1, float* low, float* high) const;
    // Lowest and highest channel number touched.
    bool channelSpan(uint16_t* low, uint16_t* high) const;
    bool channelSpanFor(uint16_t primary, int32_t segment0, int32_t segment1, uint16_t* low,
                        uint16_t* high) const;
};

// Finds the first 802.11 element with `id` in an area of elements (id byte,
// length byte, body). Returns a pointer to its id byte, or null when the
// first element with that id runs past the area or none precedes the end.
const uint8_t* findInformationElement(const uint8_t* area, uint32_t length, uint8_t id);
