/*
 * Serializes product 2 packets. info appends the fields in order and then pads to 68 bytes. sweep
 * and powerBlock split whole captures into interleaved segments built by spectrumSegment and
 * powerSegment, and join them in segment order.
 */
#include "ZentrixPacketBuilder.h"

#include "AccessoryProtocol.h"
#include "PacketBuilder.h"

std::vector<uint8_t> ZentrixPacketBuilder::info(const Info& info)
{
    std::vector<uint8_t> out = {
        AccessoryProtocol::kSync, PacketBuilder::header(AccessoryProtocol::TypeInfo, false, 0), info.product,
        info.version, info.candidate, 0, info.triggerCount, info.samplesPerMicrosecond,
        static_cast<uint8_t>(info.spectrum ? 1 : 0), static_cast<uint8_t>(info.power ? 1 : 0), info.fpgaProtocol,
        info.fpgaVersion,
    };
    for (float value : info.attenuation)
        PacketBuilder::appendFloat(out, value);
    PacketBuilder::appendFloat(out, info.powerMultiplier);
    PacketBuilder::appendFloat(out, info.powerOffset);
    PacketBuilder::appendFloat(out, info.spectrumMultiplier);
    PacketBuilder::appendFloat(out, info.spectrumOffset);
    PacketBuilder::appendU32(out, info.discoveryWord);
    out.push_back(info.rawNoiseFloor);
    // Pads to 68 with zeros, or drops anything past 68.
    out.resize(68, 0);
    return out;
}

std::vector<uint8_t> ZentrixPacketBuilder::spectrumSegment(int segment, const uint8_t* raw50)
{
    std::vector<uint8_t> out = { AccessoryProtocol::kSync,
                                 PacketBuilder::header(AccessoryProtocol::TypeSpectrum, false, segment) };
    out.insert(out.end(), raw50, raw50 + 50);
    return out;
}

std::vector<uint8_t> ZentrixPacketBuilder::powerSegment(int segment, bool trigger, const uint8_t* raw40)
{
    std::vector<uint8_t> out = { AccessoryProtocol::kSync,
                                 PacketBuilder::header(AccessoryProtocol::TypePower, trigger, segment) };
    out.insert(out.end(), raw40, raw40 + 40);
    // 2 header bytes and 40 samples make 42; the last 20 bytes stay zero.
    out.resize(62, 0);
    return out;
}

std::vector<uint8_t> ZentrixPacketBuilder::sweep(const uint8_t* raw100)
{
    std::vector<uint8_t> out;
    for (int s = 0; s < 2; ++s) {
        uint8_t bins[50];
        for (int k = 0; k < 50; ++k)
            bins[k] = raw100[s + 2 * k];
        const std::vector<uint8_t> segment = spectrumSegment(s, bins);
        out.insert(out.end(), segment.begin(), segment.end());
    }
    return out;
}

std::vector<uint8_t> ZentrixPacketBuilder::powerBlock(const uint8_t* raw240, bool trigger)
{
    std::vector<uint8_t> out;
    for (int s = 0; s < 6; ++s) {
        uint8_t samples[40];
        for (int k = 0; k < 40; ++k)
            samples[k] = raw240[s + 6 * k];
        const std::vector<uint8_t> segment = powerSegment(s, trigger, samples);
        out.insert(out.end(), segment.begin(), segment.end());
    }
    return out;
}
