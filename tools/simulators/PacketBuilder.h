#pragma once

#include <cstdint>
#include <vector>

// Device-side packets, as an accessory sends them: for tests, the demo
// recordings and anything else that must speak the protocol from the
// device's end. Multi-byte fields are big-endian.
class PacketBuilder {
public:
    // Byte 1 of a device packet.
    static uint8_t header(int type, bool flag, int segment);
    // Nearest raw byte of a level through a calibration, held to 0..255 (NaN
    // gives 0).
    static uint8_t rawLevel(float dBm, float multiplier, float offset);

    // Settings acknowledgement: AA 40 00.
    static std::vector<uint8_t> ack();
    // Stop acknowledgement: AA C0 00 00.
    static std::vector<uint8_t> stopAck();

    static void appendFloat(std::vector<uint8_t>& out, float value);
    static void appendU32(std::vector<uint8_t>& out, uint32_t value);
};
