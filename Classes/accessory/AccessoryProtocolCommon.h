#pragma once

#include <string>

#include "AccessoryProtocol.h"
#include "BandCalibration.h"

// The bodies the newer models share: one packet per sweep and per block,
// the common acknowledgement checks, the spectrum request AA 03 05, the
// stop command AA 03 06, segments in order by blocks, and no power meter
// until a model says otherwise.
// Framing: packetLength checks the sync byte and asks the model for the
// length its type announces (typeLength), then waits for the whole packet.
class AccessoryProtocolCommon : public AccessoryProtocol {
public:
    int packetLength(const uint8_t* bytes, uint32_t count) final;
    bool isPolled() override { return false; }
    bool supportsSsidList() override { return false; }
    bool supportsSpectrum() override { return _spectrum; }
    bool supportsPower() override { return false; }
    int spectrumSegmentCount(int) override { return 1; }
    int powerSegmentCount() override { return 1; }
    int parseAck(const uint8_t* packet, uint32_t length) override { return checkAck(packet, length, 3, TypeAck); }
    int parsePowerSamples(const uint8_t*, uint32_t, float*, uint32_t, uint32_t*, uint8_t*, bool*) override
    {
        return kParseNotDecoded;
    }
    int buildPowerRequest(uint8_t*, uint32_t) override { return -1; }
    int powerRequestLength() override { return 0; }
    int buildSpectrumRequest(uint8_t* buffer, uint32_t capacity) override
    {
        return buildShortRequest(buffer, capacity, TypeSpectrum);
    }
    int spectrumRequestLength() override { return 3; }
    int parseStopAck(const uint8_t* packet, uint32_t length) override
    {
        return checkAck(packet, length, 4, TypeStopAck);
    }
    int buildStopCommand(uint8_t* buffer, uint32_t capacity) override
    {
        return buildShortRequest(buffer, capacity, TypeStopAck);
    }
    int stopCommandLength() override { return 3; }
    bool deinterleave(float* values, uint32_t valueCount, const uint8_t* numbers, uint32_t numberCount) override
    {
        return deinterleaveByBlocks(values, valueCount, numbers, numberCount);
    }

protected:
    // The length a packet of this type announces, from the `count` bytes
    // held (at least 2, sync byte checked); or a LengthResult code.
    virtual int typeLength(const uint8_t* bytes, uint32_t count) = 0;
    // checkInfo; once it passes, the product id, version and candidate of
    // bytes 2-4 are kept.
    int beginInfo(const uint8_t* packet, uint32_t length, uint32_t expectedLength, uint8_t productId);
    // The fields of a fresh description that the spectrum-only models
    // share: identity, no trigger, FPGA, attenuation or power meter, no time
    // or amplitude scales, the sub-1-GHz defaults (256 levels, no range) and
    // the list periods. The caller fills the rest.
    void describeSpectrumModel(HardwareInfo& info) const;
    // Per band k (sub-1, 2.4, 5, 6 GHz, the first `bands`): the sweep points,
    // logged bins and sweep periods; and the five segment counts (power,
    // then the bands).
    static void describeSweeps(HardwareInfo& info, int bands, const int32_t* points, const int32_t* logged,
                               const float* periods, const uint8_t* segments);
    // Starts a settings command of `length` bytes: zeros, then AA, the
    // length, 02, 53 and the next sequence number (from 1, wrapping after
    // 255) at byte 4. False, writing nothing, when the buffer is missing or
    // smaller, or there is no state.
    bool beginSettings(uint8_t* buffer, uint32_t capacity, const AppState* state, uint32_t length);
    // The `bins` raw bins from byte 4 of a checked sweep packet through a
    // band's calibration, and their count; -2 when the packet holds fewer
    // than bins + 4 bytes or the array fewer than `bins`, -3 with no array.
    static int decodeBins(const uint8_t* packet, uint32_t length, float* values, uint32_t size, uint32_t* count,
                          uint32_t bins, const BandCalibration& calibration);

    // What a discovery packet tells of every model: beginInfo keeps the
    // identity of bytes 2-4, the model reads its silicon id and whether it
    // sweeps (supportsSpectrum).
    uint8_t _product = 0;
    uint8_t _version = 0;
    uint8_t _candidate = 0;
    std::string _siliconId;
    bool _spectrum = false;
    uint8_t _settingsCounter = 0;
};
