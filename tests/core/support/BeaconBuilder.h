#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/AccessPoint.h"

// Builds 802.11 beacon frames byte by byte for the parser's tests, the
// fuzzer's seed corpus and nothing else. Multi-byte fields are written
// little-endian, as on the air. Elements are appended in call order.
class BeaconBuilder {
public:
    using Bytes = std::vector<uint8_t>;

    BeaconBuilder();

    BeaconBuilder& frameControl(uint8_t firstByte);
    BeaconBuilder& bssid(std::initializer_list<uint8_t> address);
    BeaconBuilder& capability(uint16_t bits);

    // Any element; the length byte is the body's size (at most 255).
    BeaconBuilder& element(uint8_t id, const Bytes& body);
    // Bytes appended as they are (for headers that run past the frame).
    BeaconBuilder& raw(const Bytes& bytes);

    BeaconBuilder& ssid(const std::string& name);
    // Element 1 (or 50 with extended) from rates in Mbit/s; `basic` marks
    // every rate with the basic-rate bit.
    BeaconBuilder& rates(std::initializer_list<double> mbit, bool extended = false, bool basic = false);
    BeaconBuilder& ds(uint8_t channel);
    // HT capabilities: highest supported data rate (Mbit/s) and the MCS
    // bitmask (ten bytes; fewer are zero-filled).
    BeaconBuilder& htCapabilities(uint16_t highestRate, const Bytes& mcsBitmask = {});
    BeaconBuilder& htOperation(uint8_t primary, uint8_t info);
    BeaconBuilder& vhtCapabilities(uint32_t info, uint16_t rxMcsMap, uint16_t rxHighest = 0, uint16_t txHighest = 0);
    BeaconBuilder& vhtOperation(uint8_t width, uint8_t segment0, uint8_t segment1);
    BeaconBuilder& heOperation();
    // Suite selectors are four bytes: OUI then type.
    BeaconBuilder& rsn(const std::vector<Bytes>& pairwise);
    BeaconBuilder& wpa(const std::vector<Bytes>& pairwise, uint16_t version = 1);
    BeaconBuilder& wps();
    BeaconBuilder& vendor(std::initializer_list<uint8_t> oui, const Bytes& rest);

    const Bytes& bytes() const { return frame_; }
    std::unique_ptr<AccessPoint> parse(uint8_t channel = 1) const;

    // Suite selectors.
    static Bytes rsnSuite(uint8_t type) { return {0x00, 0x0F, 0xAC, type}; }
    static Bytes wpaSuite(uint8_t type) { return {0x00, 0x50, 0xF2, type}; }

private:
    Bytes frame_;
};
