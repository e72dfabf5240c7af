#include "AccessoryProtocol.h"

#include <algorithm>
#include <vector>

int AccessoryProtocol::checkPacket(const uint8_t* packet, uint32_t length, uint32_t minimum, int type)
{
    if (!packet)
        return kParseNoPacket;
    if (length < minimum)
        return kParseShort;
    if (packet[0] != kSync)
        return kParseNoSync;
    if (packetType(packet) != type)
        return kParseWrongType;
    return kParsed;
}

int AccessoryProtocol::checkAck(const uint8_t* packet, uint32_t length, uint32_t minimum, int type)
{
    return checkPacket(packet, length, minimum, type);
}

int AccessoryProtocol::beginDataPacket(const uint8_t* packet, uint32_t length, int type, uint32_t* count,
                                       uint8_t* segment)
{
    if (!packet)
        return kParseNoPacket;
    if (length < 2)
        return kParseShort;
    if (packet[0] != kSync)
        return kParseNoSync;
    if (length < 3)
        return kParseShort;
    if (packetType(packet) != type)
        return kParseWrongType;
    if (count)
        *count = 0;
    if (segment)
        *segment = 255;
    return kParsed;
}

int AccessoryProtocol::buildShortRequest(uint8_t* buffer, uint32_t capacity, uint8_t code)
{
    if (!buffer || capacity < 3)
        return -1;
    buffer[0] = kSync;
    buffer[1] = 3;
    buffer[2] = code;
    return 3;
}

namespace {

// Scratch space for the reordering, so a sweep or block of the usual sizes
// costs no allocation.
class Scratch {
public:
    Scratch(const float* values, uint32_t count)
    {
        if (count > kInline) {
            _heap.assign(values, values + count);
            _data = _heap.data();
        } else {
            std::copy(values, values + count, _inline);
            _data = _inline;
        }
    }
    float* data() { return _data; }

private:
    static constexpr uint32_t kInline = 2048;
    float _inline[kInline];
    std::vector<float> _heap;
    float* _data;
};

// The checks both variants share; true with handled set when nothing is left
// to move.
bool checkSegments(const float* values, uint32_t valueCount, const uint8_t* numbers, uint32_t numberCount,
                   bool* handled)
{
    *handled = true;
    if (!values || !numbers || valueCount == 0 || numberCount == 0)
        return false;
    if (numberCount == 1)
        return true;
    for (uint32_t j = 0; j < numberCount; ++j)
        if (numbers[j] >= numberCount)
            return false;
    *handled = false;
    return true;
}

} // namespace

bool AccessoryProtocol::deinterleaveByBlocks(float* values, uint32_t valueCount, const uint8_t* numbers,
                                             uint32_t numberCount)
{
    bool handled = false;
    const bool ok = checkSegments(values, valueCount, numbers, numberCount, &handled);
    if (handled)
        return ok;
    // Numbers that never decrease (0, 1, ..., N - 1, and also 0, 0) move
    // nothing.
    bool ascending = true;
    for (uint32_t j = 1; j < numberCount; ++j)
        ascending = ascending && numbers[j] >= numbers[j - 1];
    if (ascending)
        return true;
    const uint32_t per = valueCount / numberCount;
    Scratch result(values, valueCount);
    for (uint32_t j = 0; j < numberCount; ++j)
        for (uint32_t k = 0; k < per; ++k)
            result.data()[numbers[j] * per + k] = values[j * per + k];
    std::copy(result.data(), result.data() + valueCount, values);
    return true;
}

bool AccessoryProtocol::deinterleaveInterleaved(float* values, uint32_t valueCount, const uint8_t* numbers,
                                                uint32_t numberCount)
{
    bool handled = false;
    const bool ok = checkSegments(values, valueCount, numbers, numberCount, &handled);
    if (handled)
        return ok;
    const uint32_t per = valueCount / numberCount;
    Scratch result(values, valueCount);
    for (uint32_t j = 0; j < numberCount; ++j)
        for (uint32_t k = 0; k < per; ++k) {
            const uint32_t target = numbers[j] + numberCount * k;
            if (target < valueCount)
                result.data()[target] = values[j * per + k];
        }
    std::copy(result.data(), result.data() + valueCount, values);
    return true;
}
