#pragma once

#include <cstdint>
#include <vector>

// The device packets of the Zentrix model (product id 2): discovery, power
// sample segments and spectrum segments, as the accessory sends them.
class ZentrixPacketBuilder {
public:
    struct Info {
        uint8_t product = 2;
        uint8_t version = 3;
        uint8_t candidate = 1;
        uint8_t triggerCount = 2;
        uint8_t samplesPerMicrosecond = 1;
        bool spectrum = true;
        bool power = true;
        uint8_t fpgaProtocol = 4;
        uint8_t fpgaVersion = 5;
        float attenuation[8] = { 0.0f, 4.1f, 8.2f, 12.3f, 16.4f, 20.5f, 24.6f, 28.7f };
        float powerMultiplier = 0.25f;
        float powerOffset = -70.0f;
        float spectrumMultiplier = 0.5f; // sent, but the model uses its own
        float spectrumOffset = -110.0f;
        uint32_t discoveryWord = 0x01020304;
        uint8_t rawNoiseFloor = 20;
    };

    static constexpr int kBinsPerSweep = 100;
    static constexpr int kSamplesPerBlock = 240;

    // The 68-byte discovery packet.
    static std::vector<uint8_t> info(const Info& info);
    // One spectrum segment (52 bytes) of 50 raw bins.
    static std::vector<uint8_t> spectrumSegment(int segment, const uint8_t* raw50);
    // One power segment (62 bytes) of 40 raw samples.
    static std::vector<uint8_t> powerSegment(int segment, bool trigger, const uint8_t* raw40);

    // A whole 100-bin sweep as its two interleaved segments, segment 0
    // first: segment s carries bins s, s + 2, s + 4, ...
    static std::vector<uint8_t> sweep(const uint8_t* raw100);
    // A whole 240-sample block as six interleaved segments of 40 (segment s
    // carries samples s, s + 6, s + 12, ...), in order; the trigger flag is
    // set on every segment when trigger is true.
    static std::vector<uint8_t> powerBlock(const uint8_t* raw240, bool trigger);
};
