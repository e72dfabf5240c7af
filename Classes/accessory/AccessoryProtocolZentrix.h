/*
 * Declares the polled protocol of the oldest model. Its discovery fields live in private members,
 * which the capability queries and the description read back. Every reading starts with a 3-byte
 * request from buildPowerRequest or buildSpectrumRequest, and the reply comes as a fixed number of
 * segments. Two spectrum segments of 50 bins make the 100-bin sweep, and six power segments of 40
 * samples make a 240-sample block. The protocol has no stop, so the stop methods report nothing
 * decoded, -1 and a length of 0.
 */
#pragma once

#include <vector>

#include "AccessoryProtocol.h"

// The oldest model, product id 2: a 2.4 GHz spectrum of 100 bins sent as two
// interleaved segments of 50, and a power meter whose 240-sample blocks come
// as six segments of 40. Every reading is asked for (polled); no scan, stop,
// status or authentication.
class AccessoryProtocolZentrix : public AccessoryProtocol {
public:
    static constexpr uint8_t kProductId = 2;
    static constexpr uint32_t kInfoLength = 68;
    static constexpr uint32_t kPowerLength = 62;
    static constexpr uint32_t kAckLength = 3;
    static constexpr uint32_t kSpectrumLength = 52;
    static constexpr uint32_t kSettingsLength = 32;
    static constexpr uint32_t kSamplesPerPacket = 40;
    static constexpr uint32_t kBinsPerPacket = 50;
    static constexpr int kSamplesPerBlock = 240;
    // Number of entries in kTimeScales. The product-6 protocol reuses this table and clamps its
    // index to 0-17 before reading it.
    static constexpr int kTimeScaleCount = 18;
    static constexpr int kFastTimeScaleCount = 4;
    // The spectrum calibration in force, whatever the discovery packet says.
    static constexpr float kSpectrumMultiplier = 0.36290324f;
    static constexpr float kSpectrumOffset = -100.0f;
    static const float kTimeScales[kTimeScaleCount];

    AccessoryProtocolZentrix() = default;

    int packetLength(const uint8_t* bytes, uint32_t count) override;
    bool isPolled() override { return true; }
    bool supportsSsidList() override { return false; }
    // Both capabilities report false as constructed, until _spectrum or _power is set.
    bool supportsSpectrum() override { return _spectrum; }
    bool supportsPower() override { return _power; }
    // The band argument is ignored: every sweep comes as two segments, whatever the band.
    int spectrumSegmentCount(int) override { return 2; }
    int powerSegmentCount() override { return 6; }
    int parseInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info) override;
    int parseAck(const uint8_t* packet, uint32_t length) override;
    int buildSettingsCommand(uint8_t* buffer, uint32_t capacity, AppState* state) override;
    int settingsCommandLength() override { return kSettingsLength; }
    int parsePowerSamples(const uint8_t* packet, uint32_t length, float* samples, uint32_t size, uint32_t* count,
                          uint8_t* segment, bool* triggered) override;
    int buildPowerRequest(uint8_t* buffer, uint32_t capacity) override;
    int powerRequestLength() override { return 3; }
    int parseSpectrum(const uint8_t* packet, uint32_t length, float* bins, uint32_t size, uint32_t* count,
                      uint8_t* bandCode, uint8_t* segment) override;
    int buildSpectrumRequest(uint8_t* buffer, uint32_t capacity) override;
    int spectrumRequestLength() override { return 3; }
    int parseStopAck(const uint8_t*, uint32_t) override { return kParseNotDecoded; }
    // With no stop command, callers get -1 and a length of 0 instead of bytes to send.
    int buildStopCommand(uint8_t*, uint32_t) override { return -1; }
    int stopCommandLength() override { return 0; }
    bool deinterleave(float* values, uint32_t valueCount, const uint8_t* numbers, uint32_t numberCount) override;
    std::string description() override;

private:
    uint8_t _product = 0;
    uint8_t _version = 0;
    uint8_t _candidate = 0;
    uint8_t _triggerCount = 0;
    uint8_t _samplesPerMicrosecond = 0;
    uint8_t _fpgaProtocol = 0;
    uint8_t _fpgaVersion = 0;
    bool _spectrum = false;
    bool _power = false;
    bool _secondSpectrum = false;
    float _spectrumMultiplier = 1.0f;
    float _spectrumOffset = 1.0f;
    float _noiseFloor = -100.0f;
    uint8_t _rawNoiseFloor = 0;
    float _powerMultiplier = 1.0f;
    float _powerOffset = 0.0f;
    uint8_t _settingsCounter = 0;
    std::vector<float> _attenuation;
};
