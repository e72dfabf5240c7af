#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AccessPoint;

// The 64-byte access-point records that two models send in their
// access-point lists (type 7: byte 2 record count, byte 3 status, then the
// records). Byte 0 not read; 1 primary channel; 2-3 i16 level in dBm; 4-9
// BSSID; 10-11 u16 HT information (bits 11-10 width, 9-8 secondary
// channel); 12 SSID length; 13-44 SSID; 45 802.11 mode; 46 band flag (0 is
// 5 GHz); 47 network type; 50, 51 VHT centre segments (one model); 52-55
// u32 security flags; 56-59 u32 maximum rate. A record is valid when its
// 64 bytes add up to 0 modulo 256.
class AccessPointRecordFormat {
public:
    static constexpr uint32_t kRecordLength = 64;
    static constexpr uint32_t kHeaderLength = 4;

    // 4 + count × 64: the length of a list announcing `count` records.
    static uint32_t listLength(uint8_t count) { return kHeaderLength + count * kRecordLength; }
    // The checks of a list packet in their order: a packet (-3), 4 bytes
    // (-2), the sync byte (-1), the announced records (-2); 0 when whole.
    static int checkList(const uint8_t* packet, uint32_t length);
    // Record `index` of a list packet.
    static const uint8_t* record(const uint8_t* packet, int index)
    {
        return packet + kHeaderLength + static_cast<uint32_t>(index) * kRecordLength;
    }
    static bool checksumOk(const uint8_t* record);
    // Fills everything but the 802.11 modes and the centre segments, from a
    // record in its reset state: last-seen time 0, SSID (at most 32 bytes; a
    // non-zero length whose first byte is 0 is a hidden network: length 0,
    // 32 zero bytes), BSSID, level, network type, band, width, secondary
    // channel, primary channel, security, cipher and maximum rate.
    static void decode(const uint8_t* record, AccessPoint& ap);
    // Security and cipher from the record's u32 flags.
    static void security(uint32_t flags, int32_t* security, int32_t* cipher);
    // "!!!!!SSID: %d Checksum failed." on the standard output.
    static void reportChecksumFailure(int index);

    // Completes access point `ap` decoded from record `index` with the
    // model's own fields; false drops it.
    using Finish = std::function<bool(const uint8_t* record, int index, AccessPoint& ap)>;
    // A list packet: checkList's result; once the packet is whole, the
    // on-screen log's start line, and with a list every record in order: one whose
    // checksum fails is reported and skipped, the others are decoded from
    // the reset state, finished, and appended to *list when kept.
    static int decodeList(const uint8_t* packet, uint32_t length, std::vector<std::unique_ptr<AccessPoint>>* list,
                          const Finish& finish);

    // A record's line on the on-screen log (level 8, when there is a log):
    // number, SSID, primary channel, width, secondary channel, the centre
    // segments, security and cipher, then `suffix`.
    static void logRecord(int index, const AccessPoint& ap, const std::string& suffix = std::string());

private:
    // "--------------" on the on-screen log, the line that starts a list.
    static void logListStart();
};
