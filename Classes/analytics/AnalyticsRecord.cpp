/*
 * Holds one fixed 700-byte record slot. Construction zeroes the slot and copies at most one slot
 * of input, length reads the big-endian header field, and equality compares the whole slot.
 */
#include "AnalyticsRecord.h"

#include <algorithm>
#include <cstring>

AnalyticsRecord::AnalyticsRecord()
{
    std::memset(_bytes, 0, sizeof _bytes);
}

AnalyticsRecord::AnalyticsRecord(const uint8_t* bytes, std::size_t size) : AnalyticsRecord()
{
    if (bytes)
        std::memcpy(_bytes, bytes, std::min(size, kSlotSize));
}

uint16_t AnalyticsRecord::length() const
{
    return static_cast<uint16_t>(_bytes[2] << 8 | _bytes[3]);
}

bool AnalyticsRecord::operator==(const AnalyticsRecord& other) const
{
    return std::memcmp(_bytes, other._bytes, kSlotSize) == 0;
}
