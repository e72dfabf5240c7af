#pragma once

#include <memory>
#include <string>

#include "AccessoryProtocolCommon.h"
#include "BandCalibration.h"

class DeviceAuthentication;

// Product id 12: a spectrum analyzer for 2.4 GHz (256 bins), 5 GHz (512) and
// 6 GHz (768) that must pass the device authentication before it is
// configured. Its 400-byte settings block programs the device's sweep
// segments for the chosen band and an optional zoom window. No power meter,
// access-point scan or status.
class AccessoryProtocolZentrix6E : public AccessoryProtocolCommon {
public:
    static constexpr uint8_t kProductId = 12;
    static constexpr uint32_t kInfoLength = 68;
    static constexpr uint32_t kSettingsLength = 400;
    static constexpr uint32_t kMaterialAt = 52;

    AccessoryProtocolZentrix6E();
    ~AccessoryProtocolZentrix6E() override;

    int parseInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info) override;
    int buildSettingsCommand(uint8_t* buffer, uint32_t capacity, AppState* state) override;
    int settingsCommandLength() override { return kSettingsLength; }
    int parseSpectrum(const uint8_t* packet, uint32_t length, float* bins, uint32_t size, uint32_t* count,
                      uint8_t* bandCode, uint8_t* segment) override;
    int buildStopCommand(uint8_t* buffer, uint32_t capacity) override;
    int stopCommandLength() override { return 4; }
    int parseHandshakeReply(const uint8_t* packet, uint32_t length, bool* accept) override;
    int buildHandshakeChallenge(uint8_t* buffer, uint32_t capacity) override;
    int handshakeChallengeLength() override;
    std::string description() override;

protected:
    int typeLength(const uint8_t* bytes, uint32_t count) override;

private:
    bool _bands[3] = { false, false, false }; // 2.4, 5, 6 GHz
    BandCalibration _calibration[3];          // 2.4, 5, 6 GHz
    std::unique_ptr<DeviceAuthentication> _authentication;
};
