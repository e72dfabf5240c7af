/*
 * Assembles a beacon as one growing byte vector. The constructor lays down a fixed 36-byte header,
 * and the header setters overwrite fixed offsets in it. Each element call appends id, length and
 * body after what is already there, so elements appear in call order. parse copies the finished
 * bytes into a buffer of exactly their size for AccessPoint::fromInformationElements.
 */
#include "BeaconBuilder.h"

#include <cmath>
#include <stdexcept>

namespace {

// Low byte first: 0x1234 is written as 0x34 then 0x12.
void put16(BeaconBuilder::Bytes& out, uint16_t value)
{
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

void put32(BeaconBuilder::Bytes& out, uint32_t value)
{
    put16(out, uint16_t(value & 0xFFFF));
    put16(out, uint16_t(value >> 16));
}

// Cipher suite list: count then selectors.
void putSuites(BeaconBuilder::Bytes& out, const std::vector<BeaconBuilder::Bytes>& suites)
{
    // The count is the number of selectors, not of bytes; selectors are copied whole, with no
    // check that each has four bytes.
    put16(out, uint16_t(suites.size()));
    for (const auto& suite : suites)
        out.insert(out.end(), suite.begin(), suite.end());
}

} // namespace

// 36 zero bytes hold frame control and duration, destination at 4, source at 10, BSSID at 16, then
// sequence, timestamp and interval, and capability at 34. Fields no setter touches stay zero.
BeaconBuilder::BeaconBuilder() : frame_(36, 0)
{
    frame_[0] = 0x80; // management frame, subtype 8 (beacon)
    for (int i = 0; i < 6; ++i)
        frame_[4 + i] = 0xFF; // broadcast destination
    bssid({0x02, 0x11, 0x22, 0x33, 0x44, 0x55});
    frame_[10] = frame_[16];
    capability(0x0001); // ESS
}

BeaconBuilder& BeaconBuilder::frameControl(uint8_t firstByte)
{
    frame_[0] = firstByte;
    return *this;
}

BeaconBuilder& BeaconBuilder::bssid(std::initializer_list<uint8_t> address)
{
    // Checked before copying, so a wrong-sized address throws and leaves the frame unchanged.
    if (address.size() != 6)
        throw std::invalid_argument("a BSSID has six bytes");
    // Only offsets 16 to 21 change; the source address filled in by the constructor is not
    // updated.
    std::copy(address.begin(), address.end(), frame_.begin() + 16);
    return *this;
}

BeaconBuilder& BeaconBuilder::capability(uint16_t bits)
{
    frame_[34] = uint8_t(bits & 0xFF);
    frame_[35] = uint8_t(bits >> 8);
    return *this;
}

BeaconBuilder& BeaconBuilder::element(uint8_t id, const Bytes& body)
{
    // The length byte holds at most 255; a larger body would wrap it, so it is refused before
    // anything is appended.
    if (body.size() > 255)
        throw std::invalid_argument("element body too long");
    frame_.push_back(id);
    frame_.push_back(uint8_t(body.size()));
    frame_.insert(frame_.end(), body.begin(), body.end());
    return *this;
}

BeaconBuilder& BeaconBuilder::raw(const Bytes& bytes)
{
    frame_.insert(frame_.end(), bytes.begin(), bytes.end());
    return *this;
}

BeaconBuilder& BeaconBuilder::ssid(const std::string& name)
{
    return element(0, Bytes(name.begin(), name.end()));
}

BeaconBuilder& BeaconBuilder::rates(std::initializer_list<double> mbit, bool extended, bool basic)
{
    Bytes body;
    // Rates are stored in 500 kbit/s units, rounded: 5.5 Mbit/s becomes 11 and 54 becomes 108.
    // With basic set, 5.5 becomes 0x8B.
    for (double rate : mbit)
        body.push_back(uint8_t(std::lround(rate * 2)) | (basic ? 0x80 : 0x00));
    return element(extended ? 50 : 1, body);
}

BeaconBuilder& BeaconBuilder::ds(uint8_t channel)
{
    return element(3, {channel});
}

BeaconBuilder& BeaconBuilder::htCapabilities(uint16_t highestRate, const Bytes& mcsBitmask)
{
    // The bitmask fills body bytes 3 to 12, and bytes past ten are dropped. The highest rate goes
    // little-endian into bytes 13 and 14; everything else stays zero.
    Bytes body(26, 0);
    for (std::size_t i = 0; i < mcsBitmask.size() && i < 10; ++i)
        body[3 + i] = mcsBitmask[i];
    body[13] = uint8_t(highestRate & 0xFF);
    body[14] = uint8_t(highestRate >> 8);
    return element(45, body);
}

BeaconBuilder& BeaconBuilder::htOperation(uint8_t primary, uint8_t info)
{
    Bytes body(22, 0);
    body[0] = primary;
    body[1] = info;
    return element(61, body);
}

BeaconBuilder& BeaconBuilder::vhtCapabilities(uint32_t info, uint16_t rxMcsMap, uint16_t rxHighest,
                                              uint16_t txHighest)
{
    Bytes body;
    put32(body, info);
    put16(body, rxMcsMap);
    put16(body, rxHighest);
    put16(body, 0xFFFF); // transmit MCS map
    put16(body, txHighest);
    return element(191, body);
}

BeaconBuilder& BeaconBuilder::vhtOperation(uint8_t width, uint8_t segment0, uint8_t segment1)
{
    return element(192, {width, segment0, segment1, 0xFC, 0xFF});
}

BeaconBuilder& BeaconBuilder::heOperation()
{
    return element(255, {36, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
}

BeaconBuilder& BeaconBuilder::rsn(const std::vector<Bytes>& pairwise)
{
    Bytes body;
    put16(body, 1); // version
    const Bytes group = rsnSuite(4);
    body.insert(body.end(), group.begin(), group.end());
    putSuites(body, pairwise);
    putSuites(body, {rsnSuite(2)}); // AKM: PSK
    put16(body, 0);                 // RSN capabilities
    return element(48, body);
}

BeaconBuilder& BeaconBuilder::wpa(const std::vector<Bytes>& pairwise, uint16_t version)
{
    Bytes rest;
    put16(rest, version);
    const Bytes group = wpaSuite(2);
    rest.insert(rest.end(), group.begin(), group.end());
    putSuites(rest, pairwise);
    putSuites(rest, {wpaSuite(2)}); // AKM: PSK
    // Inserted at the front once the rest is built, so the body reads OUI, type 1, version, group,
    // then the pairwise and AKM lists.
    rest.insert(rest.begin(), 0x01); // type 1
    return vendor({0x00, 0x50, 0xF2}, rest);
}

BeaconBuilder& BeaconBuilder::wps()
{
    // Type 4, then one attribute: Wi-Fi Protected Setup state "configured".
    return vendor({0x00, 0x50, 0xF2}, {0x04, 0x10, 0x44, 0x00, 0x01, 0x02});
}

BeaconBuilder& BeaconBuilder::vendor(std::initializer_list<uint8_t> oui, const Bytes& rest)
{
    Bytes body(oui);
    body.insert(body.end(), rest.begin(), rest.end());
    return element(221, body);
}

std::unique_ptr<AccessPoint> BeaconBuilder::parse(uint8_t channel) const
{
    // A copy of exactly the frame's size, so an over-read leaves the buffer.
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[frame_.size()]);
    std::copy(frame_.begin(), frame_.end(), copy.get());
    // The copy is freed when parse returns; the frame's size is passed narrowed to uint32_t.
    return AccessPoint::fromInformationElements(copy.get(), uint32_t(frame_.size()), channel);
}
