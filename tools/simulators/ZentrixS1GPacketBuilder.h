#pragma once

#include <cstdint>
#include <vector>

// The device packets of the ZentrixS1G model (product id 11).
class ZentrixS1GPacketBuilder {
public:
    struct Info {
        uint8_t version = 1;
        uint8_t candidate = 1;
        bool band900MHz = true; // 779-928 MHz
        bool band433MHz = false; // 300-460 MHz
        uint8_t siliconId[12] = { 0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07 };
        float multiplier = 0.5f;
        float offset = -130.0f;
        uint8_t rawNoise = 20;
    };

    // The 40-byte discovery packet.
    static std::vector<uint8_t> info(const Info& info);
    // A 260-byte sweep of 256 raw bins.
    static std::vector<uint8_t> spectrum(const uint8_t* raw256, int segment = 0);
};
