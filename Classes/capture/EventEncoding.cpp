/*
 * Converts levels to single calibrated bytes and back, and packs the blobs of spectrum, power and
 * app-state events from them. Spectrum and power share `levelToByte`; the app-state id is stored
 * as eight big-endian bytes.
 */
#include "EventEncoding.h"

#include "BigEndian.h"

#include <cmath>

uint8_t EventEncoding::levelToByte(float level, float multiplier, float offset)
{
    // For example, a level of -80 with offset -120 and multiplier 0.5 gives 80. A multiplier of 0
    // gives an infinity, stored as 0 or 255 by sign, or NaN when the level equals the offset,
    // stored as 0.
    const float value = (level - offset) / multiplier;
    if (std::isnan(value) || value <= 0.0f)
        return 0;
    // Saturated before the cast, since converting a float above 255 to uint8_t is undefined.
    if (value >= 255.0f)
        return 255;
    // std::round takes halves away from zero: 2.5 stores as 3.
    return static_cast<uint8_t>(std::round(value));
}

float EventEncoding::byteToLevel(uint8_t byte, float multiplier, float offset)
{
    return static_cast<float>(byte) * multiplier + offset;
}

std::vector<uint8_t> EventEncoding::encodeSpectrum(const float* levels, int count, float multiplier, float offset)
{
    std::vector<uint8_t> blob;
    if (!levels || count <= 0)
        return blob;
    blob.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        blob[static_cast<size_t>(i)] = levelToByte(levels[i], multiplier, offset);
    return blob;
}

std::vector<float> EventEncoding::decodeSpectrum(const std::vector<uint8_t>& blob, float multiplier, float offset)
{
    std::vector<float> levels(blob.size());
    for (size_t i = 0; i < blob.size(); ++i)
        levels[i] = byteToLevel(blob[i], multiplier, offset);
    return levels;
}

std::vector<uint8_t> EventEncoding::encodePower(const float* samples, int count, uint8_t leadByte, float multiplier,
                                                float offset)
{
    if (!samples || count < 0)
        count = 0;
    std::vector<uint8_t> blob;
    // One more than the samples, for the lead byte.
    blob.reserve(static_cast<size_t>(count) + 1);
    blob.push_back(leadByte);
    for (int i = 0; i < count; ++i)
        blob.push_back(levelToByte(samples[i], multiplier, offset));
    return blob;
}

std::vector<uint8_t> EventEncoding::encodeAppStateId(int64_t id)
{
    std::vector<uint8_t> blob(8);
    // The unsigned cast keeps a negative id's two's-complement bits, which `decodeAppStateId`
    // casts back.
    BigEndian::put64(blob.data(), static_cast<uint64_t>(id));
    return blob;
}

bool EventEncoding::decodeAppStateId(const std::vector<uint8_t>& blob, int64_t* id)
{
    if (blob.size() != 8 || !id)
        return false;
    *id = static_cast<int64_t>(BigEndian::get64(blob.data()));
    return true;
}
