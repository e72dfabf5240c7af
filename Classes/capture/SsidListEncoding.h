#pragma once

#include "AccessPoint.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Blob of an access-point-list event (type 4): a 4-byte header (format
// number 1, entry count, both 16-bit big-endian) followed by one 68-byte
// entry per record. Only the identity and radio fields of a record are
// stored; times, counts and the drawing and utilization results are not.
class SsidListEncoding {
public:
    static constexpr size_t kHeaderSize = 4;
    static constexpr size_t kEntrySize = 68;
    static constexpr uint16_t kFormat = 1;
    // The count is 16 bits wide: longer lists keep their first 65,535 records.
    static constexpr size_t kMaxEntries = 65535;
    // The bands an entry may name, as AccessPoint::band: 0 2.4 GHz, 1 5 GHz,
    // 2 6 GHz.
    static constexpr uint8_t kLastBand = 2;

    static std::vector<uint8_t> encode(const std::vector<std::unique_ptr<AccessPoint>>& records);

    // Appends one new record per entry to `out`. An entry of a band the
    // format does not define is dropped: the list's cap of networks per
    // band would not hold with a band for every value of the byte. A blob
    // shorter than its header, of another format, announcing no entry, or
    // shorter than its announced entries yields nothing. Returns the
    // number appended.
    static size_t decode(const uint8_t* blob, size_t length, std::vector<std::unique_ptr<AccessPoint>>& out);

    static void encodeEntry(const AccessPoint& record, uint8_t* entry);
    // Fills the stored fields of a record that is in its reset state.
    static void decodeEntry(const uint8_t* entry, AccessPoint& record);

    // Width in MHz to the stored code and back (10, 20, 40, 80, 160 <-> 0..4;
    // other widths store 255, other codes read as -1).
    static uint8_t widthCode(int32_t width);
    static int32_t widthFromCode(uint8_t code);
};
