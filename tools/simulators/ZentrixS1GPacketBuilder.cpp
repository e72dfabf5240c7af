/*
 * Serializes product 11 packets: a zero-filled 40-byte discovery packet with big-endian
 * calibration floats, and a 260-byte spectrum packet carrying the segment number in its header.
 */
#include "ZentrixS1GPacketBuilder.h"

#include <algorithm>

#include "AccessoryProtocol.h"
#include "BigEndian.h"
#include "PacketBuilder.h"

std::vector<uint8_t> ZentrixS1GPacketBuilder::info(const Info& info)
{
    std::vector<uint8_t> out(40, 0);
    out[0] = AccessoryProtocol::kSync;
    out[1] = PacketBuilder::header(AccessoryProtocol::TypeInfo, false, 0);
    out[2] = 11;
    out[3] = info.version;
    out[4] = info.candidate;
    // Each band present sets its marker byte; an absent band leaves it zero.
    out[8] = info.band900MHz ? 0x53 : 0;
    out[9] = info.band433MHz ? 0x53 : 0;
    std::copy(info.siliconId, info.siliconId + 12, out.begin() + 12);
    BigEndian::putFloat(out.data() + 24, info.multiplier);
    BigEndian::putFloat(out.data() + 28, info.offset);
    out[36] = info.rawNoise;
    return out;
}

std::vector<uint8_t> ZentrixS1GPacketBuilder::spectrum(const uint8_t* raw256, int segment)
{
    // Bytes 2-3 stay zero, and the 256 bins fill bytes 4-259.
    std::vector<uint8_t> out(260, 0);
    out[0] = AccessoryProtocol::kSync;
    out[1] = PacketBuilder::header(AccessoryProtocol::TypeSpectrum, false, segment);
    std::copy(raw256, raw256 + 256, out.begin() + 4);
    return out;
}
