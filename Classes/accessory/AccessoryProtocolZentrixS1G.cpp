/*
 * Speaks the product-11 protocol. typeLength frames packets, and parseInfo reads which of the two
 * bands the unit has, its silicon id and its single calibration. buildSettingsCommand fills the
 * shared settings block and adds the region byte. parseSpectrum decodes 256-bin packets and tags
 * them with the sub-1-GHz band.
 */
#include "AccessoryProtocolZentrixS1G.h"

#include "AppState.h"
#include "AtomicAccess.h"
#include "DescriptionText.h"
#include "HardwareInfo.h"

int AccessoryProtocolZentrixS1G::typeLength(const uint8_t* bytes, uint32_t count)
{
    uint32_t length = 0;
    switch (packetType(bytes)) {
    case TypeAck: length = 3; break;
    case TypeInfo: length = kInfoLength; break;
    case TypeSpectrum:
        // A spectrum-type packet whose byte 1 has nonzero low three bits counts as a 4-byte notice
        // only when exactly 4 bytes are buffered; with more buffered, e.g. count 10, the full 260
        // is asked for.
        if ((bytes[1] & 0x07) != 0 && count == 4)
            return 4;
        length = kSpectrumLength;
        break;
    case TypeStopAck: length = 4; break;
    default:
        return kUndefinedType;
    }
    return static_cast<int>(length);
}

int AccessoryProtocolZentrixS1G::parseInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info)
{
    const int check = beginInfo(packet, length, kInfoLength, kProductId);
    if (check != kParsed)
        return check;

    // Each band flag is set only by the byte value 0x53; the spectrum is on if either is.
    _band900MHz = packet[8] == 0x53;
    _band433MHz = packet[9] == 0x53;
    _spectrum = _band900MHz || _band433MHz;
    // Until a discovery packet parses, supportsSsidList answers true from the field's default;
    // afterwards it answers false.
    _ssidList = false;
    _siliconId = DescriptionText::hex(packet + 12, 12);
    _calibration.read(packet, 24, 36);

    if (!info)
        return kParsed;
    describeSpectrumModel(*info);
    info->supportSubGHz = _spectrum;
    info->support_900MHz = _spectrum && _band900MHz;
    // The 300-460 MHz variant also claims 315 MHz.
    info->support_433MHz = info->support_315MHz = _spectrum && _band433MHz;
    const uint8_t segments[5] = { 1, 1, 0, 0, 1 };
    const int32_t points[3] = { 256, 0, 0 };
    const float periods[3] = { 0.25f, 0.25f, 1.25f };
    describeSweeps(*info, 3, points, points, periods, segments);
    info->densityLevels[HardwareInfo::Sub1GHz] = _calibration.densityLevels();
    // The 2.4 and 5 GHz slots get 256 levels and, through a default calibration marked
    // unsupported, NaN ranges.
    info->densityLevels[HardwareInfo::Band2_4GHz] = 256;
    info->densityLevels[HardwareInfo::Band5GHz] = 256;
    const BandCalibration none;
    none.describe(*info, HardwareInfo::Band2_4GHz, HardwareInfo::Cal2_4GHz, false);
    none.describe(*info, HardwareInfo::Band5GHz, HardwareInfo::Cal5GHz, false);
    _calibration.describe(*info, HardwareInfo::Sub1GHz, HardwareInfo::CalSub1GHz, _spectrum);
    return kParsed;
}

uint8_t AccessoryProtocolZentrixS1G::regionCode(uint8_t subBand)
{
    if (subBand == 1 || subBand == 7)
        return 1;
    return subBand >= 2 && subBand <= 5 ? subBand : 0;
}

int AccessoryProtocolZentrixS1G::buildSettingsCommand(uint8_t* buffer, uint32_t capacity, AppState* state)
{
    if (!beginSettings(buffer, capacity, state, kSettingsLength))
        return -1;
    // E.g. subBand 7 writes 1, and subBand 6 writes 0.
    buffer[5] = regionCode(atomicLoad(state->spectrum_settings.subBand));
    return static_cast<int>(kSettingsLength);
}

int AccessoryProtocolZentrixS1G::parseSpectrum(const uint8_t* packet, uint32_t length, float* bins, uint32_t size,
                                               uint32_t* count, uint8_t* bandCode, uint8_t* segment)
{
    const int check = beginDataPacket(packet, length, TypeSpectrum, count, segment);
    if (check != kParsed)
        return check;
    // Only a 4-byte packet whose low bits equal 1 skips decoding; bandCode is then not written.
    if (length == 4 && (packet[1] & 0x07) == 1)
        return kParsed; // a notice: no bins
    const int result = decodeBins(packet, length, bins, size, count, kBins, _calibration);
    // A decode failure is returned before bandCode or segment is set.
    if (result != kParsed)
        return result;
    if (bandCode)
        *bandCode = BandSub1GHz;
    if (segment)
        *segment = static_cast<uint8_t>(packetSegment(packet));
    return kParsed;
}

std::string AccessoryProtocolZentrixS1G::description()
{
    DescriptionText text;
    // With neither band flag set, no name line is written and the band text is empty.
    if (_band900MHz)
        text.line("Product Name: Zentrix Sorrel");
    else if (_band433MHz)
        text.line("Product Name: Zentrix Fennel");
    text.line("Product Id: %d", _product);
    text.line("Version No: %d", _version);
    text.line("Candidate: %d", _candidate);
    text.line("Supported Band: %s", _band900MHz ? "779 - 928 MHz" : _band433MHz ? "300 ~ 460 MHz" : "");
    text.line("Conversion MHz (M,b): (%.5f,%.5f)", static_cast<double>(_calibration.multiplier),
              static_cast<double>(_calibration.offset));
    text.line("Noise:%.5fdBm (%d)", static_cast<double>(_calibration.noiseFloor), _calibration.rawNoise);
    return text.text();
}
