#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "AnalyticsRecord.h"

// The stored form of the queue of unsent usage records (the key-value store's
// "analyticsPacket"): the first L bytes of each record, oldest first, where
// L is the record's own length field. The stored value is outside input (a
// user can edit the file), so loading checks every length before it copies.
class AnalyticsQueueCodec {
public:
    // The queue, in memory and stored, never holds more: a record added to a
    // full queue drops the oldest.
    static constexpr std::size_t kMaxRecords = 500;
    // Lengths a stored record may have: the tag and the length field at
    // least, a slot at most.
    static constexpr uint16_t kMinLength = 4;
    static constexpr uint16_t kMaxLength = AnalyticsRecord::kSlotSize;

    // Walks the stored form: while more than 3 bytes remain, the length L at
    // bytes 2-3 of the current position names the next record; one with
    // 4 <= L <= 700 that fits in the bytes left is taken, anything else ends
    // the walk and the rest is dropped. Of the records taken, the newest 500
    // are returned. `acceptedBytes` (optional) receives how many leading
    // bytes were taken as records.
    static std::deque<AnalyticsRecord> decode(const uint8_t* bytes, std::size_t size,
                                              std::size_t* acceptedBytes = nullptr);

    // The stored form of `records`.
    static std::vector<uint8_t> encode(const std::deque<AnalyticsRecord>& records);

    // Appends `record` to `queue`, first dropping the oldest records while it
    // holds 500 or more; returns how many were dropped.
    static std::size_t append(std::deque<AnalyticsRecord>& queue, const AnalyticsRecord& record);
};
