/*
 * Writes and reads unsigned 16-, 32- and 64-bit values most significant byte first. Floats are
 * moved through a uint32_t as their bit pattern, so a float survives a put followed by a get bit
 * for bit.
 */
#pragma once

#include <cstdint>
#include <cstring>

// Big-endian numbers in byte buffers, as the accessories send them and as
// the capture database stores its blobs: floats travel as their IEEE-754
// single-precision bit pattern.
class BigEndian {
public:
    static void put16(uint8_t* out, uint16_t v)
    {
        out[0] = static_cast<uint8_t>(v >> 8);
        out[1] = static_cast<uint8_t>(v);
    }
    static void put32(uint8_t* out, uint32_t v)
    {
        // The shift of 24 - 8i puts the top byte first, so 0x12345678 is written as 12 34 56 78.
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
    static void put64(uint8_t* out, uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            out[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
    }
    static void putFloat(uint8_t* out, float v) { put32(out, floatBits(v)); }

    // in[0] is promoted to int before the shift, so its bits land in the high byte instead of
    // being dropped.
    static uint16_t get16(const uint8_t* in) { return static_cast<uint16_t>((in[0] << 8) | in[1]); }
    static uint32_t get32(const uint8_t* in)
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | in[i];
        return v;
    }
    static uint64_t get64(const uint8_t* in)
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | in[i];
        return v;
    }
    static float getFloat(const uint8_t* in) { return bitsFloat(get32(in)); }

    static uint32_t floatBits(float v)
    {
        uint32_t bits;
        // memcpy moves the raw bits without converting the value and without breaking aliasing
        // rules.
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    }
    static float bitsFloat(uint32_t bits)
    {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
};
