#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AnalyticsQueueCodec.h"

// What loading any stored queue value must satisfy (the fuzzer and the
// corpus replay apply it): every record taken has 4 <= L <= 700 and fits in
// the bytes accepted, at most 500 are kept (the newest), storing them gives
// exactly the bytes of those records, and loading that again gives the same
// records. Returns a description of the first broken rule, or "".
inline std::string queueCodecFault(const uint8_t* bytes, std::size_t size)
{
    std::size_t accepted = 0;
    const std::deque<AnalyticsRecord> records = AnalyticsQueueCodec::decode(bytes, size, &accepted);
    if (accepted > size)
        return "accepted more bytes than given";
    if (records.size() > AnalyticsQueueCodec::kMaxRecords)
        return "more than 500 records";
    // The records of the accepted prefix, walked again by their lengths.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < accepted;) {
        if (accepted - at < 4)
            return "accepted bytes end inside a header";
        const std::size_t length = static_cast<std::size_t>(bytes[at + 2] << 8 | bytes[at + 3]);
        if (length < 4 || length > 700 || length > accepted - at)
            return "accepted a record with a bad length";
        starts.push_back(at);
        at += length;
    }
    const std::size_t kept = std::min(starts.size(), AnalyticsQueueCodec::kMaxRecords);
    if (records.size() != kept)
        return "kept a wrong number of records";
    const std::size_t firstKept = starts.empty() ? accepted : starts[starts.size() - kept];
    const std::vector<uint8_t> stored = AnalyticsQueueCodec::encode(records);
    if (!std::equal(stored.begin(), stored.end(), bytes + firstKept, bytes + accepted))
        return "storing the loaded records does not give their bytes";
    for (const AnalyticsRecord& record : records) {
        if (record.length() < 4 || record.length() > 700)
            return "a record with a bad length";
        for (std::size_t i = record.length(); i < AnalyticsRecord::kSlotSize; ++i)
            if (record.data()[i] != 0)
                return "bytes past a record's length in its slot";
    }
    std::size_t again = 0;
    if (AnalyticsQueueCodec::decode(stored.data(), stored.size(), &again) != records || again != stored.size())
        return "loading the stored form again differs";
    return {};
}
