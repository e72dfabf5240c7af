/*
 * Builds the byte recordings the demo replays for models 0 to 6: build() picks a per-model builder
 * that adds a discovery packet, a plain ack as the settings reply, spectrum sweeps and, for some
 * models, power blocks or access-point lists, each as a named file under the model's path prefix.
 * Sweeps and power blocks come from SpectrumScene and PowerScene, whose seeds are derived from
 * model, band and signal, so every run writes the same bytes. Levels in dB pass through the
 * model's calibration into raw bytes before a packet builder wraps them. calibration(),
 * powerPlan() and rangeOf() hold the per-model numbers shared by the builders and the scene
 * functions.
 */
#include "DemoRecordings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AccessoryProtocolZentrix.h"
#include "DemoReplay.h"
#include "PacketBuilder.h"
#include "SceneRandom.h"
#include "Zentrix25PacketBuilder.h"
#include "Zentrix25v2PacketBuilder.h"
#include "Zentrix2PacketBuilder.h"
#include "Zentrix6EPacketBuilder.h"
#include "ZentrixPacketBuilder.h"
#include "ZentrixS1GPacketBuilder.h"

namespace {

// Band - Band24 is the selector byte of the band-selector packet: 2.4 GHz gives 0, 5 GHz 1 and 6
// GHz 2.
enum Band { Sub1 = 0, Band24 = 1, Band5 = 2, Band6 = 3 };

// Indexed by signals 0 to 3; the tokens become file names such as "Wifi.bin" or "5GHzDect.bin".
const char* const kSignalTokens[4] = { "None", "Wifi", "Dect", "Dsss" };
// Indexed by signal - 4 for the sub-GHz signals 4 to 11.
const char* const kRegionTokens[8] = { "USA", "China", "Europe", "Japan", "Korea", "Singapore", "315MHz", "433MHz" };

struct Range {
    double start;
    double stop;
    int bins;
};

// Frequencies of the bins, as the models' sweeps lay them out: `bins` steps
// across the band's span, the program's bin (f - start) * bins / span.
Range rangeOf(int model, int band, int signal)
{
    static const Range regions[8] = { { 902, 928, 256 }, { 755, 787, 256 }, { 862, 869, 256 }, { 916, 928, 256 },
                                      { 917, 924, 256 }, { 866, 928, 256 }, { 299, 345, 256 }, { 387, 464, 256 } };
    switch (band) {
    case Sub1:
        // Signals 4 to 11 pick regions 0 to 7, and any other signal falls back to the first
        // region; signal 6, for example, gives 862-869 MHz in 256 bins.
        return regions[signal >= 4 && signal <= 11 ? signal - 4 : 0];
    case Band24:
        // Model 0 lays 100 bins over 2400-2500 MHz, which is 1 MHz a bin; the other models use
        // 256.
        return { 2400, 2500, model == 0 ? 100 : 256 };
    case Band5:
        return { 5145, 5865, 512 };
    default:
        // Band6 and any unlisted band value both take the 6 GHz span.
        return { 5925, 7125, 768 };
    }
}

SpectrumScene::Kind kindOf(int signal)
{
    static const SpectrumScene::Kind kinds[12] = {
        SpectrumScene::Kind::None,   SpectrumScene::Kind::Wifi,      SpectrumScene::Kind::Dect,
        SpectrumScene::Kind::Dsss,   SpectrumScene::Kind::Usa,       SpectrumScene::Kind::China,
        SpectrumScene::Kind::Europe, SpectrumScene::Kind::Japan,     SpectrumScene::Kind::Korea,
        SpectrumScene::Kind::Singapore, SpectrumScene::Kind::Band315, SpectrumScene::Kind::Band433,
    };
    // A signal outside 0 to 11 gives Kind::None.
    return signal >= 0 && signal < 12 ? kinds[signal] : SpectrumScene::Kind::None;
}

// Power meter calibration and levels of a set: noise, burst, trigger level
// (the level the demo's power settings trigger at).
struct PowerPlan {
    float multiplier;
    float offset;
    int samples;
    float noise;
    float burst;
    float trigger;
};

PowerPlan powerPlan(int model)
{
    // Model 1 has its own plan with 1000 samples; every other model uses the plan with 240
    // samples.
    if (model == 1)
        return { 0.25f, -70.0f, 1000, -60.0f, -29.0f, -36.31f };
    return { 0.25f, -70.0f, 240, -58.0f, -24.0f, -31.7f };
}

std::vector<uint8_t> rawLevels(const std::vector<float>& levels, float multiplier, float offset)
{
    // Each dB level becomes one raw byte through PacketBuilder::rawLevel, so the output keeps the
    // length of the input.
    std::vector<uint8_t> raw(levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
        raw[i] = PacketBuilder::rawLevel(levels[i], multiplier, offset);
    return raw;
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& packet, size_t slot = 0)
{
    out.insert(out.end(), packet.begin(), packet.end());
    // A slot of 0, or one no larger than the packet, adds nothing; a 772-byte slot after a
    // 700-byte packet adds 72 zero bytes.
    if (slot > packet.size())
        out.insert(out.end(), slot - packet.size(), 0); // filler: never the sync byte
}

// --- access-point lists ----------------------------------------------------------

// A network of the lists; it matches one of the Wi-Fi scene's networks.
struct Network {
    // A hidden network goes into the lists as eight zero bytes.
    const char* ssid; // empty: hidden
    uint8_t channel;
    int16_t rssi;
    bool band5GHz;
    // kWidth20 puts width code 2 in bits 11-10 and kWidth40 code 3; kAbove sets secondary 1 and
    // kBelow secondary 2.
    uint16_t htInfo;  // width code in bits 11-10, secondary in 9-8
    uint8_t mode;
    uint8_t segment0;
    uint32_t security;
    uint32_t maxRate;
    uint8_t bssid[6];
};

// Security bits combined in Network::security; beaconOf turns kWpa2, kWpa and kWps into elements,
// and any non-zero value sets the privacy bit.
constexpr uint32_t kWep = 1u << 0, kTkip = 1u << 1, kCcmp = 1u << 2, kWps = 1u << 20, kWpa = 1u << 21,
                   kWpa2 = 1u << 22;
constexpr uint16_t kWidth20 = 0x0800, kWidth40 = 0x0C00, kAbove = 0x0100, kBelow = 0x0200;

// 2.4 GHz first, then 5 GHz. The hidden network shares channel 1.
const Network kNetworks[] = {
    { "Harbor-Office", 1, -54, false, kWidth20, 0, 0, kWpa2 | kCcmp, 144400, { 0x3C, 0x84, 0x6A, 0x10, 0x22, 0x01 } },
    { "Cafe Guest", 6, -66, false, kWidth20, 0, 0, 0, 54000, { 0xE0, 0x91, 0xF5, 0x76, 0x83, 0x22 } },
    { "Atelier", 11, -71, false, kWidth40 | kBelow, 0, 0, kWpa2 | kCcmp | kWps, 300000, { 0x74, 0xDA, 0x38, 0x5E, 0x91, 0x4C } },
    { "", 1, -79, false, kWidth20, 0, 0, kWpa2 | kCcmp, 72200, { 0x3C, 0x84, 0x6A, 0x10, 0x22, 0x05 } },
    { "Printer-Direct", 13, -83, false, kWidth20, 0, 0, kWpa | kTkip, 54000, { 0x9C, 0x30, 0x5B, 0x02, 0x7F, 0x11 } },
    { "Harbor-Office-5G", 36, -58, true, kWidth40 | kAbove, 0, 42, kWpa2 | kCcmp, 866700, { 0x3C, 0x84, 0x6A, 0x10, 0x22, 0x02 } },
    { "Atelier-5", 100, -69, true, kWidth40 | kAbove, 0, 0, kWpa2 | kCcmp, 400000, { 0x74, 0xDA, 0x38, 0x5E, 0x91, 0x4D } },
    { "Lab-Legacy", 120, -80, true, kWidth20, 0, 0, kWep, 54000, { 0x00, 0x1B, 0x2F, 0x44, 0x0A, 0x90 } },
    { "Cafe Guest", 149, -63, true, kWidth20, 0, 0, 0, 173300, { 0xE0, 0x91, 0xF5, 0x76, 0x83, 0x23 } },
    { "Neighbour", 161, -74, true, kWidth40 | kBelow, 0, 155, kWpa2 | kCcmp | kWps, 866700, { 0xB0, 0xBE, 0x76, 0x21, 0x3A, 0x07 } },
};

// The records of list `list`: levels move a little from scan to scan and the
// weakest network is heard only in some scans.
std::vector<Zentrix2PacketBuilder::Record> listRecords(int list, bool with5GHz, bool modeBits, uint64_t seed)
{
    // Seeding with the list index makes each list reproducible while still differing from the
    // others.
    SceneRandom random = SceneRandom::of(seed, static_cast<uint64_t>(list), 3);
    std::vector<Zentrix2PacketBuilder::Record> records;
    for (const Network& network : kNetworks) {
        if (network.band5GHz && !with5GHz)
            continue;
        // Only the -83 dBm network meets this test, so it is left out of every list whose index
        // leaves 1 when divided by 3.
        if (network.rssi <= -83 && list % 3 == 1)
            continue;
        Zentrix2PacketBuilder::Record record;
        record.channel = network.channel;
        // Jitter is 2 x gaussian, rounded: a draw of 0.8 gives lround(1.6) = 2, so -54 becomes
        // -52.
        record.rssi = static_cast<int16_t>(network.rssi + static_cast<int>(std::lround(2.0 * random.gaussian())));
        std::memcpy(record.bssid, network.bssid, 6);
        record.htInfo = network.htInfo;
        const size_t length = std::strlen(network.ssid);
        record.ssid = length ? std::string(network.ssid) : std::string(8, '\0');
        // With mode bits, 5 GHz networks get 0x1C and 2.4 GHz networks 0x07; without them, an open
        // 20 MHz network gets 2 and every other network 4.
        record.mode = modeBits ? static_cast<uint8_t>(network.band5GHz ? 0x1C : 0x07)
                               : static_cast<uint8_t>(network.htInfo == kWidth20 && !network.security ? 2 : 4);
        record.band5GHz = network.band5GHz;
        // The centre segment is sent only with mode bits, and it is non-zero only for the two
        // networks that set segment0.
        record.centreSegment0 = modeBits ? network.segment0 : 0;
        record.securityFlags = network.security;
        record.maxRate = network.maxRate;
        records.push_back(record);
    }
    return records;
}

// --- sets -----------------------------------------------------------------------

struct SetWriter {
    int model;
    std::vector<DemoRecordings::File> files;

    void add(const std::string& name, std::vector<uint8_t> bytes)
    {
        // The model's path prefix makes the same name, such as "discover.bin", distinct for each
        // model.
        files.push_back({ DemoRecordings::prefix(model) + name, std::move(bytes) });
    }

    // One sweep per packet (or per pair of packets for product 2).
    template <typename Packet>
    void spectrum(const std::string& name, int band, int signal, size_t slot, Packet packet)
    {
        // Model, band and signal fix the scene's seed, so the same arguments always give the same
        // sweeps.
        const SpectrumScene scene = DemoRecordings::spectrumScene(model, band, signal);
        const DemoRecordings::Calibration c = DemoRecordings::calibration(model, band);
        std::vector<uint8_t> out;
        for (int k = 0; k < DemoRecordings::kSweeps; ++k)
            append(out, packet(rawLevels(scene.sweep(k), c.multiplier, c.offset).data()), slot);
        add("spectrum" + name, std::move(out));
    }

    // The spectrum files of the models that share the band-selector
    // packet: signals 0..signals-1 in each band of `bands`, one sweep per
    // `slot` bytes (0: the packet's own length).
    void selectorSpectra(int signals, std::initializer_list<int> bands, size_t slot)
    {
        for (int signal = 0; signal < signals; ++signal) {
            for (int band : bands) {
                const uint8_t selector = static_cast<uint8_t>(band - Band24);
                // 2.4 GHz files carry no band prefix, so they share names with the single-band
                // sets, for example "Wifi.bin", while 5 GHz gives "5GHzWifi.bin".
                const char* name = band == Band5 ? "5GHz" : band == Band6 ? "6E" : "";
                spectrum(std::string(name) + kSignalTokens[signal] + ".bin", band, signal, slot,
                         [selector](const uint8_t* raw) { return Zentrix25PacketBuilder::spectrum(selector, raw); });
            }
        }
    }

    // One block per packet, or per the model's set of interleaved segments:
    // what the model sends for the triggered display.
    template <typename Packet>
    void power(int signal, Packet packet)
    {
        const PowerPlan plan = powerPlan(model);
        const PowerScene scene = DemoRecordings::powerScene(model, signal);
        std::vector<uint8_t> out;
        for (int k = 0; k < DemoRecordings::kPowerBlocks; ++k) {
            const PowerScene::Block block = scene.block(k);
            // The block's triggered flag goes into each packet alongside its samples.
            append(out, packet(rawLevels(block.samples, plan.multiplier, plan.offset).data(), block.triggered));
        }
        add(DemoReplay::powerFile(signal), std::move(out));
    }

    // The same blocks as a model whose blocks come in several interleaved
    // segments sends them in the rolling display: the samples in the order
    // they were measured, `perPacket` to a packet, each packet numbered and
    // flagged as the segment it stands in for.
    template <typename Packet>
    void rollingPower(int signal, int perPacket, Packet packet)
    {
        const PowerPlan plan = powerPlan(model);
        const PowerScene scene = DemoRecordings::powerScene(model, signal);
        // Integer division: samples beyond packets x perPacket are not sent.
        const int packets = plan.samples / perPacket;
        std::vector<uint8_t> out;
        for (int k = 0; k < DemoRecordings::kPowerBlocks; ++k) {
            const PowerScene::Block block = scene.block(k);
            const std::vector<uint8_t> raw = rawLevels(block.samples, plan.multiplier, plan.offset);
            for (int s = 0; s < packets; ++s)
                append(out, packet(s, block.triggered, raw.data() + s * perPacket));
        }
        add(DemoReplay::rollingPowerFile(signal), std::move(out));
    }
};

std::vector<DemoRecordings::File> buildZentrix()
{
    SetWriter set { 0, {} };
    ZentrixPacketBuilder::Info info;
    // Only the raw noise value of the 2.4 GHz calibration goes into the discovery packet; the
    // power figures come from the plan.
    info.rawNoiseFloor = DemoRecordings::calibration(0, Band24).rawNoise;
    const PowerPlan plan = powerPlan(0);
    info.powerMultiplier = plan.multiplier;
    info.powerOffset = plan.offset;
    set.add("discover.bin", ZentrixPacketBuilder::info(info));
    set.add("settings.bin", PacketBuilder::ack());
    // Each of signals 0 to 3 writes a spectrum file, a power file and a rolling-power file.
    for (int signal = 0; signal < 4; ++signal) {
        set.spectrum(std::string(kSignalTokens[signal]) + ".bin", Band24, signal, 0,
                     [](const uint8_t* raw) { return ZentrixPacketBuilder::sweep(raw); });
        set.power(signal, [](const uint8_t* raw, bool trigger) { return ZentrixPacketBuilder::powerBlock(raw, trigger); });
        set.rollingPower(signal, ZentrixPacketBuilder::kSamplesPerBlock / 6, [](int segment, bool trigger, const uint8_t* raw) {
            return ZentrixPacketBuilder::powerSegment(segment, trigger, raw);
        });
    }
    return set.files;
}

std::vector<DemoRecordings::File> buildZentrix2()
{
    SetWriter set { 1, {} };
    Zentrix2PacketBuilder::Info info;
    const DemoRecordings::Calibration c = DemoRecordings::calibration(1, Band24);
    info.spectrumMultiplier = c.multiplier;
    info.spectrumOffset = c.offset;
    info.rawNoiseFloor = c.rawNoise;
    const PowerPlan plan = powerPlan(1);
    info.powerMultiplier = plan.multiplier;
    info.powerOffset = plan.offset + 5.0f; // the model takes 5 dB off what is sent
    set.add("discover.bin", Zentrix2PacketBuilder::info(info));
    set.add("settings.bin", PacketBuilder::ack());
    for (int signal = 0; signal < 4; ++signal) {
        set.spectrum(std::string(kSignalTokens[signal]) + ".bin", Band24, signal, 0,
                     [](const uint8_t* raw) { return Zentrix2PacketBuilder::spectrum(raw); });
        set.power(signal, [](const uint8_t* raw, bool trigger) { return Zentrix2PacketBuilder::powerBlock(raw, trigger); });
    }
    std::vector<uint8_t> lists;
    for (int k = 0; k < DemoRecordings::kLists; ++k)
        append(lists, Zentrix2PacketBuilder::ssidList(listRecords(k, false, false, 1), 0));
    set.add("ssid.bin", std::move(lists));
    return set.files;
}

Zentrix25PacketBuilder::BandPair bandPair(int model, int band)
{
    const DemoRecordings::Calibration c = DemoRecordings::calibration(model, band);
    return { c.multiplier, c.offset, c.rawNoise };
}

std::vector<DemoRecordings::File> buildZentrixTern()
{
    SetWriter set { 2, {} };
    Zentrix25PacketBuilder::Info info;
    info.calibration2_4GHz = bandPair(2, Band24);
    info.calibration5GHz = bandPair(2, Band5);
    set.add("discover.bin", Zentrix25PacketBuilder::info(info));
    set.add("settings.bin", PacketBuilder::ack());
    // Signals None and Wifi in both bands: four spectrum files.
    set.selectorSpectra(2, { Band24, Band5 }, 0);
    std::vector<uint8_t> lists;
    for (int k = 0; k < DemoRecordings::kLists; ++k)
        append(lists, Zentrix25PacketBuilder::ssidList(listRecords(k, true, true, 2), false));
    set.add("ssid.bin", std::move(lists));
    return set.files;
}

std::vector<DemoRecordings::File> buildZentrix6E()
{
    // Model 6 sends no access-point lists.
    SetWriter set { 6, {} };
    Zentrix6EPacketBuilder::Info info;
    info.calibration2_4GHz = bandPair(6, Band24);
    info.calibration5GHz = bandPair(6, Band5);
    set.add("discover.bin", Zentrix6EPacketBuilder::info(info, nullptr));
    set.add("settings.bin", PacketBuilder::ack());
    // Every slot is 772 bytes: one sweep, then filler.
    set.selectorSpectra(2, { Band24, Band5, Band6 }, 772);
    return set.files;
}

std::vector<DemoRecordings::File> buildZentrixS1G(int model)
{
    SetWriter set { model, {} };
    const DemoRecordings::Calibration c = DemoRecordings::calibration(model, Sub1);
    ZentrixS1GPacketBuilder::Info info;
    // Model 3 sets the 900 MHz flag and model 4 the 433 MHz flag; build() sends only these two
    // models here.
    info.band900MHz = model == 3;
    info.band433MHz = model == 4;
    info.multiplier = c.multiplier;
    info.offset = c.offset;
    info.rawNoise = c.rawNoise;
    set.add("discover.bin", ZentrixS1GPacketBuilder::info(info));
    set.add("settings.bin", PacketBuilder::ack());
    // Sorrel: regions 0-5 (signals 4-9); Fennel: 315 and 433 MHz (10, 11).
    const int first = model == 3 ? 4 : 10;
    const int last = model == 3 ? 9 : 11;
    // Model 3 writes USA.bin to Singapore.bin; model 4 writes 315MHz.bin and 433MHz.bin.
    for (int signal = first; signal <= last; ++signal)
        set.spectrum(std::string(kRegionTokens[signal - 4]) + ".bin", Sub1, signal, 0,
                     [](const uint8_t* raw) { return ZentrixS1GPacketBuilder::spectrum(raw); });
    return set.files;
}

// An 802.11 element: id, length, body.
void appendElement(std::vector<uint8_t>& frame, uint8_t id, std::vector<uint8_t> body)
{
    frame.push_back(id);
    // The length is one byte; every body built here is 26 bytes or fewer.
    frame.push_back(static_cast<uint8_t>(body.size()));
    frame.insert(frame.end(), body.begin(), body.end());
}

// The beacon a network of the lists sends: its width in the HT (and VHT)
// operation, its security in the capability and the RSN / WPA / WPS
// elements.
std::vector<uint8_t> beaconOf(const Network& network)
{
    std::vector<uint8_t> frame = Zentrix25v2PacketBuilder::beacon(network.bssid, network.ssid, network.channel);
    // Any non-zero security value sets the bit; an open network leaves it clear.
    if (network.security != 0)
        frame[34] |= 0x10; // privacy
    std::vector<uint8_t> htCapabilities(26, 0);
    htCapabilities[0] = 0x6E; // 40 MHz capable, short guard intervals
    htCapabilities[3] = 0xFF; // MCS 0-15
    htCapabilities[4] = 0xFF;
    appendElement(frame, 45, htCapabilities);
    std::vector<uint8_t> htOperation(22, 0);
    htOperation[0] = network.channel;
    // Only width code 3 (40 MHz) fills byte 1: kAbove gives 0x04 | 1 = 0x05, and kBelow gives 0x04
    // | 3 = 0x07.
    if ((network.htInfo & 0x0C00) == 0x0C00)
        htOperation[1] = static_cast<uint8_t>(0x04 | ((network.htInfo & 0x0300) == 0x0100 ? 1 : 3));
    appendElement(frame, 61, htOperation);
    // Element 192 is added only for the two networks with a non-zero segment0, 42 and 155.
    if (network.segment0 != 0)
        appendElement(frame, 192, { 1, network.segment0, 0, 0, 0 });
    if (network.security & kWpa2)
        appendElement(frame, 48, { 1, 0, 0x00, 0x0F, 0xAC, 0x04, 1, 0, 0x00, 0x0F, 0xAC, 0x04, 1, 0, 0x00, 0x0F, 0xAC, 0x02,
                                   0, 0 });
    if (network.security & kWpa)
        appendElement(frame, 221, { 0x00, 0x50, 0xF2, 0x01, 1, 0, 0x00, 0x50, 0xF2, 0x02, 1, 0, 0x00, 0x50, 0xF2, 0x02,
                                    1, 0, 0x00, 0x50, 0xF2, 0x02 });
    if (network.security & kWps)
        appendElement(frame, 221, { 0x00, 0x50, 0xF2, 0x04, 0x10, 0x4A, 0x00, 0x01, 0x10 });
    return frame;
}

std::vector<DemoRecordings::File> buildZentrixMoss()
{
    SetWriter set { 5, {} };
    Zentrix25PacketBuilder::Info info;
    // Product 10 is also the entry for model 5 in product().
    info.product = 10;
    info.calibration2_4GHz = bandPair(5, Band24);
    info.calibration5GHz = bandPair(5, Band5);
    const uint8_t material[16] = { 0x5D, 0x13, 0x8A, 0x27, 0xC4, 0x61, 0x0E, 0xF9, 0x32, 0xB7, 0x4C, 0x95, 0x08, 0xE3, 0x7A, 0x1F };
    set.add("discover.bin", Zentrix25v2PacketBuilder::info(info, material, nullptr));
    set.add("settings.bin", PacketBuilder::ack());
    set.selectorSpectra(2, { Band24, Band5 }, 0);
    // One single-segment scan result per list.
    std::vector<uint8_t> lists;
    for (int k = 0; k < DemoRecordings::kLists; ++k) {
        // Seed 5 and the list index, as listRecords uses its seed; unlike listRecords, these lists
        // always include the 5 GHz networks.
        SceneRandom random = SceneRandom::of(5, static_cast<uint64_t>(k), 3);
        std::vector<Zentrix25v2PacketBuilder::Heard> heard;
        for (const Network& network : kNetworks) {
            if (network.rssi <= -83 && k % 3 == 1)
                continue;
            // Same jitter and same dropping of the weakest network as listRecords.
            heard.push_back({ network.channel, network.rssi + static_cast<int32_t>(std::lround(2.0 * random.gaussian())),
                              beaconOf(network) });
        }
        const std::vector<uint8_t> result = Zentrix25v2PacketBuilder::scanResult(heard);
        // Each list goes out as one segment: index 0 of a count of 1.
        append(lists, Zentrix25v2PacketBuilder::segment(0, 1, result.data(), result.size()));
    }
    set.add("ssid.bin", std::move(lists));
    return set.files;
}

} // namespace

std::string DemoRecordings::prefix(int model)
{
    // The path prefix is the one DemoReplay uses, so the replay finds the files under the same
    // names.
    return DemoReplay::pathPrefix(model);
}

int DemoRecordings::product(int model)
{
    // Indexed by model; models 3 and 4 share product 11, and a model out of range gives 0.
    static const int products[kModelCount] = { 2, 6, 7, 11, 11, 10, 12 };
    return model >= 0 && model < kModelCount ? products[model] : 0;
}

DemoRecordings::Calibration DemoRecordings::calibration(int model, int band)
{
    switch (model) {
    case 0:
        // Model 0 takes its spectrum calibration from the protocol constants, with raw noise 8.
        return { AccessoryProtocolZentrix::kSpectrumMultiplier, AccessoryProtocolZentrix::kSpectrumOffset, 8 };
    case 1:
        return { 0.5f, -120.0f, 36 };
    case 2:
        // Model 2 has a separate 5 GHz calibration; every other band uses the 2.4 GHz values.
        return band == Band5 ? Calibration { 0.42f, -115.0f, 36 } : Calibration { 0.45f, -118.0f, 40 };
    case 3:
    case 4:
        return { 0.45f, -118.0f, 36 };
    case 5:
        return band == Band5 ? Calibration { 0.4f, -112.0f, 32 } : Calibration { 0.45f, -117.0f, 38 };
    default:
        // The 6 GHz band uses the 2.4 GHz calibration.
        return band == Band5 ? Calibration { 0.4f, -112.0f, 30 } : Calibration { 0.45f, -117.0f, 38 };
    }
}

PowerScene DemoRecordings::powerScene(int model, int signal)
{
    const PowerPlan plan = powerPlan(model);
    // The signal number is used directly as the scene kind; the seed for model 1 and signal 2 is
    // 152.
    return PowerScene(static_cast<PowerScene::Kind>(signal), plan.samples, plan.noise, plan.burst, plan.trigger,
                      static_cast<uint64_t>(model * 100 + 50 + signal));
}

SpectrumScene DemoRecordings::spectrumScene(int model, int band, int signal)
{
    const Range range = rangeOf(model, band, signal);
    // The receiver's own noise sits a little above the calibrated floor.
    const float floor = calibration(model, band).noiseFloor() + 2.5f;
    // The seed for model 2, Band5 and signal 1 is 200 + 40 + 1 = 241.
    return SpectrumScene(kindOf(signal), range.start, range.stop, range.bins, floor,
                         static_cast<uint64_t>(model * 100 + band * 20 + signal));
}

std::vector<DemoRecordings::File> DemoRecordings::build(int model)
{
    switch (model) {
    case 0:
        return buildZentrix();
    case 1:
        return buildZentrix2();
    case 2:
        return buildZentrixTern();
    case 3:
    case 4:
        return buildZentrixS1G(model);
    case 5:
        return buildZentrixMoss();
    case 6:
        return buildZentrix6E();
    // A model outside 0 to 6 gives no files.
    default:
        return {};
    }
}
