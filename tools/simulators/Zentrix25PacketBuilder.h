#pragma once

#include <cstdint>
#include <vector>

#include "Zentrix2PacketBuilder.h"

// The device packets of the Zentrix25 model (product id 7); its discovery
// layout (bytes 0-55) is also the start of product 10's.
class Zentrix25PacketBuilder {
public:
    struct BandPair {
        float multiplier;
        float offset;
        uint8_t rawNoise;
    };
    struct Info {
        uint8_t product = 7;
        uint8_t version = 4;
        uint8_t candidate = 2;
        bool accessPoints = true;
        bool band2_4GHz = true;
        bool band5GHz = true;
        uint8_t siliconId[12] = { 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0x06, 0x17, 0x28, 0x39, 0x4A, 0x5B };
        BandPair calibration2_4GHz = { 0.5f, -120.0f, 30 };
        BandPair calibration5GHz = { 0.4f, -110.0f, 25 };
    };

    // The discovery packet of `length` bytes (56 for product 7).
    static std::vector<uint8_t> info(const Info& info, size_t length = 56);
    // A spectrum packet: selector 0 (256 bins), 1 (512) or 2 (768), from byte 4.
    static std::vector<uint8_t> spectrum(uint8_t selector, const uint8_t* raw, int segment = 0);
    // The 4-byte notice that a sweep has started.
    static std::vector<uint8_t> notice();
    // A list page; `started` sets bit 0 of byte 1.
    static std::vector<uint8_t> ssidList(const std::vector<Zentrix2PacketBuilder::Record>& records, bool started);
};
