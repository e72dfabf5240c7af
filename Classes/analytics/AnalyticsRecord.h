#pragma once

#include <cstddef>
#include <cstdint>

// One usage record as it is queued: a 700-byte slot of which only the first
// `length()` bytes (616 for every record this program builds) are sent and
// stored. Bytes 0-1 hold the record tag (263, little-endian) and bytes 2-3
// the length, big-endian; the rest of the layout is AnalyticsRecordContents'.
class AnalyticsRecord {
public:
    static constexpr std::size_t kSlotSize = 700;
    static constexpr uint16_t kTag = 263;
    static constexpr uint16_t kBuiltLength = 616;

    // All zero.
    AnalyticsRecord();
    // The first min(size, 700) bytes of `bytes`, the rest of the slot zero.
    AnalyticsRecord(const uint8_t* bytes, std::size_t size);

    // The length field (bytes 2-3, big-endian).
    uint16_t length() const;

    const uint8_t* data() const { return _bytes; }
    uint8_t* data() { return _bytes; }

    bool operator==(const AnalyticsRecord& other) const;
    bool operator!=(const AnalyticsRecord& other) const { return !(*this == other); }

private:
    uint8_t _bytes[kSlotSize];
};
