/*
 * Converts the queue of usage records to and from its stored byte form and keeps the queue at its
 * 500-record cap. decode walks length-prefixed records and passes each through append, so the cap
 * also holds on load. encode writes each record's length-field prefix, cut to one slot.
 */
#include "AnalyticsQueueCodec.h"

#include <algorithm>

std::deque<AnalyticsRecord> AnalyticsQueueCodec::decode(const uint8_t* bytes, std::size_t size,
                                                        std::size_t* acceptedBytes)
{
    std::deque<AnalyticsRecord> records;
    std::size_t position = 0;
    while (bytes && size - position > 3) {
        const std::size_t left = size - position;
        // The length is big-endian at bytes 2-3 of the current record, so bytes 02 68 give 616.
        // The loop condition guarantees these four bytes exist.
        const std::size_t length = static_cast<std::size_t>(bytes[position + 2] << 8 | bytes[position + 3]);
        // A length below 4 would not even cover its own header (and 0 would
        // never advance); one above a slot or past the end is not a record.
        if (length < kMinLength || length > kMaxLength || length > left)
            break;
        append(records, AnalyticsRecord(bytes + position, length));
        // Because length never exceeds left, position never passes size, so size - position cannot
        // wrap.
        position += length;
    }
    if (acceptedBytes)
        *acceptedBytes = position;
    return records;
}

std::vector<uint8_t> AnalyticsQueueCodec::encode(const std::deque<AnalyticsRecord>& records)
{
    std::vector<uint8_t> out;
    for (const AnalyticsRecord& record : records) {
        const std::size_t length = std::min<std::size_t>(record.length(), AnalyticsRecord::kSlotSize);
        out.insert(out.end(), record.data(), record.data() + length);
    }
    return out;
}

std::size_t AnalyticsQueueCodec::append(std::deque<AnalyticsRecord>& queue, const AnalyticsRecord& record)
{
    std::size_t dropped = 0;
    while (queue.size() >= kMaxRecords) {
        queue.pop_front();
        ++dropped;
    }
    queue.push_back(record);
    return dropped;
}
