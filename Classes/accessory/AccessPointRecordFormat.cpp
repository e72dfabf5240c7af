/*
 * Turns access-point list packets into AccessPoint objects and writes them to the on-screen log.
 * decodeList first validates the packet with checkList, writes the list's start line, then walks
 * the records by index through record(). It skips any record whose byte sum is not zero, decodes
 * the rest from a freshly reset AccessPoint, and passes each to the caller's Finish callback,
 * which adds the model's own fields and decides whether the record is kept. logRecord prints one
 * decoded record at the same log level as the start line.
 */
#include "AccessPointRecordFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AccessPoint.h"
#include "AppState.h"
#include "BigEndian.h"
#include "MessageLog.h"
#include "ValueFormat.h"

namespace {

// The log level of the access-point lines (shown in green).
constexpr int32_t kListLogLevel = 8;

} // namespace

int AccessPointRecordFormat::checkList(const uint8_t* packet, uint32_t length)
{
    if (!packet)
        return -3;
    if (length < kHeaderLength)
        return -2;
    if (packet[0] != 0xAA)
        return -1;
    // The header is whole, so the count byte can be read. For example, 3 announced records need 4
    // + 3 × 64 = 196 bytes, and anything shorter gives the same -2 as a short header.
    return length < listLength(packet[2]) ? -2 : 0;
}

bool AccessPointRecordFormat::checksumOk(const uint8_t* record)
{
    // The sum is kept in a uint8_t, so it wraps at 256. Bytes that add up to 256 or 512 leave it
    // at 0 and pass the check.
    uint8_t sum = 0;
    for (uint32_t i = 0; i < kRecordLength; ++i)
        sum = static_cast<uint8_t>(sum + record[i]);
    return sum == 0;
}

void AccessPointRecordFormat::security(uint32_t flags, int32_t* security, int32_t* cipher)
{
    // Two whole-word values are taken before any bit is tested: 0 means an open network, and all
    // ones means the flags are unknown.
    if (flags == 0) {
        *security = AccessPoint::SecurityOpen;
        *cipher = AccessPoint::CipherNone;
        return;
    }
    if (flags == 0xFFFFFFFFu) {
        *security = AccessPoint::SecurityUnknown;
        *cipher = AccessPoint::CipherOther;
        return;
    }
    // The first matching bit wins: WPS (bit 20), then WPA (bit 21), then WPA2 (bit 22), and WEP
    // (bit 0) only when none of those is set. For example, 0x00400004 gives WPA2 with CCMP.
    if (flags & (1u << 20))
        *security = AccessPoint::SecurityWps;
    else if (flags & (1u << 21))
        *security = AccessPoint::SecurityWpa;
    else if (flags & (1u << 22))
        *security = AccessPoint::SecurityWpa2;
    else if (flags & 1u)
        *security = AccessPoint::SecurityWep;
    else
        *security = AccessPoint::SecurityUnknown;
    const bool tkip = (flags & 2u) != 0;
    const bool ccmp = (flags & 4u) != 0;
    // Bits 1 and 2 choose the cipher independently of the security bits. With neither set, WPS
    // gets CipherNone and every other security gets CipherOther.
    if (tkip && ccmp)
        *cipher = AccessPoint::CipherTkipCcmp;
    else if (tkip)
        *cipher = AccessPoint::CipherTkip;
    else if (ccmp)
        *cipher = AccessPoint::CipherCcmp;
    else
        *cipher = *security == AccessPoint::SecurityWps ? AccessPoint::CipherNone : AccessPoint::CipherOther;
}

void AccessPointRecordFormat::decode(const uint8_t* record, AccessPoint& ap)
{
    ap.lastSeen = 0;
    // A length above the SSID capacity is clamped, so ssidLength never exceeds the array.
    uint8_t length = record[12];
    if (length > AccessPoint::kSsidCapacity)
        length = AccessPoint::kSsidCapacity;
    // A non-zero length with a zero first byte is treated as a hidden network.
    if (length != 0 && record[13] == 0) {
        ap.ssidLength = 0;
        std::memset(ap.ssid, 0, sizeof ap.ssid);
    } else {
        ap.ssidLength = length;
        // The whole array is copied from byte 13 onward, and ssidLength says how much of it
        // counts.
        std::memcpy(ap.ssid, record + 13, sizeof ap.ssid);
    }
    std::memcpy(ap.bssid, record + 4, sizeof ap.bssid);
    // Bytes 2-3 are read as a signed 16-bit level, so 0xFFC4 becomes -60.0.
    ap.rssi = static_cast<float>(static_cast<int16_t>(BigEndian::get16(record + 2)));
    // The record's network type is remapped: 0 becomes 1, 1 becomes 0, 2 stays 2, and any other
    // value becomes 3.
    switch (record[47]) {
    case 0: ap.bssType = 1; break;
    case 1: ap.bssType = 0; break;
    case 2: ap.bssType = 2; break;
    default: ap.bssType = 3; break;
    }
    // The record's band flag 0 (5 GHz) becomes band 1, and any other value becomes 0.
    ap.band = record[46] == 0 ? 1 : 0;
    const uint16_t ht = BigEndian::get16(record + 10);
    // Bits 11-10 of the HT word give the width. For example, 0x0800 gives (0x0800 >> 10) & 3 = 2,
    // so the width is 20. A value of 0 gives -1.
    switch ((ht >> 10) & 3) {
    case 1: ap.width = 10; break;
    case 2: ap.width = 20; break;
    case 3: ap.width = 40; break;
    default: ap.width = -1; break;
    }
    const int secondary = (ht >> 8) & 3;
    // Only the secondary-channel codes 1 and 2 are kept, and 3 is stored as 0.
    ap.secondaryPosition = secondary == 1 || secondary == 2 ? secondary : 0;
    ap.primaryChannel = record[1];
    // The centre segments are left at 0 here, and a Finish callback may set them.
    ap.centreSegment0 = 0;
    ap.centreSegment1 = 0;
    security(BigEndian::get32(record + 52), &ap.security, &ap.cipher);
    ap.maxRate = static_cast<int32_t>(BigEndian::get32(record + 56));
}

void AccessPointRecordFormat::reportChecksumFailure(int index)
{
    std::printf("!!!!!SSID: %d Checksum failed.\n", index);
}

int AccessPointRecordFormat::decodeList(const uint8_t* packet, uint32_t length,
                                        std::vector<std::unique_ptr<AccessPoint>>* list, const Finish& finish)
{
    const int check = checkList(packet, length);
    if (check != 0)
        return check;
    logListStart();
    // Without a list, a whole packet still writes the start line but decodes nothing.
    if (!list)
        return 0;
    // The count is a byte, so there are at most 255 records, and checkList has already made sure
    // the packet holds all of them.
    const uint8_t records = packet[2];
    for (int i = 0; i < records; ++i) {
        const uint8_t* entry = record(packet, i);
        if (!checksumOk(entry)) {
            reportChecksumFailure(i);
            continue;
        }
        // An AccessPoint that is not kept is freed when `ap` leaves the loop body.
        auto ap = std::make_unique<AccessPoint>();
        ap->reset();
        decode(entry, *ap);
        if (finish(entry, i, *ap))
            list->push_back(std::move(ap));
    }
    return 0;
}

void AccessPointRecordFormat::logListStart()
{
    if (MessageLog* log = AppState::getInstance()->screenLog.load())
        log->write(kListLogLevel, "--------------");
}

void AccessPointRecordFormat::logRecord(int index, const AccessPoint& ap, const std::string& suffix)
{
    MessageLog* log = AppState::getInstance()->screenLog.load();
    // Without an on-screen log the line is dropped silently.
    if (!log)
        return;
    // The SSID is not terminated: its length bounds it.
    log->write(kListLogLevel,
               formatString("%d) %.*s CH: %d BW:%d SB:%d Alt: %d %d Sec %d Enc: %d%s", index,
                            std::min<int>(ap.ssidLength, AccessPoint::kSsidCapacity),
                            reinterpret_cast<const char*>(ap.ssid), ap.primaryChannel, ap.width,
                            ap.secondaryPosition, ap.centreSegment0, ap.centreSegment1, ap.security, ap.cipher,
                            suffix.c_str()));
}
