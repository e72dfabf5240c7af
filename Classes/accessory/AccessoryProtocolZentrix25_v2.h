#pragma once

#include <memory>
#include <vector>

#include "AccessoryProtocolZentrix25.h"

class DeviceAuthentication;

// Product id 10, the successor of product 7: the same spectrum packets, plus
// the device authentication, a battery status, a zoom window in its
// settings, and an access-point scan answered by a segmented, CRC-checked
// stream of raw 802.11 beacon frames. The scan command and the scan results
// are little-endian.
class AccessoryProtocolZentrix25_v2 : public AccessoryProtocolZentrix25 {
public:
    static constexpr uint8_t kProductId = 10;
    static constexpr uint32_t kInfoLength = 72;
    static constexpr uint32_t kSettingsLength = 12;
    static constexpr uint32_t kScanRequestLength = 244;
    static constexpr uint32_t kSegmentHeaderLength = 8;
    static constexpr uint32_t kMaxSegmentPayload = 10000;
    static constexpr uint32_t kResultHeaderLength = 28;
    static constexpr uint32_t kRecordHeaderLength = 84;
    static constexpr uint32_t kMaterialAt = 56;
    // The 5 GHz channels of the scan command's mask, bit k for entry k.
    static const uint8_t k5GHzChannels[25];

    AccessoryProtocolZentrix25_v2();
    ~AccessoryProtocolZentrix25_v2() override;

    int parseInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info) override;
    int buildSettingsCommand(uint8_t* buffer, uint32_t capacity, AppState* state) override;
    int settingsCommandLength() override { return kSettingsLength; }
    int parseSsidList(const uint8_t* packet, uint32_t length, bool* startNotice, bool* scanComplete,
                      AccessPointList* list) override;
    int buildSsidRequest(uint8_t* buffer, uint32_t capacity, int scanKind, std::vector<uint8_t> channels) override;
    int ssidRequestLength() override { return kScanRequestLength; }
    int buildStopCommand(uint8_t* buffer, uint32_t capacity) override;
    int stopCommandLength() override { return 4; }
    int parseHandshakeReply(const uint8_t* packet, uint32_t length, bool* accept) override;
    int buildHandshakeChallenge(uint8_t* buffer, uint32_t capacity) override;
    int handshakeChallengeLength() override;
    int parseStatus(const uint8_t* packet, uint32_t length, float* volts) override;
    int buildStatusRequest(uint8_t* buffer, uint32_t capacity) override
    {
        return buildShortRequest(buffer, capacity, TypeStatus);
    }
    int statusRequestLength() override { return 3; }
    std::string description() override;

    // CRC-16/ARC (polynomial 0x8005 reflected, initial 0, no final XOR); 0
    // for no bytes.
    static uint16_t crc16Arc(const uint8_t* bytes, uint32_t count);

protected:
    int typeLength(const uint8_t* bytes, uint32_t count) override;

private:
    // Decodes a joined scan result into `list`.
    static void decodeScanResult(const std::vector<uint8_t>& result, AccessPointList* list);

    int _segmentsReceived = 0;
    std::vector<uint8_t> _assembly;
    std::unique_ptr<DeviceAuthentication> _authentication;
};
