// Beacon parsing: acceptance, identity, channel and width, modes, security
// and the bounds of every field read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "core/AccessPoint.h"
#include "support/BeaconBuilder.h"

namespace {

using Build = std::function<void(BeaconBuilder&)>;
using Bytes = BeaconBuilder::Bytes;

// Builds a beacon through `build` on a fresh builder and parses it as heard on `channel`; the
// default channel 1 puts every case that sets no channel on the 2.4 GHz band.
std::unique_ptr<AccessPoint> parse(const Build& build, uint8_t channel = 1)
{
    BeaconBuilder beacon;
    build(beacon);
    return beacon.parse(channel);
}

TEST(AccessPointBeacon, AcceptsOnlyVersionZeroBeaconsOfAtLeastTheFixedHeader)
{
    // Only the first byte of frame control varies. Its low two bits are the protocol version and
    // its high nibble the subtype (8 for a beacon), so 0x80 to 0x8C differ only in the type bits
    // and pass, while 0x50, 0x00 and 0x90 carry other subtypes and fail.
    const struct {
        uint8_t firstByte;
        bool accepted;
    } cases[] = {
        {0x80, true},  {0x84, true},  {0x88, true}, {0x8C, true}, // type bits are not examined
        {0x81, false}, {0x82, false}, {0x83, false},              // protocol version not 0
        {0x50, false}, {0x00, false}, {0x90, false},              // probe response, association, ATIM
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.firstByte));
        EXPECT_EQ(parse([&](BeaconBuilder& b) { b.frameControl(c.firstByte); }) != nullptr, c.accepted);
    }

    // A default builder yields at least the fixed header. 36 bytes is the 24-byte MAC header plus
    // timestamp, beacon interval and capability; one byte fewer, or a null buffer with any length,
    // is refused.
    const Bytes header = BeaconBuilder().bytes();
    EXPECT_NE(AccessPoint::fromInformationElements(header.data(), 36, 1), nullptr);
    EXPECT_EQ(AccessPoint::fromInformationElements(header.data(), 35, 1), nullptr);
    EXPECT_EQ(AccessPoint::fromInformationElements(nullptr, 100, 1), nullptr);
}

TEST(AccessPointBeacon, IdentityFromAddressThreeAndCapability)
{
    const struct {
        uint16_t capability;
        int32_t bssType;
    } cases[] = {{0x0001, 1}, {0x0002, 0}, {0x0000, 3}, {0x0003, 3}, {0x0411, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capability);
        auto ap = parse([&](BeaconBuilder& b) {
            b.bssid({0xAC, 0xDE, 0x48, 0x00, 0x11, 0x22}).capability(c.capability);
        });
        ASSERT_TRUE(ap);
        EXPECT_EQ(ap->bssType, c.bssType);
        const uint8_t expected[6] = {0xAC, 0xDE, 0x48, 0x00, 0x11, 0x22};
        EXPECT_EQ(std::memcmp(ap->bssid, expected, 6), 0);
        // Fields after rssi keep their initial values.
        EXPECT_EQ(ap->rssi, 0.0f);
        EXPECT_TRUE(std::isnan(ap->channelLevel));
        EXPECT_FALSE(ap->graded);
        EXPECT_TRUE(ap->recommendedChannels.empty());
    }
}

TEST(AccessPointBeacon, SsidIsCappedAndHiddenNamesAreZeroed)
{
    // The "40 bytes" case passes a 44-byte name, 40 'x' and then "tail"; only the first 32 bytes
    // survive, so none of the tail shows.
    const std::string forty(40, 'x');
    const struct {
        const char* label;
        Build build;
        std::string expected;
    } cases[] = {
        {"plain", [](BeaconBuilder& b) { b.ssid("Kitchen"); }, "Kitchen"},
        {"32 bytes", [](BeaconBuilder& b) { b.ssid(std::string(32, 'q')); }, std::string(32, 'q')},
        {"40 bytes", [&](BeaconBuilder& b) { b.ssid(forty + "tail"); }, std::string(32, 'x')},
        {"empty", [](BeaconBuilder& b) { b.ssid(""); }, ""},
        {"leading zero", [](BeaconBuilder& b) { b.ssid(std::string("\0abc", 4)); }, ""},
        {"missing", [](BeaconBuilder& b) { b.ds(6); }, ""},
        {"first element counts", [](BeaconBuilder& b) { b.ssid("one").ssid("two"); }, "one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto ap = parse(c.build);
        ASSERT_TRUE(ap);
        ASSERT_EQ(ap->ssidLength, c.expected.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ap->ssid), ap->ssidLength), c.expected);
        // A hidden or absent name must leave all 32 bytes zero, not just a zero length, so the
        // leading-zero case cannot leave "abc" behind.
        if (c.expected.empty()) {
            const uint8_t zeros[32] = {};
            EXPECT_EQ(std::memcmp(ap->ssid, zeros, 32), 0);
        }
    }
}

// Expected results for one beacon; the centre segments default to 0, so cases without a VHT
// element can leave them out.
struct ChannelCase {
    const char* label;
    Build build;
    uint8_t heardOn;
    int32_t band;
    uint16_t primary;
    int32_t width;
    int32_t secondary;
    uint8_t phyModes;
    int32_t segment0 = 0;
    int32_t segment1 = 0;
};

TEST(AccessPointBeacon, ChannelWidthAndModesFromTheElements)
{
    using A = AccessPoint;
    // The DS channel replaces the heard one when it is a channel of its band (37 is not, so 44
    // stays), and HT operation replaces both. In the HT second byte, 0x04 asks for 40 MHz and the
    // low two bits place the secondary: 1 is above (position 1), 3 is below (position 2), and 0 or
    // the reserved 2 give 0. Without 0x04 the offset is ignored. On 2.4 GHz, rates 1, 2, 5.5 and
    // 11 give b and OFDM rates give g.
    const ChannelCase cases[] = {
        {"2.4 GHz b/g", [](BeaconBuilder& b) { b.rates({1, 2, 5.5, 11, 6, 12, 24, 54}).ds(6); },
         1, 0, 6, 20, 0, A::PhyB | A::PhyG},
        {"DS only b rates", [](BeaconBuilder& b) { b.rates({1, 2}).ds(1); }, 9, 0, 1, 20, 0, A::PhyB},
        {"DS 5 GHz", [](BeaconBuilder& b) { b.ds(36); }, 1, 1, 36, 20, 0, A::PhyA},
        {"DS not a channel", [](BeaconBuilder& b) { b.ds(37); }, 44, 1, 44, 20, 0, 0},
        {"HT 40 below", [](BeaconBuilder& b) { b.rates({6, 54}).htOperation(36, 0x07); },
         1, 1, 36, 40, 2, A::PhyN | A::PhyA},
        {"HT 40 above", [](BeaconBuilder& b) { b.htOperation(1, 0x05); }, 1, 0, 1, 40, 1, A::PhyN},
        {"HT 40 no offset", [](BeaconBuilder& b) { b.htOperation(6, 0x04); }, 1, 0, 6, 40, 0, A::PhyN},
        {"HT 40 reserved offset", [](BeaconBuilder& b) { b.htOperation(6, 0x06); }, 1, 0, 6, 40, 0, A::PhyN},
        {"HT 20 ignores offset", [](BeaconBuilder& b) { b.htOperation(11, 0x03); }, 1, 0, 11, 20, 0, A::PhyN},
        {"HT overrides DS", [](BeaconBuilder& b) { b.ds(1).htOperation(149, 0x00); }, 1, 1, 149, 20, 0, A::PhyN},
        {"VHT 80", [](BeaconBuilder& b) { b.ds(36).vhtOperation(1, 42, 0); },
         1, 1, 36, 80, 0, A::PhyA | A::PhyAC, 42, 0},
        {"VHT 160 by segment 1", [](BeaconBuilder& b) { b.ds(36).vhtOperation(1, 42, 50); },
         1, 1, 36, 160, 0, A::PhyA | A::PhyAC, 42, 50},
        {"VHT 160 segment 1 an 80 centre", [](BeaconBuilder& b) { b.ds(36).vhtOperation(1, 42, 58); },
         1, 1, 36, 160, 0, A::PhyA | A::PhyAC, 42, 58},
        {"VHT 160 segment 1 a 6 GHz 160 centre", [](BeaconBuilder& b) { b.ds(36).vhtOperation(1, 42, 15); },
         1, 1, 36, 160, 0, A::PhyA | A::PhyAC, 42, 15},
        {"VHT 80 segment 1 a 6 GHz 80 centre", [](BeaconBuilder& b) { b.ds(36).vhtOperation(1, 42, 7); },
         1, 1, 36, 80, 0, A::PhyA | A::PhyAC, 42, 7},
        {"VHT segment 1 in no list", [](BeaconBuilder& b) { b.htOperation(36, 0x05).vhtOperation(1, 42, 200); },
         1, 1, 36, 40, 1, A::PhyN | A::PhyAC, 42, 200},
        {"VHT code 2", [](BeaconBuilder& b) { b.ds(100).vhtOperation(2, 114, 0); },
         1, 1, 100, 160, 0, A::PhyA | A::PhyAC, 114, 0},
        {"VHT code 3", [](BeaconBuilder& b) { b.ds(100).vhtOperation(3, 106, 114); },
         1, 1, 100, 80, 0, A::PhyA | A::PhyAC, 106, 114},
        {"VHT code 0 names a 20 channel", [](BeaconBuilder& b) { b.ds(36).vhtOperation(0, 44, 0); },
         1, 1, 44, 20, 0, A::PhyA | A::PhyAC, 44, 0},
        {"VHT code 0 names a 40 centre", [](BeaconBuilder& b) { b.ds(36).vhtOperation(0, 38, 0); },
         1, 1, 38, 40, 0, A::PhyA | A::PhyAC, 38, 0},
        {"VHT code 0 names neither", [](BeaconBuilder& b) { b.htOperation(36, 0x05).vhtOperation(0, 42, 0); },
         1, 1, 36, 40, 1, A::PhyN | A::PhyAC, 42, 0},
        {"VHT unknown code", [](BeaconBuilder& b) { b.ds(36).vhtOperation(7, 42, 0); },
         1, 1, 36, 20, 0, A::PhyA | A::PhyAC, 42, 0},
        {"VHT without a 5 GHz channel is skipped", [](BeaconBuilder& b) { b.vhtOperation(1, 42, 0); },
         36, 1, 36, 20, 0, 0},
        {"VHT ignored on 2.4 GHz", [](BeaconBuilder& b) { b.htOperation(6, 0).vhtOperation(1, 42, 0); },
         1, 0, 6, 20, 0, A::PhyN},
        {"HE", [](BeaconBuilder& b) { b.ds(36).vhtOperation(1, 42, 0).heOperation(); },
         1, 1, 36, 80, 0, A::PhyA | A::PhyAC | A::PhyAX, 42, 0},
        {"HE after another extension", [](BeaconBuilder& b) { b.ds(6).element(255, {35, 1, 2}).heOperation(); },
         1, 0, 6, 20, 0, A::PhyAX},
        {"HE capabilities only", [](BeaconBuilder& b) { b.ds(6).element(255, {35, 1, 2}).element(255, {}); },
         1, 0, 6, 20, 0, 0},
        {"HE without a channel is dropped", [](BeaconBuilder& b) { b.heOperation(); }, 11, 0, 11, 20, 0, 0},
        {"heard on 11", [](BeaconBuilder& b) { b.rates({1, 6}); }, 11, 0, 11, 20, 0, A::PhyB | A::PhyG},
        {"heard on 14", [](BeaconBuilder& b) { b.ssid("x"); }, 14, 0, 14, 20, 0, 0},
        {"heard on 36", [](BeaconBuilder& b) { b.rates({6, 1}); }, 36, 1, 36, 20, 0, A::PhyA},
        {"heard on 0", [](BeaconBuilder&) {}, 0, 0, 0, 20, 0, 0},
    };
    // VHT applies only when DS or HT gave a 5 GHz channel. Width code 1 is 80 MHz, raised to 160
    // when segment 1 is 50, 58 or 15 but not 7, and ignored when segment 1 is 200, leaving HT's
    // 40. Code 2 is 160 and code 3 is 80. Code 0 makes segment 0 the primary when it names a 20
    // MHz channel (44) or a 40 MHz centre (38, width 40), else keeps what HT gave. Once VHT
    // applies, its segments are stored whatever width results. HE operation adds AX only with a
    // channel from DS or HT.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto ap = parse(c.build, c.heardOn);
        ASSERT_TRUE(ap);
        EXPECT_EQ(ap->band, c.band);
        EXPECT_EQ(ap->primaryChannel, c.primary);
        EXPECT_EQ(ap->width, c.width);
        EXPECT_EQ(ap->secondaryPosition, c.secondary);
        EXPECT_EQ(ap->phyModes, c.phyModes);
        EXPECT_EQ(ap->centreSegment0, c.segment0);
        EXPECT_EQ(ap->centreSegment1, c.segment1);
        EXPECT_EQ(ap->reserved, 0);
    }
}

TEST(AccessPointBeacon, SecurityAndCipherMatrix)
{
    using A = AccessPoint;
    // Suite types 2 and 4 are TKIP and CCMP under both the RSN and the WPA OUI; a suite under the
    // other element's OUI counts as another cipher.
    const Bytes rsnTkip = BeaconBuilder::rsnSuite(2), rsnCcmp = BeaconBuilder::rsnSuite(4);
    const Bytes wpaTkip = BeaconBuilder::wpaSuite(2), wpaCcmp = BeaconBuilder::wpaSuite(4);
    // RSN outranks WPA and the privacy bit, and WPS outranks all three as the security. The cipher
    // comes from RSN when present, else from WPA; CCMP with TKIP is TkipCcmp, and any other suite
    // makes it Other. A WPA element of version 2 is dropped, leaving only the privacy bit's WEP.
    // Among vendor elements, a later WPA replaces an earlier one and another Microsoft type is
    // passed over, but a vendor element with another OUI placed before WPA leaves the beacon open.
    const struct {
        const char* label;
        Build build;
        int32_t security;
        int32_t cipher;
    } cases[] = {
        {"nothing", [](BeaconBuilder&) {}, A::SecurityOpen, A::CipherNone},
        {"privacy bit", [](BeaconBuilder& b) { b.capability(0x0011); }, A::SecurityWep, A::CipherNone},
        {"RSN CCMP", [&](BeaconBuilder& b) { b.rsn({rsnCcmp}); }, A::SecurityWpa2, A::CipherCcmp},
        {"RSN TKIP", [&](BeaconBuilder& b) { b.rsn({rsnTkip}); }, A::SecurityWpa2, A::CipherTkip},
        {"RSN both", [&](BeaconBuilder& b) { b.rsn({rsnCcmp, rsnTkip}); }, A::SecurityWpa2, A::CipherTkipCcmp},
        {"RSN other suite", [&](BeaconBuilder& b) { b.rsn({rsnCcmp, BeaconBuilder::rsnSuite(8)}); },
         A::SecurityWpa2, A::CipherOther},
        {"RSN foreign OUI", [&](BeaconBuilder& b) { b.rsn({wpaCcmp}); }, A::SecurityWpa2, A::CipherOther},
        {"RSN no suites", [](BeaconBuilder& b) { b.rsn({}); }, A::SecurityWpa2, A::CipherNone},
        {"RSN and privacy", [&](BeaconBuilder& b) { b.capability(0x0011).rsn({rsnCcmp}); },
         A::SecurityWpa2, A::CipherCcmp},
        {"WPA TKIP", [&](BeaconBuilder& b) { b.wpa({wpaTkip}); }, A::SecurityWpa, A::CipherTkip},
        {"WPA CCMP", [&](BeaconBuilder& b) { b.wpa({wpaCcmp}); }, A::SecurityWpa, A::CipherCcmp},
        {"WPA RSN OUI", [&](BeaconBuilder& b) { b.wpa({rsnTkip}); }, A::SecurityWpa, A::CipherOther},
        {"RSN CCMP and WPA TKIP", [&](BeaconBuilder& b) { b.wpa({wpaTkip}).rsn({rsnCcmp}); },
         A::SecurityWpa2, A::CipherCcmp},
        {"WPA and WPS", [&](BeaconBuilder& b) { b.wpa({wpaTkip}).wps(); }, A::SecurityWps, A::CipherTkip},
        {"RSN and WPS", [&](BeaconBuilder& b) { b.wps().rsn({rsnCcmp}); }, A::SecurityWps, A::CipherCcmp},
        {"WPS and privacy", [](BeaconBuilder& b) { b.capability(0x0011).wps(); }, A::SecurityWps, A::CipherNone},
        {"WPA version 2 ignored", [&](BeaconBuilder& b) { b.capability(0x0011).wpa({wpaTkip}, 2); },
         A::SecurityWep, A::CipherNone},
        {"last WPA counts", [&](BeaconBuilder& b) { b.wpa({wpaTkip}).wpa({wpaCcmp}); }, A::SecurityWpa, A::CipherCcmp},
        {"foreign vendor hides WPA", [&](BeaconBuilder& b) { b.vendor({0x00, 0x10, 0x18}, {2, 0}).wpa({wpaTkip}); },
         A::SecurityOpen, A::CipherNone},
        {"foreign vendor after WPA", [&](BeaconBuilder& b) { b.wpa({wpaTkip}).vendor({0x00, 0x10, 0x18}, {2}); },
         A::SecurityWpa, A::CipherTkip},
        {"other Microsoft type skipped", [&](BeaconBuilder& b) { b.vendor({0x00, 0x50, 0xF2}, {2, 1}).wpa({wpaCcmp}); },
         A::SecurityWpa, A::CipherCcmp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto ap = parse(c.build);
        ASSERT_TRUE(ap);
        EXPECT_EQ(ap->security, c.security);
        EXPECT_EQ(ap->cipher, c.cipher);
    }
}

// Every field read is bounded by its element's body and the frame: a field
// the body cannot hold is absent, while the element itself still counts.
TEST(AccessPointBeacon, ShortAndTruncatedElements)
{
    using A = AccessPoint;
    // The bytes of "RSN count 3, one suite held" read as version 1, group suite CCMP, a pairwise
    // count of 3, one whole CCMP suite and two bytes of a second: only the whole suite is read. A
    // WPA element needs its two version bytes to count but not its pairwise count; WPS needs only
    // its type byte.
    const struct {
        const char* label;
        Build build;
        int32_t security;
        int32_t cipher;
        uint16_t primary;
        int32_t width;
        int32_t maxRate;
    } cases[] = {
        {"RSN of two bytes is still WPA2", [](BeaconBuilder& b) { b.element(48, {1, 0}); },
         A::SecurityWpa2, A::CipherNone, 1, 20, 0},
        {"RSN empty", [](BeaconBuilder& b) { b.element(48, {}); }, A::SecurityWpa2, A::CipherNone, 1, 20, 0},
        {"RSN count 3, one suite held",
         [](BeaconBuilder& b) { b.element(48, {1, 0, 0, 0x0F, 0xAC, 4, 3, 0, 0, 0x0F, 0xAC, 4, 0, 0x0F}); },
         A::SecurityWpa2, A::CipherCcmp, 1, 20, 0},
        {"RSN count 1, no suite held", [](BeaconBuilder& b) { b.element(48, {1, 0, 0, 0x0F, 0xAC, 4, 1, 0}); },
         A::SecurityWpa2, A::CipherNone, 1, 20, 0},
        {"WPA without version", [](BeaconBuilder& b) { b.vendor({0x00, 0x50, 0xF2}, {1}); },
         A::SecurityOpen, A::CipherNone, 1, 20, 0},
        {"WPA without pairwise count",
         [](BeaconBuilder& b) { b.vendor({0x00, 0x50, 0xF2}, {1, 1, 0, 0x00, 0x50, 0xF2, 2}); },
         A::SecurityWpa, A::CipherNone, 1, 20, 0},
        {"WPS with only its type", [](BeaconBuilder& b) { b.vendor({0x00, 0x50, 0xF2}, {4}); },
         A::SecurityWps, A::CipherNone, 1, 20, 0},
        {"vendor without type", [](BeaconBuilder& b) { b.vendor({0x00, 0x50, 0xF2}, {}); },
         A::SecurityOpen, A::CipherNone, 1, 20, 0},
        {"vendor too short for an OUI ends the walk",
         [](BeaconBuilder& b) { b.element(221, {0x00, 0x50}).vendor({0x00, 0x50, 0xF2}, {4}); },
         A::SecurityOpen, A::CipherNone, 1, 20, 0},
        {"DS empty", [](BeaconBuilder& b) { b.element(3, {}); }, A::SecurityOpen, A::CipherNone, 1, 20, 0},
        {"HT operation with only its channel", [](BeaconBuilder& b) { b.element(61, {6}); },
         A::SecurityOpen, A::CipherNone, 6, 20, 0},
        {"HT operation empty keeps DS channel", [](BeaconBuilder& b) { b.ds(11).element(61, {}); },
         A::SecurityOpen, A::CipherNone, 11, 20, 0},
        {"HT capabilities cut inside the MCS set", [](BeaconBuilder& b) { b.element(45, {0, 0, 0, 0xFF, 0x80}); },
         A::SecurityOpen, A::CipherNone, 1, 20, 130000},
        {"VHT operation with only its width", [](BeaconBuilder& b) { b.ds(36).element(192, {1}); },
         A::SecurityOpen, A::CipherNone, 36, 80, 0},
        {"VHT capabilities with only the info", [](BeaconBuilder& b) { b.ds(36).element(191, {0x60, 0, 0, 0}); },
         A::SecurityOpen, A::CipherNone, 36, 20, 0},
        {"last element runs past the frame", [](BeaconBuilder& b) { b.ds(6).raw({48, 20, 1, 0, 0, 0x0F}); },
         A::SecurityOpen, A::CipherNone, 6, 20, 0},
        {"header cut after the id", [](BeaconBuilder& b) { b.ds(6).raw({48}); },
         A::SecurityOpen, A::CipherNone, 6, 20, 0},
        {"a truncated last element leaves the earlier ones",
         [](BeaconBuilder& b) { b.vendor({0x00, 0x50, 0xF2}, {4}).raw({0, 33, 'a'}); },
         A::SecurityWps, A::CipherNone, 1, 20, 0},
    };
    // A vendor element shorter than its three-byte OUI stops the walk, so the WPS element after it
    // is not seen. An element whose length runs past the frame, or a lone id byte, is skipped, and
    // the elements before it stand. HT operation with just its channel byte sets the primary at 20
    // MHz, and VHT operation with just its width byte still gives 80 MHz. An HT capabilities
    // element cut two bytes into its MCS set still yields a rate from those bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto ap = parse(c.build);
        ASSERT_TRUE(ap);
        EXPECT_EQ(ap->security, c.security);
        EXPECT_EQ(ap->cipher, c.cipher);
        EXPECT_EQ(ap->primaryChannel, c.primary);
        EXPECT_EQ(ap->width, c.width);
        EXPECT_EQ(ap->maxRate, c.maxRate);
    }
}

TEST(AccessPointBeacon, FindInformationElementStopsAtTheAreaEnd)
{
    // Element 0 spans bytes 0 to 4 and element 3 bytes 5 to 7; element 48 claims 9 body bytes
    // where only 1 remains, so it is not returned.
    const uint8_t area[] = {0, 3, 'a', 'b', 'c', 3, 1, 6, 48, 9, 1};
    EXPECT_EQ(findInformationElement(area, sizeof area, 0), area);
    EXPECT_EQ(findInformationElement(area, sizeof area, 3), area + 5);
    EXPECT_EQ(findInformationElement(area, sizeof area, 48), nullptr); // runs past the end
    EXPECT_EQ(findInformationElement(area, sizeof area, 50), nullptr);
    // With 8 bytes, element 3 ends exactly at the limit (5 + 2 + 1); with 7 its body byte lies
    // outside, and with 1 not even a header fits.
    EXPECT_EQ(findInformationElement(area, 8, 3), area + 5);
    EXPECT_EQ(findInformationElement(area, 7, 3), nullptr);  // body cut by the length
    EXPECT_EQ(findInformationElement(area, 1, 0), nullptr);
    EXPECT_EQ(findInformationElement(nullptr, 10, 0), nullptr);
    // Only the first element of an id is considered.
    const uint8_t twice[] = {7, 9, 0, 0, 7, 1, 0};
    EXPECT_EQ(findInformationElement(twice, sizeof twice, 7), nullptr);
}

} // namespace
