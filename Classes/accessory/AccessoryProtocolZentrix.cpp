/*
 * Speaks the packet dialect of one model, whose packet length is fixed by type: power, ack, info
 * and spectrum packets each have their own length. parseInfo reads the discovery packet into
 * members: identity, trigger and FPGA data, eight attenuation steps, the power multiplier/offset
 * pair and the raw noise floor. The other methods depend on those members. buildSettingsCommand
 * converts the power trigger level through the power pair, parsePowerSamples decodes through it,
 * and parseSpectrum clamps bins at the noise floor. A discovery packet must therefore be parsed
 * before these give calibrated results. description formats the same members as text.
 */
#include "AccessoryProtocolZentrix.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "AppState.h"
#include "AtomicAccess.h"
#include "BigEndian.h"
#include "HardwareInfo.h"

// The seconds per division for each time-scale index, from 1 s at index 0 down to 2 µs at index
// 17. In power mode, indices below kFastTimeScaleCount use the rolling display and the rest use
// the triggered one.
const float AccessoryProtocolZentrix::kTimeScales[kTimeScaleCount] = {
    1.0f,   0.4f,    0.2f,    0.1f,     0.04f,    0.02f,    0.01f,   0.004f,    0.002f,
    0.001f, 0.0004f, 0.0002f, 0.0001f, 0.00004f, 0.00002f, 0.00001f, 0.000004f, 0.000002f,
};

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

int AccessoryProtocolZentrix::packetLength(const uint8_t* bytes, uint32_t count)
{
    if (!bytes || count < 2)
        return kNeedMore;
    if (bytes[0] != kSync)
        return kNoSync;
    uint32_t length = 0;
    // Types 0, 4, 6 and 7 have no fixed length in this model, so they answer kUndefinedType even
    // though the base declares them.
    switch (packetType(bytes)) {
    case TypePower:
        length = kPowerLength;
        break;
    case TypeAck:
        length = kAckLength;
        break;
    case TypeInfo:
        length = kInfoLength;
        break;
    case TypeSpectrum:
        length = kSpectrumLength;
        break;
    default:
        return kUndefinedType;
    }
    return count < length ? kNeedMore : static_cast<int>(length);
}

int AccessoryProtocolZentrix::parseInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info)
{
    // Nothing is stored unless every check passes, so a bad packet keeps the previous calibration.
    const int check = checkInfo(packet, length, kInfoLength, kProductId);
    if (check != kParsed)
        return check;

    _product = packet[2];
    _version = packet[3];
    _candidate = packet[4];
    _triggerCount = packet[6];
    _samplesPerMicrosecond = packet[7];
    _spectrum = packet[8] != 0;
    _secondSpectrum = packet[8] != 0;
    _power = packet[9] != 0;
    _fpgaProtocol = packet[10];
    _fpgaVersion = packet[11];
    _attenuation.assign(8, 0.0f);
    // Bytes 12-43 hold eight big-endian floats, one per attenuation step.
    for (int i = 0; i < 8; ++i)
        _attenuation[i] = BigEndian::getFloat(packet + 12 + 4 * i);
    _powerMultiplier = BigEndian::getFloat(packet + 44);
    _powerOffset = BigEndian::getFloat(packet + 48);
    // Bytes 52-59 carry a spectrum calibration that this model does not use.
    _spectrumMultiplier = kSpectrumMultiplier;
    _spectrumOffset = kSpectrumOffset;
    _rawNoiseFloor = packet[64];
    // The noise floor in dBm is computed through the same fixed pair that parseSpectrum applies to
    // every bin.
    _noiseFloor = static_cast<float>(_rawNoiseFloor) * kSpectrumMultiplier + kSpectrumOffset;

    // The members are already updated at this point, so a call with no info still calibrates later
    // decoding.
    if (!info)
        return kParsed;
    *info = HardwareInfo();
    info->product = _product;
    info->version = _version;
    info->candidate = _candidate;
    info->triggerCount = _triggerCount;
    info->samplesPerMicrosecond = _samplesPerMicrosecond;
    info->fpga_protocol = _fpgaProtocol;
    info->fpga_version = _fpgaVersion;
    info->requiresAuthentication = false;
    info->supportsStatus = false;
    info->supportSubGHz = info->support_900MHz = info->support_433MHz = info->support_315MHz = false;
    info->support_2p4GHz = _spectrum;
    info->support_5GHz = info->support_6E = false;
    info->supportSsid[0] = info->supportSsid[1] = info->supportSsid[2] = false;
    info->support_power = _power;
    info->supportsAttenuation = true;
    info->support_rssi_zoom = false;
    info->scansWhileSweeping = true;
    info->silicon_id = "0";
    std::copy(_attenuation.begin(), _attenuation.end(), info->calib_attenuation);
    info->attenuationStepCount = 8;
    info->discoveryWord = BigEndian::get32(packet + 60);
    // The counts are in power, sub-1, 2.4 GHz, 5 GHz order: 6 power segments and 2 segments per
    // 2.4 GHz sweep.
    const uint8_t segments[4] = { 6, 0, 2, 0 };
    std::copy(segments, segments + 4, info->segmentCounts);
    info->polled = true;
    info->sweepPointsPerSpan[HardwareInfo::Sub1GHz] = 0;
    info->sweepPointsPerSpan[HardwareInfo::Band2_4GHz] = 100;
    info->sweepPointsPerSpan[HardwareInfo::Band5GHz] = 0;
    info->powerSamplesPerBlock = kSamplesPerBlock;
    info->loggedBins[HardwareInfo::Sub1GHz] = 0;
    info->loggedBins[HardwareInfo::Band2_4GHz] = 96;
    info->loggedBins[HardwareInfo::Band5GHz] = 0;
    info->densityLevels[HardwareInfo::Sub1GHz] = 256;
    // The noise-floor expression cancels back to the raw byte, so this equals 256 less the raw
    // noise floor. Example: a raw floor of 40 gives 216 density levels.
    info->densityLevels[HardwareInfo::Band2_4GHz] =
        static_cast<int32_t>(256.0f - (_noiseFloor - kSpectrumOffset) / kSpectrumMultiplier);
    info->densityLevels[HardwareInfo::Band5GHz] = 256;
    info->sweepPeriod[HardwareInfo::Sub1GHz] = 0.25f;
    info->sweepPeriod[HardwareInfo::Band2_4GHz] = 0.1f;
    info->sweepPeriod[HardwareInfo::Band5GHz] = 0.1f;
    info->powerPeriod = 0.1f;
    info->ssidFirstListDelay = 0.0f;
    info->ssidListPeriod = 20.0f;
    info->timeScales.assign(kTimeScales, kTimeScales + kTimeScaleCount);
    info->fastTimeScaleCount = kFastTimeScaleCount;
    info->decimationReferenceScale = 4;
    info->amplitudeScales.assign(1, 1.0f);

    if (_power) {
        // The range spans the values of raw bytes 0 and 255. If it crosses zero, the top is
        // clipped to 0. Example: a multiplier of 0.5 and an offset of -100 give an end of 27.5, so
        // the range becomes (-100, 0).
        const float end = _powerMultiplier * 255.0f + _powerOffset;
        float low = std::min(end, _powerOffset);
        float high = std::max(end, _powerOffset);
        if (high > 0.0f && low < 0.0f)
            high = 0.0f;
        info->powerRange = { low, high };
        info->calibration[HardwareInfo::CalPower] = { _powerMultiplier, _powerOffset };
    } else {
        info->powerRange = { kNaN, kNaN };
        info->calibration[HardwareInfo::CalPower] = { kNaN, kNaN };
    }
    info->displayRange[HardwareInfo::Sub1GHz] = { kNaN, kNaN };
    info->displayRange[HardwareInfo::Band5GHz] = { kNaN, kNaN };
    info->calibration[HardwareInfo::Cal5GHz] = { kNaN, kNaN };
    info->noiseFloor[HardwareInfo::Band5GHz] = 0;
    if (_spectrum) {
        const float end = kSpectrumMultiplier * 255.0f + kSpectrumOffset;
        // The lower display bound is raised to the noise floor, because parseSpectrum never
        // reports a bin below it.
        info->displayRange[HardwareInfo::Band2_4GHz] = {
            std::max(_noiseFloor, std::min(end, kSpectrumOffset)), std::max(end, kSpectrumOffset)
        };
        info->calibration[HardwareInfo::Cal2_4GHz] = { kSpectrumMultiplier, kSpectrumOffset };
        info->noiseFloor[HardwareInfo::Band2_4GHz] = _rawNoiseFloor;
    } else {
        info->displayRange[HardwareInfo::Band2_4GHz] = { kNaN, kNaN };
        info->calibration[HardwareInfo::Cal2_4GHz] = { kNaN, kNaN };
        info->noiseFloor[HardwareInfo::Band2_4GHz] = 0;
    }
    return kParsed;
}

int AccessoryProtocolZentrix::parseAck(const uint8_t* packet, uint32_t length)
{
    return checkAck(packet, length, 3, TypeAck);
}

// Fills a zeroed fixed-length command. Bytes 4-5 hold the power trigger level, 6 the time-scale
// code, 9 the slope, 10 the auto or rolling mode, 11 the attenuation, 20-21 the digital trigger,
// 22 the sequence number, 23 the power-mode flag, and 24 onward the trigger counts.
int AccessoryProtocolZentrix::buildSettingsCommand(uint8_t* buffer, uint32_t capacity, AppState* state)
{
    if (!buffer || capacity < kSettingsLength || !state)
        return -1;
    std::memset(buffer, 0, kSettingsLength);
    buffer[0] = kSync;
    buffer[1] = static_cast<uint8_t>(kSettingsLength);
    buffer[2] = TypeAck;
    buffer[3] = 0x53;

    const PowerSettings& power = state->power_setting;
    const bool powerMode = !state->isSpectrumMode();
    // Clamping keeps the index inside kTimeScales even when the stored index is out of range.
    const int index = std::clamp(atomicLoad(power.timeScaleIndex), 0, kTimeScaleCount - 1);
    const bool rolling = powerMode && index < kFastTimeScaleCount;
    const bool triggered = powerMode && !rolling;
    const bool powerTrigger = atomicLoad(power.triggerPower) != 0;

    // The level is only written for an analog power trigger in power mode; otherwise bytes 4-5
    // stay 0.
    if (powerMode && powerTrigger)
        BigEndian::put16(buffer + 4, powerTriggerLevel(state, _powerMultiplier, _powerOffset));
    // The last rolling scale is sent as code 5; every other scale is sent as its own index.
    buffer[6] = static_cast<uint8_t>(rolling && index == kFastTimeScaleCount - 1 ? 5 : index);
    if (triggered) {
        if (powerTrigger) {
            buffer[9] = atomicLoad(power.analogSlope) ? 1 : 0;
        } else {
            // The digital type is sent one higher than it is stored, so a stored 0 goes out as 1.
            buffer[9] = atomicLoad(power.digitalSlope2) ? 3 : 0;
            buffer[20] = static_cast<uint8_t>(atomicLoad(power.digitalType) + 1);
            buffer[21] = digitalTriggerSources(power);
        }
        buffer[10] = atomicLoad(power.triggerAuto) ? 1 : 0;
    } else if (rolling) {
        buffer[10] = 2;
    }
    const uint8_t attenuation = atomicLoad(state->common_settings.internal_atten_index);
    // Any attenuation index outside 1-6 is sent as 0.
    buffer[11] = attenuation >= 1 && attenuation <= 6 ? attenuation : 0;
    buffer[14] = 255;
    // The byte wraps back to 0 after 255.
    buffer[22] = ++_settingsCounter;
    buffer[23] = powerMode ? 1 : 0;

    if (triggered) {
        // A triggered display sends both sample counts for its clamped time scale. A rolling one
        // sends a capture count of 1 and leaves the pre-trigger count at 0.
        putTriggerCounts(buffer + 24, power, kTimeScales[index], kSamplesPerBlock);
    } else if (rolling) {
        BigEndian::put32(buffer + 24, 1);
    }
    return static_cast<int>(kSettingsLength);
}

int AccessoryProtocolZentrix::parsePowerSamples(const uint8_t* packet, uint32_t length, float* samples,
                                                uint32_t size, uint32_t* count, uint8_t* segment, bool* triggered)
{
    // Raw samples start at byte 2 and are converted through the power pair taken from the
    // discovery packet.
    return decodePowerBlock(packet, length, samples, size, count, segment, triggered, kPowerLength, 2,
                            kSamplesPerPacket, _powerMultiplier, _powerOffset);
}

int AccessoryProtocolZentrix::buildPowerRequest(uint8_t* buffer, uint32_t capacity)
{
    return buildShortRequest(buffer, capacity, TypePower);
}

int AccessoryProtocolZentrix::parseSpectrum(const uint8_t* packet, uint32_t length, float* bins, uint32_t size,
                                            uint32_t* count, uint8_t* bandCode, uint8_t* segment)
{
    // Once these checks pass, count is 0 and segment is 255, so the later error returns leave
    // those values behind.
    const int check = beginDataPacket(packet, length, TypeSpectrum, count, segment);
    if (check != kParsed)
        return check;
    if (length < kSpectrumLength || (bins && size < kBinsPerPacket))
        return kParseShort;
    if (!bins)
        return kParseNoPacket;
    for (uint32_t i = 0; i < kBinsPerPacket; ++i) {
        // Each raw byte from byte 2 is converted through the fixed pair, and any level below the
        // noise floor reads as the noise floor itself.
        const float level = static_cast<float>(packet[2 + i]) * kSpectrumMultiplier + kSpectrumOffset;
        bins[i] = level < _noiseFloor ? _noiseFloor : level;
    }
    if (bandCode)
        *bandCode = Band2_4GHz;
    if (count)
        *count = kBinsPerPacket;
    if (segment)
        *segment = static_cast<uint8_t>(packetSegment(packet));
    return kParsed;
}

int AccessoryProtocolZentrix::buildSpectrumRequest(uint8_t* buffer, uint32_t capacity)
{
    return buildShortRequest(buffer, capacity, TypeSpectrum);
}

bool AccessoryProtocolZentrix::deinterleave(float* values, uint32_t valueCount, const uint8_t* numbers,
                                            uint32_t numberCount)
{
    // Sweeps arrive interleaved: value k of segment s is placed at s + N × k.
    return deinterleaveInterleaved(values, valueCount, numbers, numberCount);
}

std::string AccessoryProtocolZentrix::description()
{
    std::string text;
    char line[160];
    // Each line is formatted into a 160-byte buffer, so snprintf cuts off anything longer than 159
    // characters.
    auto add = [&](const char* format, auto... values) {
        std::snprintf(line, sizeof line, format, values...);
        text += line;
    };
    text += "Product Name: Zentrix\n";
    add("Product Id: %d\n", _product);
    add("Version No: %d\n", _version);
    add("Candidate: %d\n", _candidate);
    add("Num of Trigger: %d\n", _triggerCount);
    add("msps: %d\n", _samplesPerMicrosecond);
    add("spectrum: %s\n", _spectrum ? "Enabled" : "Disabled");
    add("power: %s\n", _power ? "Enabled" : "Disabled");
    add("FPGA Protocol: %d\n", _fpgaProtocol);
    add("FPGA Protocol: %d\n", _fpgaVersion);
    add("RSSI (M,b): (%.5f,%.5f)\n", static_cast<double>(_spectrumMultiplier), static_cast<double>(_spectrumOffset));
    add("RSSI Noise: %.5fdBm (%d)\n", static_cast<double>(_noiseFloor), _rawNoiseFloor);
    add("Power (M,b): (%.5f,%.5f)\n", static_cast<double>(_powerMultiplier), static_cast<double>(_powerOffset));
    text += "Attenuation:\n";
    for (float value : _attenuation)
        add(" %.5f\n", static_cast<double>(value));
    return text;
}
