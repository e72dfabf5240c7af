/*
 * Serializes the product 6 packets and the 64-byte access-point records. info, spectrum and
 * powerBlock each fill a zeroed fixed-size buffer behind the sync byte and header. ssidList puts a
 * 4-byte header before records built one by one by record. Floats and 16- and 32-bit fields are
 * big-endian through BigEndian, and bytes not set stay zero.
 */
#include "Zentrix2PacketBuilder.h"

#include <algorithm>

#include "AccessoryProtocol.h"
#include "BigEndian.h"
#include "PacketBuilder.h"

std::vector<uint8_t> Zentrix2PacketBuilder::info(const Info& info)
{
    std::vector<uint8_t> out(60, 0);
    out[0] = AccessoryProtocol::kSync;
    out[1] = PacketBuilder::header(AccessoryProtocol::TypeInfo, false, 0);
    out[2] = info.product;
    out[3] = info.version;
    out[4] = info.candidate;
    out[5] = info.rfPaths;
    out[6] = info.triggerCount;
    out[7] = info.samplesPerMicrosecond;
    out[8] = info.spectrum ? 1 : 0;
    out[9] = info.power ? 1 : 0;
    out[14] = info.fpgaProtocol;
    out[15] = info.fpgaVersion;
    // siliconId supplies 17 bytes, filling 16-32; bytes 10-13 and 52-55 stay zero.
    std::copy(info.siliconId, info.siliconId + 17, out.begin() + 16);
    BigEndian::putFloat(out.data() + 36, info.powerMultiplier);
    BigEndian::putFloat(out.data() + 40, info.powerOffset);
    BigEndian::putFloat(out.data() + 44, info.spectrumMultiplier);
    BigEndian::putFloat(out.data() + 48, info.spectrumOffset);
    out[56] = info.rawNoiseFloor;
    return out;
}

std::vector<uint8_t> Zentrix2PacketBuilder::spectrum(const uint8_t* raw256)
{
    std::vector<uint8_t> out(260, 0);
    out[0] = AccessoryProtocol::kSync;
    out[1] = PacketBuilder::header(AccessoryProtocol::TypeSpectrum, false, 0);
    std::copy(raw256, raw256 + 256, out.begin() + 4);
    return out;
}

std::vector<uint8_t> Zentrix2PacketBuilder::powerBlock(const uint8_t* raw1000, bool trigger)
{
    // The header and 1000 samples fill bytes 0-1003; the remaining 250 bytes stay zero.
    std::vector<uint8_t> out(1254, 0);
    out[0] = AccessoryProtocol::kSync;
    out[1] = PacketBuilder::header(AccessoryProtocol::TypePower, trigger, 0);
    std::copy(raw1000, raw1000 + 1000, out.begin() + 4);
    return out;
}

std::vector<uint8_t> Zentrix2PacketBuilder::record(const Record& record)
{
    std::vector<uint8_t> out(64, 0);
    out[1] = record.channel;
    // Two's complement, big-endian: -50 is sent as FF CE.
    BigEndian::put16(out.data() + 2, static_cast<uint16_t>(record.rssi));
    std::copy(record.bssid, record.bssid + 6, out.begin() + 4);
    BigEndian::put16(out.data() + 10, record.htInfo);
    // A set ssidLength is sent as it stands even when it differs from the bytes copied, which are
    // capped at 32 (bytes 13-44).
    out[12] = static_cast<uint8_t>(record.ssidLength >= 0 ? record.ssidLength : static_cast<int>(record.ssid.size()));
    std::copy_n(record.ssid.begin(), std::min<size_t>(record.ssid.size(), 32), out.begin() + 13);
    out[45] = record.mode;
    // 0 marks 5 GHz and 1 the other band.
    out[46] = record.band5GHz ? 0 : 1;
    out[47] = record.networkType;
    out[50] = record.centreSegment0;
    out[51] = record.centreSegment1;
    BigEndian::put32(out.data() + 52, record.securityFlags);
    BigEndian::put32(out.data() + 56, record.maxRate);
    uint8_t sum = 0;
    for (uint8_t byte : out)
        sum = static_cast<uint8_t>(sum + byte);
    // Byte 63 is still zero while summing, so writing -sum makes the 64 bytes total 0 mod 256: a
    // sum of 0x37 gives C9. checksumError then becomes the total.
    out[63] = static_cast<uint8_t>(-sum + record.checksumError);
    return out;
}

std::vector<uint8_t> Zentrix2PacketBuilder::ssidList(const std::vector<Record>& records, uint8_t status, uint8_t flags)
{
    std::vector<uint8_t> out = { AccessoryProtocol::kSync,
                                 static_cast<uint8_t>((AccessoryProtocol::TypeSsidList << 5) | (flags & 0x1F)),
                                 static_cast<uint8_t>(records.size()), status };
    for (const Record& r : records) {
        const std::vector<uint8_t> bytes = record(r);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}
