#pragma once

#include <cstdint>
#include <vector>

// Blobs of the EVENTS rows of types 0, 2 and 3, and the level conversion
// they share: a level is stored as one byte through a calibration,
// byte = nearest integer to (dBm - offset) / multiplier, dBm = byte *
// multiplier + offset. All multi-byte numbers are big-endian.
class EventEncoding {
public:
    // Nearest integer, halves away from zero, saturated to 0..255; a NaN
    // result (NaN level or calibration) stores as 0.
    static uint8_t levelToByte(float level, float multiplier, float offset);
    static float byteToLevel(uint8_t byte, float multiplier, float offset);

    // Type 2: one byte per level. Empty for a count of 0 or less.
    static std::vector<uint8_t> encodeSpectrum(const float* levels, int count, float multiplier, float offset);
    // Inverse of encodeSpectrum: one level per byte.
    static std::vector<float> decodeSpectrum(const std::vector<uint8_t>& blob, float multiplier, float offset);

    // Type 3: the lead byte, then one byte per sample (a negative count
    // counts as none).
    static std::vector<uint8_t> encodePower(const float* samples, int count, uint8_t leadByte, float multiplier,
                                            float offset);

    // Type 0: the new APP_STATE id as a signed 64-bit number.
    static std::vector<uint8_t> encodeAppStateId(int64_t id);
    // False (id untouched) unless the blob holds exactly 8 bytes.
    static bool decodeAppStateId(const std::vector<uint8_t>& blob, int64_t* id);
};
