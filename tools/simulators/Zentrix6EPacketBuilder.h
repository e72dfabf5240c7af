#pragma once

#include <cstdint>
#include <vector>

#include "DeviceAuthentication.h"
#include "Zentrix25PacketBuilder.h"

// The device packets of the Zentrix6E model (product id 12) and the
// handshake reply that products 10 and 12 send.
class Zentrix6EPacketBuilder {
public:
    struct Info {
        uint8_t version = 1;
        uint8_t candidate = 3;
        uint8_t siliconId[12] = { 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC };
        Zentrix25PacketBuilder::BandPair calibration2_4GHz = { 0.5f, -120.0f, 30 };
        Zentrix25PacketBuilder::BandPair calibration5GHz = { 0.4f, -110.0f, 25 };
        uint8_t material[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }; // before enciphering
    };

    // The 68-byte discovery packet; the material is enciphered with `key`
    // as the device does (sent as it is without a key).
    static std::vector<uint8_t> info(const Info& info, const DeviceAuthentication::Key* key);
    // The 4-byte type-0 reply carrying `verdict`.
    static std::vector<uint8_t> handshakeReply(uint8_t verdict);
    // The device's check of a challenge: the 16 bytes deciphered with `key`
    // are the ones built from `material`.
    static bool challengeMatches(const std::vector<uint8_t>& challenge, const uint8_t* material,
                                 const DeviceAuthentication::Key& key);
    // Material as the device sends it: both 8-byte blocks enciphered.
    static void encipherMaterial(uint8_t* material, const DeviceAuthentication::Key* key);
};
