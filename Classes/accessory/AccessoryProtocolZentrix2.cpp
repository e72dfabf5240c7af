/*
 * Implements the product-6 protocol. typeLength gives each packet type's full length. parseInfo
 * checks the discovery packet and keeps its capabilities and both calibrations in members, which
 * the settings command, power and spectrum decoding and the description read afterwards.
 * buildSettingsCommand maps the power time-scale and trigger settings onto a 20-byte command. SSID
 * lists decode record by record through AccessPointRecordFormat, with a hook that sets each
 * network's modes.
 */
#include "AccessoryProtocolZentrix2.h"

#include <algorithm>

#include "AccessPoint.h"
#include "AccessPointRecordFormat.h"
#include "AccessoryProtocolZentrix.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "BigEndian.h"
#include "DescriptionText.h"
#include "HardwareInfo.h"

// Returns the full length of the packet whose type is in the header, or kUndefinedType for a type
// this model never sends. Only the SSID list length depends on the bytes held, because its size
// follows its record count.
int AccessoryProtocolZentrix2::typeLength(const uint8_t* bytes, uint32_t count)
{
    uint32_t length = 0;
    switch (packetType(bytes)) {
    case TypePower: length = kPowerLength; break;
    case TypeAck: length = 3; break;
    case TypeInfo: length = kInfoLength; break;
    case TypeSpectrum: length = kSpectrumLength; break;
    case TypeStopAck: length = 4; break;
    case TypeSsidList:
        // The record count is byte 2, so with fewer than 3 bytes held the list cannot be sized
        // yet.
        if (count < 3)
            return kNeedMore;
        length = AccessPointRecordFormat::listLength(bytes[2]);
        break;
    default:
        return kUndefinedType;
    }
    return static_cast<int>(length);
}

// Checks the packet with beginInfo and returns its code unchanged on failure, then stores
// capabilities and both calibrations in members. Those members drive supportsPower, the trigger
// level, power and spectrum decoding and the description, so this must run before them to replace
// the defaults.
int AccessoryProtocolZentrix2::parseInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info)
{
    const int check = beginInfo(packet, length, kInfoLength, kProductId);
    if (check != kParsed)
        return check;

    _rfPaths = packet[5];
    _triggerCount = packet[6];
    _samplesPerMicrosecond = packet[7];
    _spectrum = packet[8] != 0;
    _secondSpectrum = packet[8] != 0;
    _power = packet[9] != 0;
    _fpgaProtocol = packet[14];
    _fpgaVersion = packet[15];
    _siliconId = DescriptionText::hex(packet + 16, 17);
    // This model always offers the access-point scan, whatever the discovery bytes say.
    _ssidList = true;
    _powerCalibration.multiplier = BigEndian::getFloat(packet + 36);
    // The stored power offset is the packet value minus 5.0, so 12.0 becomes 7.0. That shifted
    // value is what decoding, the trigger level and the described calibration all use.
    _powerCalibration.offset = BigEndian::getFloat(packet + 40) - 5.0f;
    _spectrumCalibration.read(packet, 44, 56);

    // Without info, only the members are updated.
    if (!info)
        return kParsed;
    describeSpectrumModel(*info);
    info->triggerCount = _triggerCount;
    info->samplesPerMicrosecond = _samplesPerMicrosecond;
    info->fpga_protocol = _fpgaProtocol;
    info->fpga_version = _fpgaVersion;
    info->support_2p4GHz = _spectrum;
    info->supportSsid[1] = _spectrum;
    info->support_power = _power;
    info->scansWhileSweeping = true;
    const uint8_t segments[5] = { 1, 0, 1, 1, 1 };
    const int32_t points[3] = { 0, static_cast<int32_t>(kBins), 0 };
    const int32_t logged[3] = { 0, 245, 0 };
    const float periods[3] = { 0.25f, 0.2f, 0.2f };
    describeSweeps(*info, 3, points, logged, periods, segments);
    info->powerSamplesPerBlock = kSamplesPerBlock;
    info->densityLevels[HardwareInfo::Band2_4GHz] = _spectrumCalibration.densityLevels();
    info->ssidFirstListDelay = 110.0f;
    info->ssidListPeriod = 20.0f;
    info->timeScales.assign(AccessoryProtocolZentrix::kTimeScales,
                            AccessoryProtocolZentrix::kTimeScales + AccessoryProtocolZentrix::kTimeScaleCount);
    info->fastTimeScaleCount = kFastTimeScaleCount;
    info->decimationReferenceScale = kDecimationReferenceScale;
    info->amplitudeScales.assign(1, 1.0f);
    if (_power) {
        info->powerRange = _powerCalibration.powerRange();
        info->calibration[HardwareInfo::CalPower] = { _powerCalibration.multiplier, _powerCalibration.offset };
    }
    // The 5 GHz band is described as unsupported, using a default BandCalibration.
    BandCalibration().describe(*info, HardwareInfo::Band5GHz, HardwareInfo::Cal5GHz, false);
    _spectrumCalibration.describe(*info, HardwareInfo::Band2_4GHz, HardwareInfo::Cal2_4GHz, _spectrum);
    return kParsed;
}

// Adds power timing and trigger to the frame from beginSettings. The time-scale index picks the
// mode: in power mode, indexes 0-3 are rolling and 4-17 are triggered; in spectrum mode, only byte
// 5 is written. Byte 5 is 17 minus a code. Rolling uses the reference scale 4, so index 2 sends
// 13; otherwise the code is the index itself, so index 10 sends 7.
int AccessoryProtocolZentrix2::buildSettingsCommand(uint8_t* buffer, uint32_t capacity, AppState* state)
{
    if (!beginSettings(buffer, capacity, state, kSettingsLength))
        return -1;

    const PowerSettings& power = state->power_setting;
    const bool powerMode = !state->isSpectrumMode();
    // Clamping keeps kTimeScales[index] in range further down; a stored 25 becomes 17.
    const int index = std::clamp(atomicLoad(power.timeScaleIndex), 0, AccessoryProtocolZentrix::kTimeScaleCount - 1);
    const bool rolling = powerMode && index < kFastTimeScaleCount;
    const bool triggered = powerMode && !rolling;
    const bool powerTrigger = atomicLoad(power.triggerPower) != 0;
    const int code = rolling ? (kDecimationReferenceScale & 0xFF) : index;
    buffer[5] = static_cast<uint8_t>(17 - code);

    if (rolling) {
        buffer[9] = 2;
        BigEndian::put32(buffer + 12, 1);
        BigEndian::put32(buffer + 16, 1);
        return static_cast<int>(kSettingsLength);
    }
    if (!triggered)
        return static_cast<int>(kSettingsLength);

    // A power-level trigger sends a 16-bit level worked out from the power calibration, plus the
    // analog slope. Otherwise the digital slope, the type plus one and the sources go in bytes 8,
    // 10 and 11.
    if (powerTrigger) {
        BigEndian::put16(buffer + 6,
                         powerTriggerLevel(state, _powerCalibration.multiplier, _powerCalibration.offset));
        buffer[8] = atomicLoad(power.analogSlope) ? 1 : 0;
    } else {
        buffer[8] = atomicLoad(power.digitalSlope2) ? 3 : 0;
        buffer[10] = static_cast<uint8_t>(atomicLoad(power.digitalType) + 1);
        buffer[11] = digitalTriggerSources(power);
    }
    buffer[9] = atomicLoad(power.triggerAuto) ? 1 : 0;
    putTriggerCounts(buffer + 12, power, AccessoryProtocolZentrix::kTimeScales[index], kSamplesPerBlock);
    return static_cast<int>(kSettingsLength);
}

// A whole 1000-sample block comes in one packet of kPowerLength bytes and is converted with the
// shifted power calibration.
int AccessoryProtocolZentrix2::parsePowerSamples(const uint8_t* packet, uint32_t length, float* samples,
                                                 uint32_t size, uint32_t* count, uint8_t* segment, bool* triggered)
{
    return decodePowerBlock(packet, length, samples, size, count, segment, triggered, kPowerLength, 4,
                            kSamplesPerBlock, _powerCalibration.multiplier, _powerCalibration.offset);
}

// A 256-bin sweep fits in one packet. So the band is always 2.4 GHz, and the segment is reported
// as 0 whatever beginDataPacket wrote.
int AccessoryProtocolZentrix2::parseSpectrum(const uint8_t* packet, uint32_t length, float* bins, uint32_t size,
                                             uint32_t* count, uint8_t* bandCode, uint8_t* segment)
{
    const int check = beginDataPacket(packet, length, TypeSpectrum, count, segment);
    if (check != kParsed)
        return check;
    const int result = decodeBins(packet, length, bins, size, count, kBins, _spectrumCalibration);
    if (result != kParsed)
        return result;
    if (bandCode)
        *bandCode = Band2_4GHz;
    if (segment)
        *segment = 0;
    return kParsed;
}

int AccessoryProtocolZentrix2::parseSsidList(const uint8_t* packet, uint32_t length, bool* startNotice,
                                             bool* scanComplete, AccessPointList* list)
{
    // Only the byte-45 values 1, 2 and 4 pass into phyModes; any other value, such as 6, becomes
    // 0.
    const auto finish = [](const uint8_t* record, int index, AccessPoint& ap) {
        switch (record[45]) {
        case 4: ap.phyModes = 4; break;
        case 2: ap.phyModes = 2; break;
        case 1: ap.phyModes = 1; break;
        default: ap.phyModes = 0; break;
        }
        AccessPointRecordFormat::logRecord(index, ap);
        return true;
    };
    const int check = AccessPointRecordFormat::decodeList(packet, length, list, finish);
    if (check != kParsed)
        return check;
    if (startNotice)
        *startNotice = packet[3] == 1;
    // Each list packet is treated as the end of a scan.
    if (scanComplete)
        *scanComplete = true;
    return kParsed;
}

std::string AccessoryProtocolZentrix2::description()
{
    DescriptionText text;
    // The product name depends only on whether the power meter is present.
    text.line("Product Name: %s", _power ? "Zentrix-Crest Duo" : "Zentrix-Crest");
    text.line("Product Id: %d", _product);
    text.line("Version No: %d", _version);
    text.line("Candidate: %d", _candidate);
    text.line("NumRF: %d", _rfPaths);
    text.line("Num of Trigger: %d", _triggerCount);
    text.line("msps: %d", _samplesPerMicrosecond);
    text.line("spectrum: %s", DescriptionText::enabled(_spectrum));
    text.line("power: %s", DescriptionText::enabled(_power));
    text.line("FPGA Protocol: %d", _fpgaProtocol);
    text.line("FPGA Protocol: %d", _fpgaVersion);
    text.line("Silicon ID: %s", _siliconId.c_str());
    text.line("Spectrum (M,b): (%.5f,%.5f)", static_cast<double>(_spectrumCalibration.multiplier),
              static_cast<double>(_spectrumCalibration.offset));
    text.line("RSSI Noise: %.5fdBm (%d)", static_cast<double>(_spectrumCalibration.noiseFloor),
              _spectrumCalibration.rawNoise);
    text.line("Power (M,b): (%.5f,%.5f)", static_cast<double>(_powerCalibration.multiplier),
              static_cast<double>(_powerCalibration.offset));
    return text.text();
}
