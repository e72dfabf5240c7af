#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AppState;
struct AccessPoint;
struct HardwareInfo;
struct PowerSettings;

// The per-model dialect of the accessory packet protocol. The stream parser
// asks a model how long each packet is and decodes every packet through it;
// the connection step machine builds every command through it.
//
// Packets from the device: byte 0 is the sync byte 0xAA, byte 1 carries the
// type in bits 7-5, a flag in bit 4 and the segment number in bits 3-0.
// Commands to the device: 0xAA, the total length, the command code.
//
// Results: packetLength gives the length of a whole packet held, or
// kNeedMore, kUndefinedType, kNoSync, kBadLength. Parse operations give 0,
// or kParseNoPacket, kParseShort, kParseNoSync, kParseWrongType,
// kParseNotDecoded. Build operations give the bytes written, or -1 when the
// model has no such command or the buffer is missing or too small; each
// has a length operation giving the buffer size to allocate (0: none).
// A model has no access-point scan, handshake or status until it says
// otherwise: those slots answer -99, -1 and length 0 here.
class AccessoryProtocol {
public:
    static constexpr uint8_t kSync = 0xAA;

    enum PacketType : uint8_t {
        TypeHandshake = 0,
        TypePower = 1,
        TypeAck = 2,
        TypeInfo = 3,
        TypeStatus = 4,
        TypeSpectrum = 5,
        TypeStopAck = 6,
        TypeSsidList = 7,
    };

    enum LengthResult : int {
        kNeedMore = -1,
        kUndefinedType = -2,
        kNoSync = -3,
        kBadLength = -99,
    };

    enum ParseResult : int {
        kParsed = 0,
        kParseNoSync = -1,
        kParseShort = -2,
        kParseNoPacket = -3,
        kParseWrongType = -4,
        kParseNotDecoded = -99,
    };

    // Band codes reported by parseSpectrum.
    enum SpectrumBand : uint8_t {
        BandNone = 0,
        Band2_4GHz = 1,
        Band5GHz = 2,
        BandSub1GHz = 3,
        Band6GHz = 4,
    };

    // Scan kinds of buildSsidRequest.
    enum ScanKind : int { ScanAll = 0, Scan2_4GHz = 1, Scan5GHz = 2, ScanChannels = 3 };

    using AccessPointList = std::vector<std::unique_ptr<AccessPoint>>;

    virtual ~AccessoryProtocol() = default;

    virtual void reset() {}
    virtual int packetLength(const uint8_t* bytes, uint32_t count) = 0;
    virtual bool isPolled() = 0;
    virtual bool supportsSsidList() = 0;
    virtual bool supportsSpectrum() = 0;
    virtual bool supportsPower() = 0;
    virtual int spectrumSegmentCount(int bandCode) = 0;
    virtual int powerSegmentCount() = 0;
    virtual int reserved9() { return 0; }
    virtual int reserved10() { return 0; }
    virtual int parseInfo(const uint8_t* packet, uint32_t length, HardwareInfo* info) = 0;
    virtual int parseAck(const uint8_t* packet, uint32_t length) = 0;
    virtual int buildSettingsCommand(uint8_t* buffer, uint32_t capacity, AppState* state) = 0;
    virtual int settingsCommandLength() = 0;
    virtual int parsePowerSamples(const uint8_t* packet, uint32_t length, float* samples, uint32_t size,
                                  uint32_t* count, uint8_t* segment, bool* triggered) = 0;
    virtual int buildPowerRequest(uint8_t* buffer, uint32_t capacity) = 0;
    virtual int powerRequestLength() = 0;
    virtual int parseSpectrum(const uint8_t* packet, uint32_t length, float* bins, uint32_t size,
                              uint32_t* count, uint8_t* bandCode, uint8_t* segment) = 0;
    virtual int buildSpectrumRequest(uint8_t* buffer, uint32_t capacity) = 0;
    virtual int spectrumRequestLength() = 0;
    // Appends the records heard to *list (the caller owns them); the list
    // stays empty when no record passes its checks or no list is given.
    virtual int parseSsidList(const uint8_t* packet, uint32_t length, bool* startNotice, bool* scanComplete,
                              AccessPointList* list);
    virtual int buildSsidRequest(uint8_t* buffer, uint32_t capacity, int scanKind, std::vector<uint8_t> channels);
    virtual int ssidRequestLength() { return 0; }
    virtual int parseStopAck(const uint8_t* packet, uint32_t length) = 0;
    virtual int buildStopCommand(uint8_t* buffer, uint32_t capacity) = 0;
    virtual int stopCommandLength() = 0;
    virtual int parseHandshakeReply(const uint8_t* packet, uint32_t length, bool* accept);
    virtual int buildHandshakeChallenge(uint8_t* buffer, uint32_t capacity);
    virtual int handshakeChallengeLength() { return 0; }
    virtual int parseStatus(const uint8_t* packet, uint32_t length, float* volts);
    virtual int buildStatusRequest(uint8_t* buffer, uint32_t capacity);
    virtual int statusRequestLength() { return 0; }
    // Reorders the values of a multi-segment sweep or block in place.
    virtual bool deinterleave(float* values, uint32_t valueCount, const uint8_t* numbers,
                              uint32_t numberCount) = 0;
    virtual std::string description() = 0;

    static int packetType(const uint8_t* packet) { return packet[1] >> 5; }
    static int packetSegment(const uint8_t* packet) { return packet[1] & 0x0F; }
    static bool packetFlag(const uint8_t* packet) { return (packet[1] & 0x10) != 0; }

protected:
    // The acknowledgement checks every model shares: 3 bytes of type 2 for
    // parseAck, 4 bytes of type 6 for parseStopAck.
    static int checkAck(const uint8_t* packet, uint32_t length, uint32_t minimum, int type);
    // The decoder's first checks in their order: packet, minimum length,
    // sync byte, type.
    static int checkPacket(const uint8_t* packet, uint32_t length, uint32_t minimum, int type);
    // The first checks of a discovery packet: packet, `expectedLength`
    // bytes, sync byte, type 3, then the product id (-99 for another).
    static int checkInfo(const uint8_t* packet, uint32_t length, uint32_t expectedLength, uint8_t productId);
    // The first checks of a sample or bin decoder, in order: a packet, 2
    // bytes, the sync byte, 3 bytes, the type; once they pass, count 0 and
    // segment 255 are written.
    static int beginDataPacket(const uint8_t* packet, uint32_t length, int type, uint32_t* count,
                               uint8_t* segment);
    // AA 03 code, or -1 when the buffer is missing or smaller.
    static int buildShortRequest(uint8_t* buffer, uint32_t capacity, uint8_t code);
    // A power block of `samples` raw bytes from byte `first` of a packet of
    // `packetLength`: sample = raw × multiplier + offset, the segment from
    // bits 3-0 and the trigger flag from bit 4 of byte 1.
    static int decodePowerBlock(const uint8_t* packet, uint32_t length, float* values, uint32_t size,
                                uint32_t* count, uint8_t* segment, bool* triggered, uint32_t packetLength,
                                uint32_t first, uint32_t samples, float multiplier, float offset);
    // The power trigger's level in raw steps through the power pair: the
    // analog level less the amplitude offset, held in 0-255, rounded down
    // for a falling slope and up for a rising one; 0 when it is not a number.
    static uint16_t powerTriggerLevel(const AppState* state, float multiplier, float offset);
    // The digital trigger's sources: source 1 in bits 3-0, source 2 in 7-4.
    static uint8_t digitalTriggerSources(const PowerSettings& power);
    // The samples to capture (at `out`) and before the trigger (at out + 4)
    // of a triggered display `timeScale` seconds a division wide, blocks of
    // `samplesPerBlock` over the ten divisions; big-endian.
    static void putTriggerCounts(uint8_t* out, const PowerSettings& power, float timeScale,
                                 uint32_t samplesPerBlock);
    // Segment j of the arrival order goes to block position numbers[j].
    static bool deinterleaveByBlocks(float* values, uint32_t valueCount, const uint8_t* numbers,
                                     uint32_t numberCount);
    // Value k of segment s goes to position s + N * k.
    static bool deinterleaveInterleaved(float* values, uint32_t valueCount, const uint8_t* numbers,
                                        uint32_t numberCount);
};
