/*
 * Implements product 7, plus pieces shared with later products. A spectrum packet's length and
 * bins are chosen by its band selector byte through kSelectors, and the caller says how many
 * selectors are allowed. parseDualBandInfo keeps the discovery capabilities and per-band
 * calibrations in _state, which parseSpectrum, supportsSsidList and describeDualBand read later.
 * SSID pages decode through AccessPointRecordFormat with a hook that drops empty slots, keeps the
 * mode bits, widens some 40-wide channels by their centre segments, renames demo networks and logs
 * band-1 records.
 */
#include "AccessoryProtocolZentrix25.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

#include "AccessPoint.h"
#include "AccessPointRecordFormat.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "BigEndian.h"
#include "DescriptionText.h"
#include "HardwareInfo.h"

namespace {

// One row per band selector: the band code to report and the bin count. A packet of that selector
// is 4 bytes plus this count.
struct SpectrumSelector {
    uint8_t band;
    uint32_t bins;
};
// Indexed directly by byte 2 of a spectrum packet. Callers pass 2 as selectors to allow only the
// first two rows, or 3 to allow all three.
const SpectrumSelector kSelectors[3] = {
    { AccessoryProtocol::Band2_4GHz, 256 },
    { AccessoryProtocol::Band5GHz, 512 },
    { AccessoryProtocol::Band6GHz, 768 },
};

// A centre segment of 0 or 255 counts as absent.
bool validSegment(int segment)
{
    return segment != 0 && segment != 255;
}

bool oneOf(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// What the log adds to a 5 GHz record's line: the 802.11 modes ("a/b/g/n/ac/"
// in that order) and the HT information word.
std::string logSuffix(uint8_t modes, uint16_t ht)
{
    // Appends the text of each set bit in table order, then the HT word as at least four hex
    // digits. Modes PhyA|PhyN with ht 0x1A give " a/n/  001a". The 8-byte buffer fits any 16-bit
    // value.
    static const struct {
        uint8_t bit;
        const char* text;
    } kModes[] = { { AccessPoint::PhyA, "a/" }, { AccessPoint::PhyB, "b/" }, { AccessPoint::PhyG, "g/" },
                   { AccessPoint::PhyN, "n/" }, { AccessPoint::PhyAC, "ac/" } };
    std::string text;
    for (const auto& mode : kModes)
        if (modes & mode.bit)
            text += mode.text;
    char word[8];
    std::snprintf(word, sizeof word, "%.4x", static_cast<unsigned>(ht));
    return " " + text + "  " + word;
}

// Networks of the demo recordings shown under a friendlier name.
bool isDemoBssid(const uint8_t* bssid)
{
    // Exactly two addresses match: this 5-byte prefix followed by either of the two last bytes
    // tested.
    static const uint8_t prefix[5] = { 0xE0, 0x91, 0xF5, 0x76, 0x83 };
    return std::memcmp(bssid, prefix, 5) == 0 && (bssid[5] == 0x22 || bssid[5] == 0x23);
}

} // namespace

// The notice test comes first, so a 4-byte notice is sized before any selector check. Otherwise
// selector 1 gives 4 + 512 = 516, so 300 bytes held give kNeedMore. A selector not below selectors
// gives kBadLength.
int AccessoryProtocolZentrix25::bandSpectrumLength(const uint8_t* bytes, uint32_t count, int selectors)
{
    if ((bytes[1] & 0x07) != 0 && count == 4)
        return 4;
    if (count < 3)
        return kNeedMore;
    if (bytes[2] >= selectors)
        return kBadLength;
    const uint32_t length = 4 + kSelectors[bytes[2]].bins;
    return count < length ? kNeedMore : static_cast<int>(length);
}

int AccessoryProtocolZentrix25::parseBandSpectrum(const uint8_t* packet, uint32_t length, float* bins, uint32_t size,
                                                  uint32_t* count, uint8_t* bandCode, uint8_t* segment,
                                                  const BandCalibration* calibration, int selectors)
{
    const int check = beginDataPacket(packet, length, TypeSpectrum, count, segment);
    if (check != kParsed)
        return check;
    if (length == 4 && (packet[1] & 0x07) == 1)
        return kParsed; // a notice: no bins
    // The selector is checked again because this can run on a packet that was never sized. The
    // calibration is indexed by the selector, so that array must hold selectors entries.
    if (packet[2] >= selectors)
        return kParseNotDecoded;
    const SpectrumSelector& selector = kSelectors[packet[2]];
    const int result = decodeBins(packet, length, bins, size, count, selector.bins, calibration[packet[2]]);
    if (result != kParsed)
        return result;
    // The segment is read from the packet rather than fixed at 0.
    if (segment)
        *segment = static_cast<uint8_t>(packetSegment(packet));
    if (bandCode)
        *bandCode = selector.band;
    return kParsed;
}

int AccessoryProtocolZentrix25::typeLength(const uint8_t* bytes, uint32_t count)
{
    uint32_t length = 0;
    switch (packetType(bytes)) {
    case TypeAck: length = 3; break;
    case TypeInfo: length = kInfoLength; break;
    case TypeSpectrum: return bandSpectrumLength(bytes, count, 2);
    case TypeStopAck: length = 4; break;
    case TypeSsidList:
        // A list claiming more than 20 records is rejected once 4 bytes are held.
        if (count >= 4 && bytes[2] > kMaxRecords)
            return kBadLength;
        if (count < 3)
            return kNeedMore;
        length = AccessPointRecordFormat::listLength(bytes[2]);
        break;
    default:
        return kUndefinedType;
    }
    return static_cast<int>(length);
}

// Runs beginInfo, then keeps the capability bytes and both band calibrations in _state; a
// capability byte counts only when it equals kCapable. With info, each support flag needs both
// spectrum and its own band, so a band that is not capable leaves its flags false.
int AccessoryProtocolZentrix25::parseDualBandInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info,
                                                  uint32_t expectedLength, uint8_t productId)
{
    const int check = beginInfo(packet, length, expectedLength, productId);
    if (check != kParsed)
        return check;

    DualBandState& s = _state;
    s.ssidList = packet[8] == kCapable;
    s.band2_4GHz = packet[9] == kCapable;
    s.band5GHz = packet[10] == kCapable;
    _spectrum = s.band2_4GHz || s.band5GHz;
    _siliconId = DescriptionText::hex(packet + 12, 12);
    // Bytes 24 and 36 feed the 2.4 GHz calibration and bytes 40 and 52 the 5 GHz one, matching
    // selectors 0 and 1.
    s.calibration[0].read(packet, 24, 36);
    s.calibration[1].read(packet, 40, 52);

    if (!info)
        return kParsed;
    describeSpectrumModel(*info);
    info->support_2p4GHz = _spectrum && s.band2_4GHz;
    info->support_5GHz = _spectrum && s.band5GHz;
    info->supportSsid[1] = s.ssidList && s.band2_4GHz;
    info->supportSsid[2] = s.ssidList && s.band5GHz;
    const uint8_t segments[5] = { 1, 0, 1, 1, 1 };
    const int32_t points[3] = { 0, 256, 512 };
    const int32_t logged[3] = { 0, 245, 512 };
    const float periods[3] = { 0.25f, 0.25f, 1.25f };
    describeSweeps(*info, 3, points, logged, periods, segments);
    info->densityLevels[HardwareInfo::Band2_4GHz] = s.calibration[0].densityLevels();
    info->densityLevels[HardwareInfo::Band5GHz] = s.calibration[1].densityLevels();
    s.calibration[0].describe(*info, HardwareInfo::Band2_4GHz, HardwareInfo::Cal2_4GHz, info->support_2p4GHz);
    s.calibration[1].describe(*info, HardwareInfo::Band5GHz, HardwareInfo::Cal5GHz, info->support_5GHz);
    return kParsed;
}

int AccessoryProtocolZentrix25::parseInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info)
{
    return parseDualBandInfo(packet, length, info, kInfoLength, kProductId);
}

uint8_t AccessoryProtocolZentrix25::bandByte(AppState* state)
{
    return atomicLoad(state->spectrum_settings.band) == 1 ? 1 : 0;
}

int AccessoryProtocolZentrix25::buildSettingsCommand(uint8_t* buffer, uint32_t capacity, AppState* state)
{
    if (!beginSettings(buffer, capacity, state, kSettingsLength))
        return -1;
    buffer[5] = bandByte(state);
    return static_cast<int>(kSettingsLength);
}

int AccessoryProtocolZentrix25::parseSsidList(const uint8_t* packet, uint32_t length, bool* startNotice,
                                              bool* scanComplete, AccessPointList* list)
{
    // Read once per packet; demo renaming happens only while no accessory is connected.
    const bool demo = !AppState::getInstance()->accessoryConnected.load();
    const auto finish = [demo](const uint8_t* record, int index, AccessPoint& ap) {
        // Empty slots of the page: no BSSID or no channel.
        static const uint8_t noBssid[6] = {};
        if (std::memcmp(record + 4, noBssid, 6) == 0 || record[1] == 0 || record[1] == 255)
            return false;
        ap.phyModes = record[45] & 0x1F;
        ap.centreSegment0 = record[50];
        ap.centreSegment1 = record[51];
        // A band-1 AC network reported as 40 wide is widened from its centre segments. s0 of 42
        // with no s1 gives 80; s0 of 50 or 114 alone gives 160; a valid s1 in the listed set gives
        // 160. Other combinations stay at 40.
        if (ap.band == 1 && (ap.phyModes & AccessPoint::PhyAC) && ap.width == 40) {
            const int s0 = ap.centreSegment0;
            const int s1 = ap.centreSegment1;
            if (validSegment(s0) && !validSegment(s1)) {
                if (oneOf(s0, { 42, 58, 106, 122, 138, 155 }))
                    ap.width = 80;
                else if (oneOf(s0, { 50, 114 }))
                    ap.width = 160;
            } else if (validSegment(s0) && validSegment(s1)) {
                if (oneOf(s1, { 50, 114, 42, 58, 106, 122, 138, 155 }))
                    ap.width = 160;
            }
        }
        if (demo && isDemoBssid(ap.bssid)) {
            static const char name[] = "Free WiFi";
            // The SSID is cleared first so no old bytes trail the new name, and its length leaves
            // out the terminator.
            std::memset(ap.ssid, 0, sizeof ap.ssid);
            std::memcpy(ap.ssid, name, sizeof name - 1);
            ap.ssidLength = sizeof name - 1;
        }
        if (ap.band == 1)
            AccessPointRecordFormat::logRecord(index, ap, logSuffix(ap.phyModes, BigEndian::get16(record + 10)));
        return true;
    };
    const int check = AccessPointRecordFormat::decodeList(packet, length, list, finish);
    if (check != kParsed)
        return check;
    if (startNotice)
        *startNotice = (packet[1] & 1) != 0;
    // A page of 7 records ends the scan; a page of 20 does not.
    if (scanComplete)
        *scanComplete = packet[2] < kMaxRecords; // a full page means more follow
    return kParsed;
}

// The two calibration lines come as 2.4 GHz then 5 GHz, each with multiplier, offset and noise
// floor.
std::string AccessoryProtocolZentrix25::describeDualBand(const char* name, const char* spectrumLabel,
                                                         bool withSiliconId) const
{
    const DualBandState& s = _state;
    DescriptionText text;
    text.line("Product Name: %s", name);
    text.line("Product Id: %d", _product);
    text.line("Version No: %d", _version);
    text.line("Candidate: %d", _candidate);
    text.line("%s (2.4GHz): %s", spectrumLabel, DescriptionText::enabled(s.band2_4GHz));
    text.line("%s (5GHz): %s", spectrumLabel, DescriptionText::enabled(s.band5GHz));
    text.line("SSID: %s", DescriptionText::enabled(s.ssidList));
    if (withSiliconId)
        text.line("Silicon ID: %s", _siliconId.c_str());
    const char* names[2] = { "2.4 Ghz", "5 Ghz" };
    const char* noise[2] = { " 2.4GHz", " 5 GHz" };
    for (int k = 0; k < 2; ++k) {
        const BandCalibration& c = s.calibration[k];
        text.line("Spectrum %s (M,b): (%.5f,%.5f)", names[k], static_cast<double>(c.multiplier),
                  static_cast<double>(c.offset));
        text.line("Noise:%s:%.5fdBm (%d)", noise[k], static_cast<double>(c.noiseFloor), c.rawNoise);
    }
    return text.text();
}

std::string AccessoryProtocolZentrix25::description()
{
    return describeDualBand("Zentrix Tern", "Spectrum", false);
}
