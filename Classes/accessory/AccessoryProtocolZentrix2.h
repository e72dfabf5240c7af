#pragma once

#include "AccessoryProtocol.h"
#include "BandCalibration.h"

// Product id 6: a 2.4 GHz spectrum of 256 bins in one packet, a power meter
// with blocks of 1000 samples in one packet, and an access-point scan of
// 64-byte records that runs while the sweep goes on.
class AccessoryProtocolZentrix2 : public AccessoryProtocol {
public:
    static constexpr uint8_t kProductId = 6;
    static constexpr uint32_t kInfoLength = 60;
    static constexpr uint32_t kPowerLength = 1254;
    static constexpr uint32_t kSpectrumLength = 260;
    static constexpr uint32_t kSettingsLength = 20;
    static constexpr uint32_t kSamplesPerBlock = 1000;
    static constexpr uint32_t kBins = 256;
    static constexpr int kFastTimeScaleCount = 4;
    static constexpr int kDecimationReferenceScale = 4;

    void reset() override {}
    int packetLength(const uint8_t* bytes, uint32_t count) override;
    bool isPolled() override { return false; }
    bool supportsSsidList() override { return _ssidList; }
    bool supportsSpectrum() override { return _spectrum; }
    bool supportsPower() override { return _power; }
    int spectrumSegmentCount(int) override { return 1; }
    int powerSegmentCount() override { return 1; }
    int reserved9() override { return 0; }
    int reserved10() override { return 0; }
    int parseInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info) override;
    int parseAck(const uint8_t* packet, uint32_t length) override { return checkAck(packet, length, 3, TypeAck); }
    int buildSettingsCommand(uint8_t* buffer, uint32_t capacity, AppState* state) override;
    int settingsCommandLength() override { return kSettingsLength; }
    int parsePowerSamples(const uint8_t* packet, uint32_t length, float* samples, uint32_t size, uint32_t* count,
                          uint8_t* segment, bool* triggered) override;
    int buildPowerRequest(uint8_t* buffer, uint32_t capacity) override
    {
        return buildShortRequest(buffer, capacity, TypePower);
    }
    int powerRequestLength() override { return 3; }
    int parseSpectrum(const uint8_t* packet, uint32_t length, float* bins, uint32_t size, uint32_t* count,
                      uint8_t* bandCode, uint8_t* segment) override;
    int buildSpectrumRequest(uint8_t* buffer, uint32_t capacity) override
    {
        return buildShortRequest(buffer, capacity, TypeSpectrum);
    }
    int spectrumRequestLength() override { return 3; }
    int parseSsidList(const uint8_t* packet, uint32_t length, bool* startNotice, bool* scanComplete,
                      AccessPointList* list) override;
    // The scan kind and channels are not part of this model's request.
    int buildSsidRequest(uint8_t* buffer, uint32_t capacity, int, std::vector<uint8_t>) override
    {
        return buildShortRequest(buffer, capacity, TypeSsidList);
    }
    int ssidRequestLength() override { return 3; }
    int parseStopAck(const uint8_t* packet, uint32_t length) override
    {
        return checkAck(packet, length, 4, TypeStopAck);
    }
    int buildStopCommand(uint8_t* buffer, uint32_t capacity) override
    {
        return buildShortRequest(buffer, capacity, TypeStopAck);
    }
    int stopCommandLength() override { return 3; }
    int parseHandshakeReply(const uint8_t*, uint32_t, bool*) override { return kParseNotDecoded; }
    int buildHandshakeChallenge(uint8_t*, uint32_t) override { return -1; }
    int handshakeChallengeLength() override { return 0; }
    int parseStatus(const uint8_t*, uint32_t, float*) override { return kParseNotDecoded; }
    int buildStatusRequest(uint8_t*, uint32_t) override { return -1; }
    int statusRequestLength() override { return 0; }
    bool deinterleave(float* values, uint32_t valueCount, const uint8_t* numbers, uint32_t numberCount) override
    {
        return deinterleaveByBlocks(values, valueCount, numbers, numberCount);
    }
    std::string description() override;

private:
    uint8_t _product = 0;
    uint8_t _version = 0;
    uint8_t _candidate = 0;
    uint8_t _rfPaths = 0;
    uint8_t _triggerCount = 0;
    uint8_t _samplesPerMicrosecond = 0;
    uint8_t _fpgaProtocol = 0;
    uint8_t _fpgaVersion = 0;
    std::string _siliconId;
    bool _ssidList = true;
    bool _spectrum = false;
    bool _power = false;
    bool _secondSpectrum = false;
    BandCalibration _spectrumCalibration { 1.0f, 0.0f, -100.0f, 0 };
    BandCalibration _powerCalibration { 1.0f, 0.0f, -100.0f, 0 };
    uint8_t _settingsCounter = 0;
};
