// Writes the seed inputs of accessory_parser_fuzz from the project's packet
// builders: a valid discovery packet alone, and whole streams behind it.
#include <cstdio>
#include <string>
#include <vector>

#include "PacketBuilder.h"
#include "ZentrixPacketBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

bool write(const std::string& folder, const char* name, const Bytes& bytes)
{
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    uint8_t bins[100], samples[240];
    for (int i = 0; i < 100; ++i)
        bins[i] = static_cast<uint8_t>(30 + i);
    for (int i = 0; i < 240; ++i)
        samples[i] = static_cast<uint8_t>(i);

    const Bytes discovery = ZentrixPacketBuilder::info({});
    Bytes seed = { 0x05, 0x00 }; // step 1, live, spectrum mode, whole reads
    append(seed, discovery);
    bool ok = write(folder, "zentrix_discovery", seed);

    Bytes stream = { 0x85, 0x07 }; // and a data log, reads of 7 bytes
    append(stream, discovery);
    append(stream, ZentrixPacketBuilder::sweep(bins));
    append(stream, ZentrixPacketBuilder::powerBlock(samples, true));
    append(stream, PacketBuilder::ack());
    append(stream, ZentrixPacketBuilder::sweep(bins));
    ok = write(folder, "zentrix_stream_logged", stream) && ok;

    Bytes rolling = { 0x5D, 0x00 }; // power mode, rolling, single run
    append(rolling, discovery);
    for (int i = 0; i < 8; ++i)
        append(rolling, ZentrixPacketBuilder::powerSegment(0, i % 3 == 0, samples + 40 * (i % 6)));
    ok = write(folder, "zentrix_rolling_power", rolling) && ok;
    return ok ? 0 : 1;
}
