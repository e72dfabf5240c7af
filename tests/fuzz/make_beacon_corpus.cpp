// Writes the beacon fuzzer's seed corpus: one file per beacon shape, each the
// channel byte followed by the frame. Usage: make_beacon_corpus <folder>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "support/BeaconBuilder.h"

namespace {

// Each seed gives the name of its output file, the channel byte written ahead of the frame, and a
// callback that fills a new builder with one beacon shape.
struct Seed {
    const char* name;
    uint8_t channel;
    std::function<void(BeaconBuilder&)> build;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    using B = BeaconBuilder;
    // The shapes cover well-formed open, WEP, WPA and RSN beacons with HT, VHT and HE elements.
    // They also cover malformed ones: an RSN element whose pairwise count of 5 is followed by only
    // three bytes, a raw element whose length byte of 22 is followed by two bytes, and a frame
    // with no elements at all.
    const Seed seeds[] = {
        {"open-2g4-bg", 6, [](B& b) { b.ssid("Cafe").rates({1, 2, 5.5, 11, 6, 12, 24, 54}).ds(6); }},
        {"wep-hidden", 1, [](B& b) { b.capability(0x0011).ssid("").rates({1, 2}).ds(1); }},
        {"wpa2-ht40-5g", 36,
         [](B& b) { b.ssid("Office").rates({6, 12, 24}).htCapabilities(0, {0xFF, 0xFF}).htOperation(36, 0x05)
                        .rsn({B::rsnSuite(4)}); }},
        {"wpa-tkip-wps", 11,
         [](B& b) { b.ssid("Legacy").ds(11).wpa({B::wpaSuite(2), B::wpaSuite(4)}).wps(); }},
        {"vht80-5g", 36,
         [](B& b) { b.ssid("Fast").ds(36).vhtCapabilities(0x60, 0xFFAA, 0, 0).vhtOperation(1, 42, 0)
                        .rsn({B::rsnSuite(4), B::rsnSuite(2)}); }},
        {"vht160-he", 100,
         [](B& b) { b.ssid("Faster").htOperation(100, 0x05).vhtCapabilities(0x40, 0xFFFA, 780, 780)
                        .vhtOperation(1, 106, 114).heOperation(); }},
        {"ssid-40-bytes", 1, [](B& b) { b.ssid(std::string(40, 'n')).ds(1); }},
        {"vendor-foreign-first", 6,
         [](B& b) { b.ds(6).vendor({0x00, 0x10, 0x18}, {2, 0, 0}).wpa({B::wpaSuite(2)}); }},
        {"rsn-short", 1, [](B& b) { b.element(48, {1, 0, 0, 0x0F, 0xAC, 4, 5, 0, 0, 0x0F}); }},
        {"truncated-tail", 44, [](B& b) { b.ssid("Cut").raw({61, 22, 44, 0x07}); }},
        {"ibss-no-elements", 14, [](B& b) { b.capability(0x0002); }},
    };
    int written = 0;
    for (const Seed& seed : seeds) {
        // Each seed gets a fresh builder, so no element from an earlier seed reaches a later file.
        BeaconBuilder beacon;
        seed.build(beacon);
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        std::ofstream out(path, std::ios::binary);
        out.put(char(seed.channel));
        out.write(reinterpret_cast<const char*>(beacon.bytes().data()), std::streamsize(beacon.bytes().size()));
        // The stream's state records a failed open, put or write, so this one check catches both
        // an unwritable folder and a short write. Exit code 1 keeps this failure apart from the
        // usage error's 2.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("%d seeds written to %s\n", written, argv[1]);
    return 0;
}
