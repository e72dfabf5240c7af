#pragma once

#include <string>

#include "AccessoryProtocolCommon.h"
#include "BandCalibration.h"

// Product id 11, the sub-1-GHz analyzers: one variant covers 779-928 MHz,
// the other 300-460 MHz, as the discovery packet says. 256-bin sweeps of one
// packet each; the settings select the sub-band region. No power meter,
// access-point scan, status or authentication.
class AccessoryProtocolZentrixS1G : public AccessoryProtocolCommon {
public:
    static constexpr uint8_t kProductId = 11;
    static constexpr uint32_t kInfoLength = 40;
    static constexpr uint32_t kSpectrumLength = 260;
    static constexpr uint32_t kSettingsLength = 72;
    static constexpr uint32_t kBins = 256;

    bool supportsSsidList() override { return _ssidList; }
    int parseInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info) override;
    int buildSettingsCommand(uint8_t* buffer, uint32_t capacity, AppState* state) override;
    int settingsCommandLength() override { return kSettingsLength; }
    int parseSpectrum(const uint8_t* packet, uint32_t length, float* bins, uint32_t size, uint32_t* count,
                      uint8_t* bandCode, uint8_t* segment) override;
    std::string description() override;

    // The settings command's region byte for a `subBand`: 1 and 7 give 1,
    // 2 to 5 themselves, anything else 0.
    static uint8_t regionCode(uint8_t subBand);

protected:
    int typeLength(const uint8_t* bytes, uint32_t count) override;

private:
    bool _ssidList = true;
    bool _band900MHz = false; // 779-928 MHz
    bool _band433MHz = false; // 300-460 MHz
    BandCalibration _calibration;
};
