/*
 * Builds one model's device packets. The info packet puts its fields at fixed byte offsets.
 * Spectrum packets take their bin count from a selector. The notice is a spectrum-type packet with
 * no bins, and access-point lists are passed on to Zentrix2PacketBuilder. Each packet starts with
 * the sync byte and a PacketBuilder header.
 */
#include "Zentrix25PacketBuilder.h"

#include <algorithm>

#include "AccessoryProtocol.h"
#include "BigEndian.h"
#include "PacketBuilder.h"

std::vector<uint8_t> Zentrix25PacketBuilder::info(const Info& info, size_t length)
{
    // The packet is never shorter than 56 bytes, since its last field sits at byte 52; a longer
    // length pads with zeros, and bytes not written stay zero.
    std::vector<uint8_t> out(std::max<size_t>(length, 56), 0);
    out[0] = AccessoryProtocol::kSync;
    out[1] = PacketBuilder::header(AccessoryProtocol::TypeInfo, false, 0);
    out[2] = info.product;
    out[3] = info.version;
    out[4] = info.candidate;
    // Each feature flag is a fixed marker byte when set and zero when not.
    out[8] = info.accessPoints ? 0x53 : 0;
    out[9] = info.band2_4GHz ? 0x53 : 0;
    out[10] = info.band5GHz ? 0x53 : 0;
    std::copy(info.siliconId, info.siliconId + 12, out.begin() + 12);
    BigEndian::putFloat(out.data() + 24, info.calibration2_4GHz.multiplier);
    BigEndian::putFloat(out.data() + 28, info.calibration2_4GHz.offset);
    out[36] = info.calibration2_4GHz.rawNoise;
    BigEndian::putFloat(out.data() + 40, info.calibration5GHz.multiplier);
    BigEndian::putFloat(out.data() + 44, info.calibration5GHz.offset);
    out[52] = info.calibration5GHz.rawNoise;
    return out;
}

std::vector<uint8_t> Zentrix25PacketBuilder::spectrum(uint8_t selector, const uint8_t* raw, int segment)
{
    // Selector 0 gives 256 bins, 1 gives 512 and any other value 768; raw must hold that many
    // bytes.
    const size_t bins = selector == 0 ? 256 : selector == 1 ? 512 : 768;
    // Four bytes come before the bins, and byte 3 stays zero.
    std::vector<uint8_t> out(4 + bins, 0);
    out[0] = AccessoryProtocol::kSync;
    out[1] = PacketBuilder::header(AccessoryProtocol::TypeSpectrum, false, segment);
    out[2] = selector;
    std::copy(raw, raw + bins, out.begin() + 4);
    return out;
}

std::vector<uint8_t> Zentrix25PacketBuilder::notice()
{
    // The same type as a spectrum packet, with segment 1 but no bins.
    return { AccessoryProtocol::kSync, PacketBuilder::header(AccessoryProtocol::TypeSpectrum, false, 1), 0, 0 };
}

std::vector<uint8_t> Zentrix25PacketBuilder::ssidList(const std::vector<Zentrix2PacketBuilder::Record>& records,
                                                      bool started)
{
    // The started flag is passed on as 1 or 0.
    return Zentrix2PacketBuilder::ssidList(records, 0, started ? 1 : 0);
}
