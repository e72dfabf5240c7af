#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The device packets of the Zentrix2 model (product id 6) as the accessory
// sends them, and the 64-byte access-point records that product 7 shares.
class Zentrix2PacketBuilder {
public:
    struct Info {
        uint8_t product = 6;
        uint8_t version = 2;
        uint8_t candidate = 1;
        uint8_t rfPaths = 1;
        uint8_t triggerCount = 2;
        uint8_t samplesPerMicrosecond = 10;
        bool spectrum = true;
        bool power = true;
        uint8_t fpgaProtocol = 3;
        uint8_t fpgaVersion = 7;
        uint8_t siliconId[17] = { 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x10,
                                  0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x5A };
        float powerMultiplier = 0.25f;
        float powerOffset = -65.0f; // as sent; the model takes 5 dB off
        float spectrumMultiplier = 0.5f;
        float spectrumOffset = -120.0f;
        uint8_t rawNoiseFloor = 20;
    };

    // One access-point record; byte 63 is chosen so that the 64 bytes add
    // up to 0 modulo 256 (add `checksumError` to spoil it).
    struct Record {
        uint8_t channel = 6;
        int16_t rssi = -50;
        uint8_t bssid[6] = { 0x00, 0x11, 0x22, 0x33, 0x44, 0x55 };
        uint16_t htInfo = 0x0800; // width code 2 (20 MHz)
        std::string ssid = "net";
        int ssidLength = -1; // -1: the SSID's own length
        uint8_t mode = 2;
        bool band5GHz = false;
        uint8_t networkType = 0;
        uint8_t centreSegment0 = 0;
        uint8_t centreSegment1 = 0;
        uint32_t securityFlags = 0;
        uint32_t maxRate = 54000;
        uint8_t checksumError = 0;
    };

    // The 60-byte discovery packet.
    static std::vector<uint8_t> info(const Info& info);
    // A 260-byte spectrum packet of 256 raw bins.
    static std::vector<uint8_t> spectrum(const uint8_t* raw256);
    // A 1254-byte power packet of 1000 raw samples.
    static std::vector<uint8_t> powerBlock(const uint8_t* raw1000, bool trigger);
    static std::vector<uint8_t> record(const Record& record);
    // A type-7 list: AA, the type with `flags` in bits 4-0, the record count,
    // `status`, then the records.
    static std::vector<uint8_t> ssidList(const std::vector<Record>& records, uint8_t status, uint8_t flags = 0);
};
