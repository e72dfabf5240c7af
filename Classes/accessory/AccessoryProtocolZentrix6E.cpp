/*
 * Speaks the product-12 protocol on top of the common base. typeLength frames incoming packets by
 * type. parseInfo checks the discovery packet and loads the silicon id, the per-band calibrations
 * and the authentication material. buildSettingsCommand turns the chosen band into one of three
 * sweep plans. Spectrum packets are decoded by the product-7 class's band helpers with this
 * class's three calibrations. The handshake goes to a DeviceAuthentication, built in the
 * constructor with the product id, which receives its material from parseInfo.
 */
#include "AccessoryProtocolZentrix6E.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "AccessoryProtocolZentrix25.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "BigEndian.h"
#include "DescriptionText.h"
#include "DeviceAuthentication.h"
#include "HardwareInfo.h"
#include "ZoomWindow.h"

namespace {

// One band's block of the settings command: the device's sweep-segment
// records and the band's frequency range for the zoom window.
struct SweepPlan {
    uint8_t bandCode;
    // Number of 24-byte records written from offset 4; records × binsPerRecord equals bins in
    // every plan (1 × 256, 8 × 64, 12 × 64).
    int records;
    uint16_t binsPerRecord;
    uint8_t byte6;
    uint8_t byte9to12[4];
    uint8_t byte13;
    uint8_t byte15;
    // Record r carries firstMHz + stepMHz × r, e.g. the 5 GHz plan's last record (r = 7) gives
    // 4345 + 90 × 7 = 4975.
    uint32_t firstMHz;
    uint32_t stepMHz;
    // Total bin count, written at offset 388; bins − 1 is the last bin index handed to the zoom
    // window.
    uint16_t bins;
    float startMHz;
    float stopMHz;
};

// Indexed 0, 1, 2 for 2.4, 5 and 6 GHz, matching each plan's bandCode.
const SweepPlan kPlans[3] = {
    { 0, 1, 256, 0xEE, { 0x7A, 0x2F, 0x00, 0x07 }, 0, 16, 1600, 0, 256, 2400.0f, 2500.0f },
    { 1, 8, 64, 0xBC, { 0x7A, 0x1F, 0x00, 0x07 }, 1, 10, 4345, 90, 512, 5145.0f, 5865.0f },
    { 2, 12, 64, 0xEE, { 0x7A, 0x0F, 0x00, 0x07 }, 1, 10, 5125, 100, 768, 5925.0f, 7125.0f },
};

} // namespace

AccessoryProtocolZentrix6E::AccessoryProtocolZentrix6E()
    : _authentication(std::make_unique<DeviceAuthentication>(kProductId))
{
}

AccessoryProtocolZentrix6E::~AccessoryProtocolZentrix6E() = default;

int AccessoryProtocolZentrix6E::typeLength(const uint8_t* bytes, uint32_t count)
{
    uint32_t length = 0;
    // Only spectrum packets use `count`: their length comes from the product-7 band helper for
    // three bands, while unknown types return kUndefinedType.
    switch (packetType(bytes)) {
    case TypeHandshake: length = DeviceAuthentication::kReplyLength; break;
    case TypeAck: length = 3; break;
    case TypeInfo: length = kInfoLength; break;
    case TypeSpectrum: return AccessoryProtocolZentrix25::bandSpectrumLength(bytes, count, 3);
    case TypeStopAck: length = 4; break;
    default:
        return kUndefinedType;
    }
    return static_cast<int>(length);
}

int AccessoryProtocolZentrix6E::parseInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info)
{
    // Any result other than kParsed from the shared length and product check is returned
    // unchanged, and nothing below runs.
    const int check = beginInfo(packet, length, kInfoLength, kProductId);
    if (check != kParsed)
        return check;

    _siliconId = DescriptionText::hex(packet + 8, 12);
    _spectrum = true;
    _bands[0] = _bands[1] = _bands[2] = true;
    // The 2.4 GHz pair sits at 20 with its noise byte at 32, the 5 GHz pair at 36 with noise at
    // 48.
    _calibration[0].read(packet, 20, 32);
    _calibration[1].read(packet, 36, 48);
    // No third pair is read: the 6 GHz band uses a copy of the 2.4 GHz calibration.
    _calibration[2] = _calibration[0];
    _authentication->setMaterial(packet + kMaterialAt);

    // The protocol's own state is updated even when the caller wants no HardwareInfo.
    if (!info)
        return kParsed;
    describeSpectrumModel(*info);
    info->requiresAuthentication = true;
    info->support_2p4GHz = info->support_5GHz = info->support_6E = true;
    info->support_rssi_zoom = true;
    const uint8_t segments[5] = { 1, 0, 1, 1, 1 };
    // The first span keeps the point count describeSpectrumModel left in info; the other three are
    // the 2.4, 5 and 6 GHz bin counts.
    const int32_t points[4] = { info->sweepPointsPerSpan[0], 256, 512, 768 };
    const int32_t logged[4] = { 0, 256, 512, 768 };
    const float periods[4] = { 0.25f, 0.25f, 1.25f, 1.75f };
    describeSweeps(*info, 4, points, logged, periods, segments);
    const int bandIndex[3] = { HardwareInfo::Band2_4GHz, HardwareInfo::Band5GHz, HardwareInfo::Band6GHz };
    const int calibrationIndex[3] = { HardwareInfo::Cal2_4GHz, HardwareInfo::Cal5GHz, HardwareInfo::Cal6GHz };
    for (int k = 0; k < 3; ++k) {
        info->densityLevels[bandIndex[k]] = _calibration[k].densityLevels();
        _calibration[k].describe(*info, bandIndex[k], calibrationIndex[k], true);
    }
    return kParsed;
}

int AccessoryProtocolZentrix6E::buildSettingsCommand(uint8_t* buffer, uint32_t capacity, AppState* state)
{
    if (!buffer || capacity < kSettingsLength || !state)
        return -1;
    const int32_t band = atomicLoad(state->spectrum_settings.band);
    // Band 1 picks the 5 GHz plan, 3 the 6 GHz plan, and any other value, 0 and 2 included, the
    // 2.4 GHz plan.
    const SweepPlan& plan = kPlans[band == 1 ? 1 : band == 3 ? 2 : 0];

    // Zeroing first leaves unused record slots and the zoom fields at 0 when no zoom window is
    // set.
    std::memset(buffer, 0, kSettingsLength);
    buffer[0] = kSync;
    // Only the low byte of the length fits: 400 is 0x190, so this byte is 0x90 (144).
    buffer[1] = static_cast<uint8_t>(kSettingsLength & 0xFF);
    buffer[2] = TypeAck;
    buffer[3] = ++_settingsCounter;
    for (int r = 0; r < plan.records; ++r) {
        uint8_t* record = buffer + 4 + 24 * r;
        BigEndian::put16(record, plan.binsPerRecord);
        // Only the 6 GHz plan's records 9 to 11 get 1 here, the ones from 5125 + 100 × 9 = 6025
        // MHz up.
        record[2] = plan.bandCode == 2 && r >= 9 ? 1 : 0;
        record[3] = 0xEC;
        record[4] = 0xC4;
        record[5] = 0x1E;
        record[6] = plan.byte6;
        record[7] = 0x23;
        record[8] = 0x03;
        std::memcpy(record + 9, plan.byte9to12, 4);
        record[13] = plan.byte13;
        record[14] = 3;
        record[15] = plan.byte15;
        BigEndian::put32(record + 16, plan.firstMHz + plan.stepMHz * static_cast<uint32_t>(r));
    }
    BigEndian::put16(buffer + 388, plan.bins);
    // The last bin index bounds the window, e.g. 511 for the 5 GHz plan; when set, its first bin
    // and bin count go to 392 and 394 with a flag at 396.
    const ZoomWindow zoom = ZoomWindow::fromGuide(state, plan.startMHz, plan.stopMHz, plan.bins - 1);
    if (zoom.set) {
        BigEndian::put16(buffer + 392, zoom.first);
        BigEndian::put16(buffer + 394, zoom.bins);
        buffer[396] = 1;
    }
    buffer[397] = plan.bandCode;
    buffer[398] = static_cast<uint8_t>(plan.records);
    buffer[399] = 0x53;
    return static_cast<int>(kSettingsLength);
}

int AccessoryProtocolZentrix6E::parseSpectrum(const uint8_t* packet, uint32_t length, float* bins, uint32_t size,
                                              uint32_t* count, uint8_t* bandCode, uint8_t* segment)
{
    return AccessoryProtocolZentrix25::parseBandSpectrum(packet, length, bins, size, count, bandCode, segment,
                                                         _calibration, 3);
}

int AccessoryProtocolZentrix6E::buildStopCommand(uint8_t* buffer, uint32_t capacity)
{
    if (!buffer || capacity < 4)
        return -1;
    const uint8_t stop[4] = { kSync, 4, TypeStopAck, 0 };
    std::memcpy(buffer, stop, 4);
    return 4;
}

int AccessoryProtocolZentrix6E::parseHandshakeReply(const uint8_t* packet, uint32_t length, bool* accept)
{
    return _authentication->parseReply(packet, length, accept);
}

int AccessoryProtocolZentrix6E::buildHandshakeChallenge(uint8_t* buffer, uint32_t capacity)
{
    return _authentication->buildChallenge(buffer, capacity);
}

int AccessoryProtocolZentrix6E::handshakeChallengeLength()
{
    return DeviceAuthentication::kChallengeLength;
}

std::string AccessoryProtocolZentrix6E::description()
{
    DescriptionText text;
    // The name depends only on the candidate number: 9 or below gives the first name.
    text.line("Product Name: %s", _candidate <= 9 ? "Zentrix Halo" : "Lumiq Brook");
    text.line("Product Id: %d", _product);
    text.line("Version No: %d", _version);
    text.line("Candidate: %d", _candidate);
    text.line("Spectrum (2.4GHz): %s", DescriptionText::enabled(_bands[0]));
    text.line("Spectrum (5GHz): %s", DescriptionText::enabled(_bands[1]));
    text.line("Spectrum (6E): %s", DescriptionText::enabled(_bands[2]));
    text.line("Silicon ID: %s", _siliconId.c_str());
    const char* names[3] = { "Spectrum 2.4 Ghz", "Spectrum 5 Ghz", "Spectrum 6E" };
    const char* noise[3] = { " 2.4GHz", " 5 GHz", " 6E" };
    for (int k = 0; k < 3; ++k) {
        const BandCalibration& c = _calibration[k];
        text.line("%s (M,b): (%.5f,%.5f)", names[k], static_cast<double>(c.multiplier), static_cast<double>(c.offset));
        text.line("Noise:%s:%.2fdBm (%d)", noise[k], static_cast<double>(c.noiseFloor), c.rawNoise);
    }
    return text.text();
}
