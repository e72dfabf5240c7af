/*
 * Declares the product-6 protocol on top of AccessoryProtocolCommon. parseInfo fills the private
 * capability and calibration members, which supportsSsidList, supportsPower and the parsing
 * methods then read. Power and scan requests are 3-byte short requests that carry only the packet
 * type.
 */
#pragma once

#include "AccessoryProtocolCommon.h"
#include "BandCalibration.h"

// Product id 6: a 2.4 GHz spectrum of 256 bins in one packet, a power meter
// with blocks of 1000 samples in one packet, and an access-point scan of
// 64-byte records that runs while the sweep goes on.
class AccessoryProtocolZentrix2 : public AccessoryProtocolCommon {
public:
    static constexpr uint8_t kProductId = 6;
    static constexpr uint32_t kInfoLength = 60;
    static constexpr uint32_t kPowerLength = 1254;
    static constexpr uint32_t kSpectrumLength = 260;
    static constexpr uint32_t kSettingsLength = 20;
    static constexpr uint32_t kSamplesPerBlock = 1000;
    static constexpr uint32_t kBins = 256;
    // Time-scale indexes below this select rolling power mode in buildSettingsCommand.
    static constexpr int kFastTimeScaleCount = 4;
    // The scale code that rolling mode sends, giving 17 - 4 = 13 in settings byte 5.
    static constexpr int kDecimationReferenceScale = 4;

    bool supportsSsidList() override { return _ssidList; }
    bool supportsPower() override { return _power; }
    int parseInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info) override;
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
    int parseSsidList(const uint8_t* packet, uint32_t length, bool* startNotice, bool* scanComplete,
                      AccessPointList* list) override;
    // The scan kind and channels are not part of this model's request.
    int buildSsidRequest(uint8_t* buffer, uint32_t capacity, int, std::vector<uint8_t>) override
    {
        return buildShortRequest(buffer, capacity, TypeSsidList);
    }
    int ssidRequestLength() override { return 3; }
    std::string description() override;

protected:
    // Sizes an incoming packet from its type; only the SSID list also needs byte 2.
    int typeLength(const uint8_t* bytes, uint32_t count) override;

private:
    uint8_t _rfPaths = 0;
    uint8_t _triggerCount = 0;
    uint8_t _samplesPerMicrosecond = 0;
    uint8_t _fpgaProtocol = 0;
    uint8_t _fpgaVersion = 0;
    // Starts true and parseInfo sets it true again, so the scan is always offered.
    bool _ssidList = true;
    bool _power = false;
    bool _secondSpectrum = false;
    // Both calibrations keep the defaults given here until parseInfo reads the discovery packet.
    BandCalibration _spectrumCalibration { 1.0f, 0.0f, -100.0f, 0 };
    BandCalibration _powerCalibration { 1.0f, 0.0f, -100.0f, 0 };
};
