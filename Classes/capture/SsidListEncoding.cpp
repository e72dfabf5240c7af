/*
 * Packs access-point records into a blob and reads them back. The blob is a header of the format
 * number and the entry count, each 16-bit big-endian, followed by fixed-size entries at the
 * offsets below. Multi-byte fields are big-endian, and small enumerations take one byte each: 255
 * for a value out of range, read back as -1. encode caps the entries at kMaxEntries and skips null
 * records. decode checks the format and the length before it reads, and appends only entries whose
 * band it knows.
 */
#include "SsidListEncoding.h"

#include "BigEndian.h"

#include <algorithm>
#include <cstring>

namespace {

// A width's index in this table is the code stored in its entry, so reordering the table changes
// how stored blobs decode.
const int32_t kWidths[] = {10, 20, 40, 80, 160};

// Entry layout (offsets from the start of an entry).
enum : size_t {
    // The offsets leave 6 bytes for the BSSID and 32 for the SSID (8 to 39). The primary channel
    // is 16-bit at 46, the four 32-bit fields run from 48 in steps of 4, and the RSSI float is at
    // 64.
    kBssid = 0,
    kBssType = 6,
    kSsidLength = 7,
    kSsid = 8,
    kBand = 40,
    kPhyModes = 41,
    kWidth = 42,
    kSecondary = 43,
    kSecurity = 44,
    kCipher = 45,
    kPrimary = 46,
    kReserved = 48,
    kSegment0 = 52,
    kSegment1 = 56,
    kMaxRate = 60,
    kRssi = 64,
};

} // namespace

uint8_t SsidListEncoding::widthCode(int32_t width)
{
    // Linear search: 40 gives code 2, and a width not in the table, such as 30, gives 255.
    for (uint8_t code = 0; code < 5; ++code)
        if (kWidths[code] == width)
            return code;
    return 255;
}

int32_t SsidListEncoding::widthFromCode(uint8_t code)
{
    // 255, or any code from 5 up, decodes as width -1.
    return code < 5 ? kWidths[code] : -1;
}

void SsidListEncoding::encodeEntry(const AccessPoint& record, uint8_t* entry)
{
    std::memcpy(entry + kBssid, record.bssid, AccessPoint::kBssidLength);
    entry[kBssType] = static_cast<uint8_t>(record.bssType);
    entry[kSsidLength] = record.ssidLength;
    // The whole SSID capacity is copied, not just ssidLength bytes, so bytes past the length are
    // stored as the record holds them.
    std::memcpy(entry + kSsid, record.ssid, AccessPoint::kSsidCapacity);
    entry[kBand] = static_cast<uint8_t>(record.band);
    entry[kPhyModes] = record.phyModes;
    entry[kWidth] = widthCode(record.width);
    entry[kSecondary] = static_cast<uint8_t>(record.secondaryPosition);
    // A security value outside 0 to 4 is stored as 255, and decode turns any byte above 4 into -1.
    // The cipher works the same way with 0 to 3.
    entry[kSecurity] = record.security >= 0 && record.security <= 4 ? static_cast<uint8_t>(record.security) : 255;
    entry[kCipher] = record.cipher >= 0 && record.cipher <= 3 ? static_cast<uint8_t>(record.cipher) : 255;
    BigEndian::put16(entry + kPrimary, record.primaryChannel);
    // Signed fields go through uint32_t and are cast back on decode, so negative values survive:
    // -1 is stored as FF FF FF FF.
    BigEndian::put32(entry + kReserved, static_cast<uint32_t>(record.reserved));
    BigEndian::put32(entry + kSegment0, static_cast<uint32_t>(record.centreSegment0));
    BigEndian::put32(entry + kSegment1, static_cast<uint32_t>(record.centreSegment1));
    BigEndian::put32(entry + kMaxRate, static_cast<uint32_t>(record.maxRate));
    BigEndian::putFloat(entry + kRssi, record.rssi);
}

void SsidListEncoding::decodeEntry(const uint8_t* entry, AccessPoint& record)
{
    std::memcpy(record.bssid, entry + kBssid, AccessPoint::kBssidLength);
    // The length byte is clamped to the SSID capacity, so a corrupt value cannot copy past
    // record.ssid. Only that many bytes are copied, and the rest is left as the new record had it.
    record.ssidLength = std::min<uint8_t>(entry[kSsidLength], AccessPoint::kSsidCapacity);
    std::memcpy(record.ssid, entry + kSsid, record.ssidLength);
    record.bssType = entry[kBssType];
    record.band = entry[kBand];
    record.phyModes = entry[kPhyModes];
    record.secondaryPosition = entry[kSecondary];
    record.width = widthFromCode(entry[kWidth]);
    record.security = entry[kSecurity] <= 4 ? entry[kSecurity] : -1;
    record.cipher = entry[kCipher] <= 3 ? entry[kCipher] : -1;
    record.primaryChannel = BigEndian::get16(entry + kPrimary);
    record.reserved = static_cast<int32_t>(BigEndian::get32(entry + kReserved));
    record.centreSegment0 = static_cast<int32_t>(BigEndian::get32(entry + kSegment0));
    record.centreSegment1 = static_cast<int32_t>(BigEndian::get32(entry + kSegment1));
    record.maxRate = static_cast<int32_t>(BigEndian::get32(entry + kMaxRate));
    record.rssi = BigEndian::getFloat(entry + kRssi);
}

std::vector<uint8_t> SsidListEncoding::encode(const std::vector<std::unique_ptr<AccessPoint>>& records)
{
    size_t count = 0;
    for (const std::unique_ptr<AccessPoint>& record : records)
        if (record && count < kMaxEntries)
            ++count;
    // Null records and those past kMaxEntries are left out of the count, so the header's count
    // equals the entries written. Zero fill leaves nothing unset.
    std::vector<uint8_t> blob(kHeaderSize + kEntrySize * count, 0);
    BigEndian::put16(blob.data(), kFormat);
    BigEndian::put16(blob.data() + 2, static_cast<uint16_t>(count));
    uint8_t* entry = blob.data() + kHeaderSize;
    for (const std::unique_ptr<AccessPoint>& record : records) {
        if (!record)
            continue;
        // Reaching the blob's end means count entries are written; records beyond kMaxEntries are
        // dropped.
        if (entry == blob.data() + blob.size())
            break;
        encodeEntry(*record, entry);
        entry += kEntrySize;
    }
    return blob;
}

size_t SsidListEncoding::decode(const uint8_t* blob, size_t length, std::vector<std::unique_ptr<AccessPoint>>& out)
{
    if (!blob || length < kHeaderSize)
        return 0;
    if (BigEndian::get16(blob) != kFormat)
        return 0;
    const size_t count = BigEndian::get16(blob + 2);
    // A zero count, or too few bytes for the declared entries, rejects the whole blob with 0.
    // Bytes past the last entry are ignored.
    if (count == 0 || length < kHeaderSize + kEntrySize * count)
        return 0;
    size_t appended = 0;
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* entry = blob + kHeaderSize + kEntrySize * k;
        // An entry with an unknown band is skipped, not treated as an error, so the result can be
        // smaller than the header's count.
        if (entry[kBand] > kLastBand)
            continue;
        auto record = std::make_unique<AccessPoint>();
        decodeEntry(entry, *record);
        // Entries are appended; whatever out held before is kept.
        out.push_back(std::move(record));
        ++appended;
    }
    return appended;
}
