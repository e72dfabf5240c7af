/*
 * Shared packet rules of the accessory models: header checks for sync byte, minimum length and
 * type, default replies for features a model lacks, and helpers that build short requests, decode
 * power blocks and turn the power settings into trigger bytes and counts. Segmented data is
 * reordered in place by block or by interleaving, through a scratch copy.
 */
#include "AccessoryProtocol.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AppState.h"
#include "AtomicAccess.h"
#include "BigEndian.h"

// The order of the checks decides the error: a 2-byte packet with a wrong sync byte and a minimum
// of 3 reports kParseShort, not kParseNoSync.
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

int AccessoryProtocol::checkInfo(const uint8_t* packet, uint32_t length, uint32_t expectedLength, uint8_t productId)
{
    const int check = checkPacket(packet, length, expectedLength, TypeInfo);
    if (check != kParsed)
        return check;
    // In an info packet the third byte carries the product id.
    return packet[2] == productId ? kParsed : kParseNotDecoded;
}

// The defaults report kParseNotDecoded or -1, so a model without the feature parses nothing and
// queueBuilt queues nothing.
int AccessoryProtocol::parseSsidList(const uint8_t*, uint32_t, bool*, bool*, AccessPointList*)
{
    return kParseNotDecoded;
}

int AccessoryProtocol::buildSsidRequest(uint8_t*, uint32_t, int, std::vector<uint8_t>)
{
    return -1;
}

int AccessoryProtocol::parseHandshakeReply(const uint8_t*, uint32_t, bool*)
{
    return kParseNotDecoded;
}

int AccessoryProtocol::buildHandshakeChallenge(uint8_t*, uint32_t)
{
    return -1;
}

int AccessoryProtocol::parseStatus(const uint8_t*, uint32_t, float*)
{
    return kParseNotDecoded;
}

int AccessoryProtocol::buildStatusRequest(uint8_t*, uint32_t)
{
    return -1;
}

int AccessoryProtocol::checkAck(const uint8_t* packet, uint32_t length, uint32_t minimum, int type)
{
    return checkPacket(packet, length, minimum, type);
}

// Sync is checked from 2 bytes, the type from 3. Count and segment are reset to 0 and 255 only
// once the header passes; on earlier errors they are left untouched.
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

int AccessoryProtocol::decodePowerBlock(const uint8_t* packet, uint32_t length, float* values, uint32_t size,
                                        uint32_t* count, uint8_t* segment, bool* triggered, uint32_t packetLength,
                                        uint32_t first, uint32_t samples, float multiplier, float offset)
{
    const int check = beginDataPacket(packet, length, TypePower, count, segment);
    if (check != kParsed)
        return check;
    // The length check comes first, so null values with a complete packet reports kParseNoPacket.
    if (length < packetLength || (values && size < samples))
        return kParseShort;
    if (!values)
        return kParseNoPacket;
    for (uint32_t i = 0; i < samples; ++i)
        values[i] = static_cast<float>(packet[first + i]) * multiplier + offset;
    if (count)
        *count = samples;
    if (segment)
        *segment = static_cast<uint8_t>(packetSegment(packet));
    if (triggered)
        *triggered = packetFlag(packet);
    return kParsed;
}

uint16_t AccessoryProtocol::powerTriggerLevel(const AppState* state, float multiplier, float offset)
{
    const PowerSettings& power = state->power_setting;
    // The inverse of the sample scaling: a level of -70 with no amplitude offset, an offset of
    // -120 and a multiplier of 0.5 gives 100. The result is clamped to 0 to 255, and the slope
    // picks rounding down or up.
    const float raw = (atomicLoad(power.analogLevel) - state->amplitudeOffset() - offset) / multiplier;
    if (std::isnan(raw))
        return 0;
    const float level = std::clamp(raw, 0.0f, 255.0f);
    return static_cast<uint16_t>(atomicLoad(power.analogSlope) ? std::floor(level) : std::ceil(level));
}

uint8_t AccessoryProtocol::digitalTriggerSources(const PowerSettings& power)
{
    // Source 1 goes to the low nibble and source 2 to the high one: 3 and 5 give 0x53.
    return static_cast<uint8_t>((atomicLoad(power.digitalSource1) & 0x0F) |
                                ((atomicLoad(power.digitalSource2) & 0x0F) << 4));
}

namespace {

// A sample count for the settings command: NaN and negatives count as 0 and
// the value is held inside what 32 bits carry before it is truncated.
uint32_t sampleCount(double value)
{
    // The negated comparison also catches NaN.
    if (!(value > 0.0))
        return 0;
    return value >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(value);
}

} // namespace

void AccessoryProtocol::putTriggerCounts(uint8_t* out, const PowerSettings& power, float timeScale,
                                         uint32_t samplesPerBlock)
{
    // The span covers ten time-scale units. With a time scale of 1 and 1000 samples per block the
    // rate is 100: a trigger position of 0 gives 500 samples before the trigger, and a holdoff of
    // 8 gives 800, reduced to 300. The capture count, the larger of the two (500), is written
    // first, then the pre-trigger count, both big-endian; a capture count of 0 is sent as 1.
    const double span = static_cast<double>(timeScale) * 10.0;
    const double rate = samplesPerBlock / span;
    const uint32_t pre = sampleCount((span * 0.5 + atomicLoad(power.triggerPosition)) * rate);
    uint32_t hold = sampleCount(atomicLoad(power.triggerHoldoff) * rate);
    if (pre > 0 && pre <= hold)
        hold -= pre;
    const uint32_t capture = std::max(hold, pre);
    BigEndian::put32(out, capture == 0 ? 1 : capture);
    BigEndian::put32(out + 4, pre);
}

namespace {

// Scratch space for the reordering, so a sweep or block of the usual sizes
// costs no allocation.
class Scratch {
public:
    // Up to 2048 values are copied into the inline array, more into the heap; either way slots
    // that are never written keep their input value.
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
    // Bad input ends the work with false; a single segment needs no move; any segment number
    // outside 0 to numberCount - 1 ends it with false.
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
    // Each segment is a block of per values; with 7 values and 2 segments the last value is not
    // moved. Numbers {1, 0} over 6 values move values 0 to 2 to places 3 to 5 and the other block
    // to 0 to 2.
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
    // Interleaving moves values even for ascending numbers, since a segment's values are spread
    // out, not kept together.
    const uint32_t per = valueCount / numberCount;
    Scratch result(values, valueCount);
    for (uint32_t j = 0; j < numberCount; ++j)
        for (uint32_t k = 0; k < per; ++k) {
            // The k-th value of segment j lands at numbers[j] + numberCount * k: with numbers {0,
            // 1} and 6 values, segment 0 fills places 0, 2, 4 and segment 1 fills 1, 3, 5. Targets
            // past the end are dropped.
            const uint32_t target = numbers[j] + numberCount * k;
            if (target < valueCount)
                result.data()[target] = values[j * per + k];
        }
    std::copy(result.data(), result.data() + valueCount, values);
    return true;
}
