/*
 * Gives the newer models their shared bodies: framing, keeping the identity from a discovery
 * packet, the common description fields, the start of a settings command and calibrated bin
 * decoding. packetLength checks the sync byte and then asks the model's typeLength how long the
 * packet is. beginInfo stores bytes 2-4 in _product, _version and _candidate, and
 * describeSpectrumModel reads them back, so the description holds zeros until a discovery packet
 * has passed beginInfo. beginSettings and the model's settings builder share _settingsCounter
 * across commands.
 */
#include "AccessoryProtocolCommon.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "HardwareInfo.h"

// Models' typeLength only ever sees a buffer that has at least 2 bytes and starts with the sync
// byte. Any code ≤ 0 it returns is passed through unchanged. Example: a type announcing 100 bytes
// gives kNeedMore with 60 bytes held, and 100 with 120 bytes held; the other 20 bytes belong to
// the next packet.
int AccessoryProtocolCommon::packetLength(const uint8_t* bytes, uint32_t count)
{
    if (!bytes || count < 2)
        return kNeedMore;
    if (bytes[0] != kSync)
        return kNoSync;
    const int length = typeLength(bytes, count);
    if (length <= 0)
        return length;
    return count < static_cast<uint32_t>(length) ? kNeedMore : length;
}

int AccessoryProtocolCommon::beginInfo(const uint8_t* packet, uint32_t length, uint32_t expectedLength,
                                       uint8_t productId)
{
    const int check = checkInfo(packet, length, expectedLength, productId);
    if (check != kParsed)
        return check;
    // The identity is stored only after every check passes, so a rejected packet leaves the
    // previous identity in place.
    _product = packet[2];
    _version = packet[3];
    _candidate = packet[4];
    return kParsed;
}

void AccessoryProtocolCommon::describeSpectrumModel(HardwareInfo& info) const
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Starting from a default description means that any field not set here or by the caller keeps
    // the default value of HardwareInfo.
    info = HardwareInfo();
    info.product = _product;
    info.version = _version;
    info.candidate = _candidate;
    info.triggerCount = info.samplesPerMicrosecond = info.fpga_protocol = info.fpga_version = 0;
    info.requiresAuthentication = info.supportsStatus = false;
    info.supportSubGHz = info.support_900MHz = info.support_433MHz = info.support_315MHz = false;
    info.support_2p4GHz = info.support_5GHz = info.support_6E = false;
    info.supportSsid[0] = info.supportSsid[1] = info.supportSsid[2] = false;
    info.support_power = info.supportsAttenuation = info.support_rssi_zoom = false;
    info.scansWhileSweeping = info.polled = false;
    info.silicon_id = _siliconId;
    std::fill(std::begin(info.calib_attenuation), std::end(info.calib_attenuation), 0.0f);
    info.attenuationStepCount = 0;
    info.discoveryWord = 0;
    info.powerSamplesPerBlock = 0;
    info.densityLevels[HardwareInfo::Sub1GHz] = 256;
    info.powerPeriod = 0.1f;
    info.ssidFirstListDelay = 0.0f;
    info.ssidListPeriod = 4.0f;
    info.timeScales.clear();
    info.amplitudeScales.clear();
    info.fastTimeScaleCount = -1;
    info.decimationReferenceScale = -1;
    info.powerRange = { nan, nan };
    // NaN pairs mean no sub-1-GHz range or power calibration. The caller overrides the bands its
    // model sweeps.
    info.displayRange[HardwareInfo::Sub1GHz] = { nan, nan };
    info.calibration[HardwareInfo::CalPower] = { nan, nan };
}

void AccessoryProtocolCommon::describeSweeps(HardwareInfo& info, int bands, const int32_t* points,
                                             const int32_t* logged, const float* periods, const uint8_t* segments)
{
    // The bound of 4 keeps writes inside the four per-band arrays. Example: bands = 2 fills only
    // sub-1 GHz and 2.4 GHz and leaves the other two untouched.
    for (int k = 0; k < bands && k < 4; ++k) {
        info.sweepPointsPerSpan[k] = points[k];
        info.loggedBins[k] = logged[k];
        info.sweepPeriod[k] = periods[k];
    }
    // Five entries are always read, whatever `bands` is, so `segments` must hold five counts.
    std::copy(segments, segments + 5, info.segmentCounts);
}

bool AccessoryProtocolCommon::beginSettings(uint8_t* buffer, uint32_t capacity, const AppState* state,
                                            uint32_t length)
{
    if (!buffer || capacity < length || !state)
        return false;
    // Zeroing first means every field the model leaves alone is sent as 0.
    std::memset(buffer, 0, length);
    buffer[0] = kSync;
    buffer[1] = static_cast<uint8_t>(length);
    buffer[2] = TypeAck;
    buffer[3] = 0x53;
    // The counter advances only when a command is actually started. It is a byte, so it goes back
    // to 0 after 255.
    buffer[4] = ++_settingsCounter;
    return true;
}

int AccessoryProtocolCommon::decodeBins(const uint8_t* packet, uint32_t length, float* values, uint32_t size,
                                        uint32_t* count, uint32_t bins, const BandCalibration& calibration)
{
    // The array size is checked only when an array is given, so a short packet with no array gives
    // -2 rather than -3. Example: bins = 96 needs at least 100 bytes and fills values[0..95] from
    // bytes 4-99.
    if (length < bins + 4 || (values && size < bins))
        return kParseShort;
    if (!values)
        return kParseNoPacket;
    for (uint32_t i = 0; i < bins; ++i)
        values[i] = calibration.level(packet[4 + i]);
    if (count)
        *count = bins;
    return kParsed;
}
