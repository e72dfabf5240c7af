/*
 * Implements the successor model on Zentrix25's dual-band code and adds several features. An
 * authentication handshake is delegated to an owned DeviceAuthentication, which parseInfo supplies
 * with its material. Other additions are a status packet read as volts, a settings command with an
 * optional zoom window, and channel-masked scan requests sealed with CRC-16/ARC. Scan results
 * arrive in CRC-checked segments, which are joined in _assembly and decoded from raw 802.11 beacon
 * frames. Segments of one result must come in index order from 0, since _segmentsReceived tracks
 * that order across calls.
 */
#include "AccessoryProtocolZentrix25_v2.h"

#include <algorithm>
#include <cstring>

#include "AccessPoint.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "BigEndian.h"
#include "DeviceAuthentication.h"
#include "HardwareInfo.h"
#include "ZoomWindow.h"

namespace {

// Scan segments carry their lengths, CRC and request fields in little-endian order, unlike the
// big-endian fields elsewhere.
uint16_t le16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t le32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
        (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void putLe16(uint8_t* out, uint16_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void putLe32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

// A channel's position here is its bit in the 32-bit 5 GHz scan mask; for example, 149 is entry
// 20.
const uint8_t AccessoryProtocolZentrix25_v2::k5GHzChannels[25] = {
    36, 40, 44, 48, 52, 56, 60, 64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140, 144, 149, 153, 157, 161, 165,
};

// Authentication is set up for the product id; its key material arrives later through parseInfo.
AccessoryProtocolZentrix25_v2::AccessoryProtocolZentrix25_v2()
    : _authentication(std::make_unique<DeviceAuthentication>(kProductId))
{
}

AccessoryProtocolZentrix25_v2::~AccessoryProtocolZentrix25_v2() = default;

// CRC-16/ARC: reflected polynomial 0xA001, start value 0 and no final XOR, so the single byte 0x01
// gives 0xC0C1. A null pointer or a zero count gives 0.
uint16_t AccessoryProtocolZentrix25_v2::crc16Arc(const uint8_t* bytes, uint32_t count)
{
    if (!bytes)
        return 0;
    uint16_t crc = 0;
    for (uint32_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

int AccessoryProtocolZentrix25_v2::typeLength(const uint8_t* bytes, uint32_t count)
{
    uint32_t length = 0;
    switch (packetType(bytes)) {
    case TypeHandshake: length = DeviceAuthentication::kReplyLength; break;
    case TypeAck: length = 3; break;
    case TypeInfo: length = kInfoLength; break;
    case TypeStatus: length = 4; break;
    case TypeSpectrum: return bandSpectrumLength(bytes, count, 2);
    case TypeStopAck: length = 4; break;
    case TypeSsidList: {
        // The payload length sits in bytes 4-5, so 6 bytes are needed. Once a full header is held,
        // a payload over kMaxSegmentPayload gives kBadLength.
        if (count < 6)
            return kNeedMore;
        const uint32_t payload = le16(bytes + 4);
        if (count >= kSegmentHeaderLength && payload > kMaxSegmentPayload)
            return kBadLength;
        length = payload + kSegmentHeaderLength;
        break;
    }
    default:
        return kUndefinedType;
    }
    return static_cast<int>(length);
}

int AccessoryProtocolZentrix25_v2::parseInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info)
{
    const int result = parseDualBandInfo(packet, length, info, kInfoLength, kProductId);
    if (result != kParsed)
        return result;
    // The authentication object gets its material only after the shared checks pass.
    _authentication->setMaterial(packet + kMaterialAt);
    if (info) {
        info->requiresAuthentication = true;
        info->supportsStatus = true;
        info->support_rssi_zoom = true;
        info->sweepPointsPerSpan[HardwareInfo::Sub1GHz] = HardwareInfo().sweepPointsPerSpan[HardwareInfo::Sub1GHz];
    }
    return kParsed;
}

int AccessoryProtocolZentrix25_v2::buildSettingsCommand(uint8_t* buffer, uint32_t capacity, AppState* state)
{
    if (!beginSettings(buffer, capacity, state, kSettingsLength))
        return -1;
    buffer[5] = bandByte(state);
    // The zoom limits follow the band byte just written, so the window matches the band requested.
    const ZoomWindow zoom = buffer[5] == 1 ? ZoomWindow::fromGuide(state, 5145.0f, 5865.0f, 511)
                                           : ZoomWindow::fromGuide(state, 2400.0f, 2500.0f, 255);
    // Without a zoom, bytes 7-11 stay as beginSettings left them.
    if (zoom.set) {
        buffer[7] = 1;
        BigEndian::put16(buffer + 8, zoom.first);
        BigEndian::put16(buffer + 10, zoom.bins);
    }
    return static_cast<int>(kSettingsLength);
}

int AccessoryProtocolZentrix25_v2::buildSsidRequest(uint8_t* buffer, uint32_t capacity, int scanKind,
                                                    std::vector<uint8_t> channels)
{
    if (!buffer || capacity < kScanRequestLength)
        return -1;
    uint32_t mask5 = 0xFFFFFFFFu;
    uint16_t mask2 = 0xFFFF;
    switch (scanKind) {
    case Scan2_4GHz:
        mask5 = 0;
        break;
    case Scan5GHz:
        mask2 = 0;
        break;
    // Only listed channels set bits: 1-14 map to bits 0-13 of the 2.4 GHz mask, and table channels
    // map to the 5 GHz mask. For example, {1, 6, 36, 149} gives 0x0021 and 0x00100001. A channel
    // in neither list is ignored.
    case ScanChannels:
        mask5 = 0;
        mask2 = 0;
        for (uint8_t channel : channels) {
            if (channel >= 1 && channel <= 14)
                mask2 = static_cast<uint16_t>(mask2 | (1u << (channel - 1)));
            const uint8_t* found = std::find(std::begin(k5GHzChannels), std::end(k5GHzChannels), channel);
            if (found != std::end(k5GHzChannels))
                mask5 |= 1u << (found - std::begin(k5GHzChannels));
        }
        break;
    default:
        break; // every channel of both bands
    }
    // Zeroing first leaves every field not written below as 0.
    std::memset(buffer, 0, kScanRequestLength);
    buffer[0] = kSync;
    buffer[1] = 0;
    buffer[2] = TypeSsidList;
    buffer[3] = 2;
    putLe32(buffer + 4, mask5);
    putLe16(buffer + 8, mask2);
    putLe16(buffer + 14, 100);
    buffer[16] = 0xFF;
    buffer[17] = 0xFF;
    putLe16(buffer + 18, 1);
    const uint8_t fixed[4] = { 0xFF, 0x00, 0x80, 0x00 };
    std::memcpy(buffer + 20, fixed, 4);
    buffer[62] = 0xFF;
    buffer[63] = 0xFF;
    // The CRC covers bytes 0-241 and follows them in little-endian order.
    putLe16(buffer + 242, crc16Arc(buffer, 242));
    return static_cast<int>(kScanRequestLength);
}

int AccessoryProtocolZentrix25_v2::buildStopCommand(uint8_t* buffer, uint32_t capacity)
{
    if (!buffer || capacity < 4)
        return -1;
    const uint8_t stop[4] = { kSync, 4, TypeStopAck, 3 };
    std::memcpy(buffer, stop, 4);
    return 4;
}

int AccessoryProtocolZentrix25_v2::parseHandshakeReply(const uint8_t* packet, uint32_t length, bool* accept)
{
    return _authentication->parseReply(packet, length, accept);
}

int AccessoryProtocolZentrix25_v2::buildHandshakeChallenge(uint8_t* buffer, uint32_t capacity)
{
    return _authentication->buildChallenge(buffer, capacity);
}

int AccessoryProtocolZentrix25_v2::handshakeChallengeLength()
{
    return DeviceAuthentication::kChallengeLength;
}

int AccessoryProtocolZentrix25_v2::parseStatus(const uint8_t* packet, uint32_t length, float* volts)
{
    const int check = checkPacket(packet, length, 4, TypeStatus);
    if (check != kParsed)
        return check;
    // A raw reading of 3700 gives 3.7.
    if (volts)
        *volts = static_cast<float>(BigEndian::get16(packet + 2)) * 0.001f;
    return kParsed;
}

// Collects scan-result segments into _assembly in index order and decodes the whole result only at
// the last segment.
int AccessoryProtocolZentrix25_v2::parseSsidList(const uint8_t* packet, uint32_t length, bool* startNotice,
                                                 bool* scanComplete, AccessPointList* list)
{
    if (!packet)
        return kParseNoPacket;
    if (length < kSegmentHeaderLength)
        return kParseShort;
    const uint32_t payload = le16(packet + 4);
    if (length - kSegmentHeaderLength < payload)
        return kParseShort;
    if (packet[0] != kSync)
        return kParseNoSync;
    const bool started = (packet[1] & 1) != 0;
    if (startNotice)
        *startNotice = started;
    const uint8_t* body = packet + kSegmentHeaderLength;
    // A segment that fails its CRC is ignored: the assembly is untouched and scanComplete is not
    // written, though startNotice already was.
    if (crc16Arc(body, payload) != le16(packet + 6))
        return kParsed;

    const uint8_t index = packet[2];
    const uint8_t segments = packet[3];
    // Segment 0 always restarts the assembly and drops any unfinished earlier result.
    if (index == 0) {
        _assembly.clear();
        _segmentsReceived = 0;
    }
    // Segments join only in order: a repeated or out-of-order segment
    // leaves the count short, so the result is dropped at the end.
    if (index < segments && index == _segmentsReceived) {
        ++_segmentsReceived;
        _assembly.insert(_assembly.end(), body, body + payload);
    }
    // When segments is 0, no index is ever last.
    const bool last = index + 1 == segments;
    if (scanComplete)
        *scanComplete = last;
    if (!last)
        return kParsed;
    // Three segments 0, 1, 2 decode at segment 2. If segment 1 is lost, 2 is not appended and
    // nothing is decoded. A start notice never decodes.
    if (_segmentsReceived == segments && !started)
        decodeScanResult(_assembly, list);
    _assembly.clear();
    _segmentsReceived = 0;
    return kParsed;
}

// The result must start with byte 1, and the record area length in bytes 24-27 must fit after the
// header. Each record is kRecordHeaderLength bytes, with the frame length in bytes 82-83, followed
// by the frame. Walking stops at the first record that does not fit.
void AccessoryProtocolZentrix25_v2::decodeScanResult(const std::vector<uint8_t>& result, AccessPointList* list)
{
    if (!list || result.size() < kResultHeaderLength || result[0] != 1)
        return;
    const uint32_t area = le32(result.data() + 24);
    if (area > result.size() - kResultHeaderLength)
        return;
    const uint8_t* pos = result.data() + kResultHeaderLength;
    const uint8_t* end = pos + area;
    while (static_cast<uint32_t>(end - pos) >= kRecordHeaderLength) {
        const uint32_t frameLength = le16(pos + 82);
        if (frameLength > static_cast<uint32_t>(end - pos) - kRecordHeaderLength)
            break;
        const uint8_t* frame = pos + kRecordHeaderLength;
        // An 802.11 beacon has frame-control type bits 2-3 clear (management) and subtype 8. It
        // also needs at least the 24-byte header plus 12 bytes of fixed fields.
        const bool beacon = frameLength >= 36 && (frame[0] & 0x0C) == 0 && (frame[0] >> 4) == 8;
        if (beacon) {
            std::unique_ptr<AccessPoint> ap = AccessPoint::fromInformationElements(frame, frameLength, pos[8]);
            if (ap) {
                // The RSSI is a signed 32-bit value from record bytes 32-35.
                ap->rssi = static_cast<float>(static_cast<int32_t>(le32(pos + 32)));
                auto same = std::find_if(list->begin(), list->end(), [&](const std::unique_ptr<AccessPoint>& other) {
                    return std::memcmp(other->bssid, ap->bssid, sizeof ap->bssid) == 0;
                });
                // An entry with the same BSSID is replaced in place, so a repeat updates it
                // instead of adding another.
                if (same != list->end())
                    *same = std::move(ap);
                else
                    list->push_back(std::move(ap));
            }
        }
        pos += kRecordHeaderLength + frameLength;
    }
}

std::string AccessoryProtocolZentrix25_v2::description()
{
    return describeDualBand("Zentrix Moss", "spectrum", true);
}
