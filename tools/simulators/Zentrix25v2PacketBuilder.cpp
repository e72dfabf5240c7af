/*
 * Builds product 10 packets for a simulator. Discovery reuses the product 7 layout with enciphered
 * material added. Scan data flows from beacon (one raw frame) into scanResult (one record per
 * frame), then through segments, which cuts the result and wraps each piece via segment.
 * Multi-byte fields are little-endian through putLe, except the big-endian millivolts in status.
 */
#include "Zentrix25v2PacketBuilder.h"

#include <algorithm>

#include "AccessoryProtocol.h"
#include "AccessoryProtocolZentrix25_v2.h"
#include "BigEndian.h"
#include "PacketBuilder.h"
#include "Zentrix6EPacketBuilder.h"

namespace {

// Writes value least significant byte first, e.g. 0x1234 over 2 bytes gives 34 12; out must
// already reach at + bytes, as nothing is resized.
void putLe(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

std::vector<uint8_t> Zentrix25v2PacketBuilder::info(const Zentrix25PacketBuilder::Info& info, const uint8_t* material,
                                                    const DeviceAuthentication::Key* key)
{
    // Copied so the caller's Info keeps its own product id while the shared layout is filled at
    // the longer kInfoLength.
    Zentrix25PacketBuilder::Info fields = info;
    fields.product = AccessoryProtocolZentrix25_v2::kProductId;
    std::vector<uint8_t> out = Zentrix25PacketBuilder::info(fields, AccessoryProtocolZentrix25_v2::kInfoLength);
    // material must hold 16 bytes; they are enciphered in place after the copy, and a null key
    // leaves them unchanged.
    std::copy(material, material + 16, out.begin() + AccessoryProtocolZentrix25_v2::kMaterialAt);
    Zentrix6EPacketBuilder::encipherMaterial(out.data() + AccessoryProtocolZentrix25_v2::kMaterialAt, key);
    return out;
}

std::vector<uint8_t> Zentrix25v2PacketBuilder::status(uint16_t millivolts)
{
    std::vector<uint8_t> out = { AccessoryProtocol::kSync, PacketBuilder::header(AccessoryProtocol::TypeStatus, false, 0),
                                 0, 0 };
    // Big-endian here, unlike the rest of this file: 3700 mV gives 0E 74.
    BigEndian::put16(out.data() + 2, millivolts);
    return out;
}

std::vector<uint8_t> Zentrix25v2PacketBuilder::scanResult(const std::vector<Heard>& heard)
{
    std::vector<uint8_t> out(AccessoryProtocolZentrix25_v2::kResultHeaderLength, 0);
    out[0] = 1;
    for (const Heard& h : heard) {
        const size_t at = out.size();
        out.resize(at + AccessoryProtocolZentrix25_v2::kRecordHeaderLength, 0);
        out[at + 8] = h.channel;
        // Stored as 32-bit two's complement, so -50 becomes CE FF FF FF.
        putLe(out, at + 32, static_cast<uint32_t>(h.rssi), 4);
        putLe(out, at + 82, static_cast<uint32_t>(h.frame.size()), 2);
        out.insert(out.end(), h.frame.begin(), h.frame.end());
    }
    // Counts every byte after the header: one 40-byte frame gives kRecordHeaderLength + 40.
    putLe(out, 24, static_cast<uint32_t>(out.size() - AccessoryProtocolZentrix25_v2::kResultHeaderLength), 4);
    return out;
}

std::vector<uint8_t> Zentrix25v2PacketBuilder::segment(uint8_t index, uint8_t count, const uint8_t* payload,
                                                       size_t length, bool started)
{
    std::vector<uint8_t> out(AccessoryProtocolZentrix25_v2::kSegmentHeaderLength, 0);
    out[0] = AccessoryProtocol::kSync;
    out[1] = static_cast<uint8_t>((AccessoryProtocol::TypeSsidList << 5) | (started ? 1 : 0));
    out[2] = index;
    out[3] = count;
    putLe(out, 4, static_cast<uint32_t>(length), 2);
    // The CRC covers only the payload, not the header.
    putLe(out, 6, AccessoryProtocolZentrix25_v2::crc16Arc(payload, static_cast<uint32_t>(length)), 2);
    out.insert(out.end(), payload, payload + length);
    return out;
}

std::vector<std::vector<uint8_t>> Zentrix25v2PacketBuilder::segments(const std::vector<uint8_t>& result,
                                                                     size_t segmentSize)
{
    // A size of 0 is taken as 1 so the division below cannot divide by zero.
    const size_t size = std::max<size_t>(segmentSize, 1);
    // Rounds up, and an empty result still gives one empty segment; 300 bytes at size 128 gives
    // lengths 128, 128 and 44.
    const size_t count = std::max<size_t>((result.size() + size - 1) / size, 1);
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < count; ++i) {
        const size_t from = i * size;
        const size_t length = std::min(size, result.size() - std::min(from, result.size()));
        out.push_back(segment(static_cast<uint8_t>(i), static_cast<uint8_t>(count), result.data() + from, length));
    }
    return out;
}

std::vector<uint8_t> Zentrix25v2PacketBuilder::beacon(const uint8_t* bssid, const std::string& ssid, uint8_t channel)
{
    // 24-byte management header and 8-byte timestamp, then the interval at 32 and the capability
    // at 34.
    std::vector<uint8_t> out(36, 0);
    out[0] = 0x80; // management frame, beacon
    for (int i = 0; i < 6; ++i) {
        // Broadcast destination; source and BSSID both take the 6 bytes of bssid.
        out[4 + i] = 0xFF;
        out[10 + i] = bssid[i];
        out[16 + i] = bssid[i];
    }
    out[32] = 100; // beacon interval
    out[34] = 0x01; // ESS
    out.push_back(0);
    // The SSID element's one-byte length caps it at 255, so longer SSIDs are cut.
    out.push_back(static_cast<uint8_t>(std::min<size_t>(ssid.size(), 255)));
    out.insert(out.end(), ssid.begin(), ssid.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(ssid.size(), 255)));
    // Rates element (1, 2, 5.5 and 11 Mbps, top bit marking basic), then the DS element carrying
    // the channel.
    const uint8_t rates[] = { 1, 4, 0x82, 0x84, 0x8B, 0x96, 3, 1, channel };
    out.insert(out.end(), rates, rates + sizeof rates);
    return out;
}
