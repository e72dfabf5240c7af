#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DeviceAuthentication.h"
#include "Zentrix25PacketBuilder.h"

// The device packets of the Zentrix25_v2 model (product id 10): discovery
// with authentication material, battery status and the segmented scan
// results of raw 802.11 beacon frames (little-endian, CRC-16/ARC checked).
class Zentrix25v2PacketBuilder {
public:
    // One frame as the device heard it.
    struct Heard {
        uint8_t channel = 6;
        int32_t rssi = -50;
        std::vector<uint8_t> frame;
    };

    // The 72-byte discovery packet: the layout of product 7 with product id
    // 10 and the material (enciphered with `key` as the device does) at 56.
    static std::vector<uint8_t> info(const Zentrix25PacketBuilder::Info& info, const uint8_t* material,
                                     const DeviceAuthentication::Key* key);
    // The 4-byte status packet.
    static std::vector<uint8_t> status(uint16_t millivolts);
    // A scan result: version 1, the record area's length at 24-27, then per
    // frame an 84-byte header (channel at 8, level at 32-35, frame length at
    // 82-83) and the frame.
    static std::vector<uint8_t> scanResult(const std::vector<Heard>& heard);
    // One segment: header with index, count, payload length and CRC, then
    // the payload. `started` marks the notice that a scan has begun.
    static std::vector<uint8_t> segment(uint8_t index, uint8_t count, const uint8_t* payload, size_t length,
                                        bool started = false);
    // A result cut into segments of at most `segmentSize` payload bytes.
    static std::vector<std::vector<uint8_t>> segments(const std::vector<uint8_t>& result, size_t segmentSize);
    // A minimal beacon frame: ESS capability, the SSID, 802.11b rates and a
    // DS element for `channel`.
    static std::vector<uint8_t> beacon(const uint8_t* bssid, const std::string& ssid, uint8_t channel);
};
