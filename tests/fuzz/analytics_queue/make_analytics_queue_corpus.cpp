// Writes the seed inputs of the analytics queue fuzzer: stored values with
// the lengths that matter (too short, 0, 3, 4, a built record, a slot, one
// past it, the largest field), a truncated tail, a run of good records and
// more records than the queue holds.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "AnalyticsQueueCodec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// `size` bytes of a record whose length field says `field`.
Bytes record(std::size_t size, uint16_t field, uint8_t fill)
{
    Bytes bytes(size, fill);
    const uint8_t header[4] = { 0x07, 0x01, static_cast<uint8_t>(field >> 8), static_cast<uint8_t>(field) };
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        bytes[i] = header[i];
    return bytes;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

bool write(const std::string& folder, const char* name, const Bytes& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    Bytes overCap;
    for (int i = 0; i < 502; ++i) {
        const Bytes one = record(4, 4, 0);
        overCap.insert(overCap.end(), one.begin(), one.end());
    }
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        { "empty", {} },
        { "three-bytes", { 0x07, 0x01, 0x02 } },
        { "length-0", record(616, 0, 0x11) },
        { "length-3", record(616, 3, 0x11) },
        { "length-4", record(4, 4, 0) },
        { "length-616", record(616, 616, 0x22) },
        { "length-700", record(700, 700, 0x33) },
        { "length-701", record(701, 701, 0x44) },
        { "length-65535", record(1024, 65535, 0x55) },
        { "truncated-tail", join({ record(616, 616, 1), record(300, 616, 2) }) },
        { "three-records", join({ record(616, 616, 1), record(616, 616, 2), record(616, 616, 3) }) },
        { "good-then-length-0", join({ record(616, 616, 1), record(20, 0, 2) }) },
        { "over-500-records", overCap },
    };
    bool ok = true;
    for (const auto& seed : seeds)
        ok = write(folder, seed.name, seed.bytes) && ok;
    return ok ? 0 : 1;
}
