/*
 * Helpers shared by the device-side packet builders: the header byte, the inverse of a level
 * calibration, the two fixed acknowledgements and big-endian appends.
 */
#include "PacketBuilder.h"

#include <cmath>

#include "AccessoryProtocol.h"
#include "BigEndian.h"

uint8_t PacketBuilder::header(int type, bool flag, int segment)
{
    // Three type bits, the flag bit and four segment bits: type 1, no flag and segment 1 give
    // 0x21.
    return static_cast<uint8_t>(((type & 7) << 5) | (flag ? 0x10 : 0) | (segment & 0x0F));
}

uint8_t PacketBuilder::rawLevel(float dBm, float multiplier, float offset)
{
    const float raw = std::round((dBm - offset) / multiplier);
    // Catches NaN and anything at or below raw zero; -60 dBm with multiplier 0.5 and offset -100
    // gives raw 80.
    if (!(raw > 0.0f))
        return 0;
    return raw >= 255.0f ? 255 : static_cast<uint8_t>(raw);
}

std::vector<uint8_t> PacketBuilder::ack()
{
    return { AccessoryProtocol::kSync, header(AccessoryProtocol::TypeAck, false, 0), 0 };
}

std::vector<uint8_t> PacketBuilder::stopAck()
{
    return { AccessoryProtocol::kSync, header(AccessoryProtocol::TypeStopAck, false, 0), 0, 0 };
}

void PacketBuilder::appendFloat(std::vector<uint8_t>& out, float value)
{
    appendU32(out, BigEndian::floatBits(value));
}

void PacketBuilder::appendU32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    BigEndian::put32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}
