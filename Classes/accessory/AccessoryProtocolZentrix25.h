#pragma once

#include <string>

#include "AccessoryProtocolCommon.h"
#include "BandCalibration.h"

// Product id 7: a spectrum analyzer for 2.4 GHz (256 bins) and 5 GHz (512
// bins) with an access-point scan of 64-byte records that carry channel-
// width details. The sweep stops while the device scans. No power meter,
// authentication or status. Its successor, product 10, derives from it.
class AccessoryProtocolZentrix25 : public AccessoryProtocolCommon {
public:
    static constexpr uint8_t kProductId = 7;
    static constexpr uint32_t kInfoLength = 56;
    static constexpr uint32_t kSettingsLength = 8;
    static constexpr uint8_t kMaxRecords = 20;
    static constexpr uint8_t kCapable = 0x53; // "S" in a capability byte

    bool supportsSsidList() override { return _state.ssidList; }
    int parseInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info) override;
    int buildSettingsCommand(uint8_t* buffer, uint32_t capacity, AppState* state) override;
    int settingsCommandLength() override { return kSettingsLength; }
    int parseSpectrum(const uint8_t* packet, uint32_t length, float* bins, uint32_t size, uint32_t* count,
                      uint8_t* bandCode, uint8_t* segment) override
    {
        return parseBandSpectrum(packet, length, bins, size, count, bandCode, segment, _state.calibration, 2);
    }
    int parseSsidList(const uint8_t* packet, uint32_t length, bool* startNotice, bool* scanComplete,
                      AccessPointList* list) override;
    // The scan kind and channels are not part of this model's request.
    int buildSsidRequest(uint8_t* buffer, uint32_t capacity, int, std::vector<uint8_t>) override
    {
        return buildShortRequest(buffer, capacity, TypeSsidList);
    }
    int ssidRequestLength() override { return 3; }
    std::string description() override;

    // The spectrum packet (type 5) of products 7, 10 and 12: byte 1 bits 3-0
    // the segment, byte 2 the band selector (0 2.4 GHz, 256 bins; 1 5 GHz,
    // 512; 2 6 GHz, 768, when `selectors` is 3), bins from byte 4. A 4-byte
    // packet whose bits 2-0 of byte 1 read 1 is a notice without bins.
    static int parseBandSpectrum(const uint8_t* packet, uint32_t length, float* bins, uint32_t size,
                                 uint32_t* count, uint8_t* bandCode, uint8_t* segment,
                                 const BandCalibration* calibration, int selectors);
    // Its length: 4 for a notice (bits 2-0 of byte 1 not all 0 and exactly
    // 4 bytes held), else 4 + bins by the selector, -99 for another one.
    static int bandSpectrumLength(const uint8_t* bytes, uint32_t count, int selectors);

protected:
    int typeLength(const uint8_t* bytes, uint32_t count) override;

    // The discovery fields products 7 and 10 share (bytes 8-52) besides
    // the identity.
    struct DualBandState {
        bool ssidList = true;
        bool band2_4GHz = false;
        bool band5GHz = false;
        BandCalibration calibration[2]; // 2.4 GHz, 5 GHz
    };

    // The checks and the shared fields of a discovery packet of `length`
    // bytes and product `productId`; with `info`, every field of it as
    // product 7 describes it.
    int parseDualBandInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info, uint32_t expectedLength,
                          uint8_t productId);
    // The settings command's band byte: 1 for the 5 GHz band, else 0.
    static uint8_t bandByte(AppState* state);
    // The description of both models; `spectrumLabel` starts the two
    // spectrum lines, and the silicon id line comes with `withSiliconId`.
    std::string describeDualBand(const char* name, const char* spectrumLabel, bool withSiliconId) const;

    DualBandState _state;
};
