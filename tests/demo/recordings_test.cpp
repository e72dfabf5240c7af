// Every generated demo recording, decoded the way the demo feeds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "AccessPoint.h"
#include "AccessoryCommunicationDelegate.h"
#include "support/DemoFixture.h"
#include "DemoRecordings.h"
#include "DemoReplay.h"
#include "AtomicAccess.h"
#include "HardwareInfo.h"
#include "HistoryStore.h"
#include "PowerStatistics.h"
#include "RetryLock.h"
#include "SceneLabels.h"

namespace {

// The stream of a spectrum file from its name, -1 for other files.
int spectrumStream(const std::string& file)
{
    // rfind(prefix, 0) == 0 is a prefix test. Names not starting with "spectrum", such as ssid.bin
    // or power files, give -1.
    if (file.rfind("spectrum", 0) != 0)
        return -1;
    // The 5 GHz and 6E prefixes are tested before the four exact 2.4 GHz names.
    if (file.rfind("spectrum5GHz", 0) == 0)
        return DemoReplay::Band5GHz;
    if (file.rfind("spectrum6E", 0) == 0)
        return DemoReplay::Band6GHz;
    // Only these four exact names are 2.4 GHz, so "spectrumWifi.bin" maps to Band2_4GHz.
    for (const char* token : { "None", "Wifi", "Dect", "Dsss" })
        if (file == std::string("spectrum") + token + ".bin")
            return DemoReplay::Band2_4GHz;
    // Any other spectrum file, such as "spectrum315MHz.bin", is sub-GHz.
    return DemoReplay::Sub1GHz;
}

// Maps a replay stream to the band code that parseSpectrum reports. Sub1GHz and any unlisted
// stream both fall to BandSub1GHz.
uint8_t bandCodeOf(int stream)
{
    switch (stream) {
    case DemoReplay::Band2_4GHz:
        return AccessoryProtocol::Band2_4GHz;
    case DemoReplay::Band5GHz:
        return AccessoryProtocol::Band5GHz;
    case DemoReplay::Band6GHz:
        return AccessoryProtocol::Band6GHz;
    default:
        return AccessoryProtocol::BandSub1GHz;
    }
}

// The packets of one slot as the stream parser frames them: bytes before a
// sync byte are skipped one by one; any other framing result fails.
std::vector<std::pair<const uint8_t*, int>> framePackets(AccessoryProtocol& model, const uint8_t* slot, uint32_t size,
                                                         const std::string& where)
{
    // Collects pointers into `slot` together with lengths. Nothing is copied, so the slot bytes
    // must outlive the result.
    std::vector<std::pair<const uint8_t*, int>> packets;
    uint32_t pos = 0;
    while (pos < size) {
        // Non-sync bytes, such as trailing padding in a slot, are stepped over one at a time.
        if (slot[pos] != AccessoryProtocol::kSync) {
            ++pos;
            continue;
        }
        // The model decides the packet length from the bytes at the sync, given how many bytes
        // remain in the slot.
        const int length = model.packetLength(slot + pos, size - pos);
        EXPECT_GE(length, 1) << where << " at " << pos;
        // A length below 1 has already been recorded as a failure. A length that runs past the
        // slot's end ends the scan without adding that packet.
        if (length < 1 || static_cast<uint32_t>(length) > size - pos)
            break;
        packets.emplace_back(slot + pos, length);
        pos += static_cast<uint32_t>(length);
    }
    return packets;
}

// Parameterised by model index. The instantiation at the end of the suite runs every value from 0
// to kModelCount - 1.
class Recordings : public ::testing::TestWithParam<int> {};

TEST_P(Recordings, EverySlotDecodesAsOnePacketOfTheModel)
{
    const int model = GetParam();
    const std::vector<DemoRecordings::File> files = DemoRecordings::build(model);
    ASSERT_FALSE(files.empty());
    const std::string prefix = DemoReplay::pathPrefix(model);
    std::map<std::string, const std::vector<uint8_t>*> byName;
    for (const DemoRecordings::File& file : files) {
        // Every name must start with the model's prefix. The map key is the rest, for example
        // "discover.bin".
        ASSERT_EQ(file.name.rfind(prefix, 0), 0u) << file.name;
        byName[file.name.substr(prefix.size())] = &file.bytes;
        // Each built file must match what the build step wrote to disk.
        EXPECT_EQ(generatedRecording(file.name), file.bytes) << file.name << " is not what the build wrote";
    }

    // The discovery packet names the model.
    ASSERT_TRUE(byName.count("discover.bin"));
    const std::vector<uint8_t>& info = *byName["discover.bin"];
    ASSERT_GE(info.size(), 3u);
    // Byte 2 of the discovery packet is the product code. The protocol is created from that same
    // byte.
    EXPECT_EQ(info[2], DemoRecordings::product(model));
    std::unique_ptr<AccessoryProtocol> protocol = AccessoryCommunicationDelegate::createProtocol(info[2]);
    ASSERT_TRUE(protocol);
    // The discovery packet must frame as exactly one packet spanning the whole file.
    EXPECT_EQ(protocol->packetLength(info.data(), static_cast<uint32_t>(info.size())), static_cast<int>(info.size()));
    HardwareInfo hardware;
    ASSERT_EQ(protocol->parseInfo(info.data(), static_cast<uint32_t>(info.size()), &hardware), 0);
    if (model == 3) {
        EXPECT_TRUE(hardware.support_900MHz && !hardware.support_433MHz);
    } else if (model == 4) {
        EXPECT_TRUE(!hardware.support_900MHz && hardware.support_433MHz && hardware.support_315MHz);
    }

    ASSERT_TRUE(byName.count("settings.bin"));
    const std::vector<uint8_t>& ack = *byName["settings.bin"];
    // The acknowledgement frames as a 3-byte packet and parses without error.
    EXPECT_EQ(protocol->packetLength(ack.data(), static_cast<uint32_t>(ack.size())), 3);
    EXPECT_EQ(protocol->parseAck(ack.data(), static_cast<uint32_t>(ack.size())), 0);

    // Large enough for the biggest count checked below: 1000 power samples, with spectrum sweeps
    // at most 768 bins.
    std::vector<float> values(1000);
    for (const auto& [name, bytesPointer] : byName) {
        const std::vector<uint8_t>& bytes = *bytesPointer;
        const int stream = spectrumStream(name);
        const bool power = name.rfind("power", 0) == 0;
        if (stream < 0 && !power)
            continue;
        // The slot lengths come from DemoReplay, so the files are split exactly as the replay
        // feeds them. A length of 0 means the replay never feeds that stream.
        const uint32_t slot =
            power ? DemoReplay::powerFeedLength(model) : DemoReplay::spectrumFeedLength(model, stream);
        ASSERT_GT(slot, 0u) << name << " is a stream the model never feeds";
        ASSERT_EQ(bytes.size() % slot, 0u) << name << " is not a whole number of slots";
        const uint32_t slots = static_cast<uint32_t>(bytes.size() / slot);
        // Several hundred sweeps or blocks, whole sweeps and blocks only.
        const uint32_t perItem = model == 0 ? (power ? 6 : 2) : 1;
        EXPECT_EQ(slots % perItem, 0u) << name;
        EXPECT_GE(slots / perItem, power ? 300u : 400u) << name;
        bool blockTriggered = false;
        for (uint32_t k = 0; k < slots; ++k) {
            const std::string where = name + " slot " + std::to_string(k);
            const auto packets = framePackets(*protocol, bytes.data() + k * slot, slot, where);
            ASSERT_EQ(packets.size(), 1u) << where;
            const uint8_t* packet = packets[0].first;
            const uint32_t length = static_cast<uint32_t>(packets[0].second);
            uint32_t count = 0;
            // Starts at 255 so that a parser which leaves the segment unset fails the segment
            // checks.
            uint8_t segment = 255;
            if (power) {
                bool triggered = false;
                ASSERT_EQ(protocol->parsePowerSamples(packet, length, values.data(), 1000, &count, &segment, &triggered),
                          0)
                    << where;
                // A model 0 segment holds 40 samples, so a six-segment block holds 240. Every
                // other model sends 1000 samples in one packet.
                EXPECT_EQ(count, model == 0 ? 40u : 1000u) << where;
                if (model == 0) {
                    // Segments arrive in order 0 to 5, so the slot index modulo 6 gives the
                    // expected segment.
                    EXPECT_EQ(segment, k % 6) << where;
                    // A triggered block carries the flag on all six segments.
                    if (segment == 0)
                        blockTriggered = triggered;
                    // The flag read on segment 0 must repeat on each of the next five segments.
                    EXPECT_EQ(triggered, blockTriggered) << where;
                }
            } else {
                uint8_t band = 0;
                ASSERT_EQ(protocol->parseSpectrum(packet, length, values.data(), 1000, &count, &band, &segment), 0)
                    << where;
                EXPECT_EQ(band, bandCodeOf(stream)) << where;
                // A model 0 sweep half holds 50 bins. Other models hold 512 bins on 5 GHz, 768 on
                // 6 GHz and 256 on the remaining streams.
                const uint32_t bins = model == 0 ? 50 : stream == DemoReplay::Band5GHz ? 512
                                                      : stream == DemoReplay::Band6GHz ? 768 : 256;
                EXPECT_EQ(count, bins) << where;
                EXPECT_EQ(segment, model == 0 ? k % 2 : 0u) << where;
            }
        }
    }
}

TEST_P(Recordings, AccessPointListsDecodeWithTheirRecordCounts)
{
    const int model = GetParam();
    const std::vector<DemoRecordings::File> files = DemoRecordings::build(model);
    const std::string ssidName = DemoReplay::pathPrefix(model) + "ssid.bin";
    const auto ssid = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.name == ssidName; });
    // Only the models that scan have lists: Zentrix2, Tern and Moss.
    const bool scans = model == 1 || model == 2 || model == 5;
    ASSERT_EQ(ssid != files.end(), scans);
    if (!scans)
        return;

    std::unique_ptr<AccessoryProtocol> protocol =
        AccessoryCommunicationDelegate::createProtocol(static_cast<uint8_t>(DemoRecordings::product(model)));
    // The first built file is taken as the discovery packet, as in the other tests here.
    const std::vector<uint8_t>& info = files[0].bytes;
    HardwareInfo hardware;
    ASSERT_EQ(protocol->parseInfo(info.data(), static_cast<uint32_t>(info.size()), &hardware), 0);

    // Zentrix2 hears the five 2.4 GHz networks, the others ten on both
    // bands; the weakest is missed by every third scan.
    const size_t heard = model == 1 ? 5 : 10;
    const std::vector<uint8_t>& bytes = ssid->bytes;
    uint32_t pos = 0;
    int list = 0;
    while (pos < bytes.size()) {
        // Lists are framed one packet at a time from the start of the file, with no skipping.
        const int length = protocol->packetLength(bytes.data() + pos, static_cast<uint32_t>(bytes.size() - pos));
        ASSERT_GE(length, 1) << "list " << list;
        ASSERT_LE(pos + static_cast<uint32_t>(length), bytes.size());
        bool started = false;
        bool complete = false;
        AccessoryProtocol::AccessPointList records;
        ASSERT_EQ(protocol->parseSsidList(bytes.data() + pos, static_cast<uint32_t>(length), &started, &complete,
                                          &records),
                  0)
            << "list " << list;
        EXPECT_FALSE(started);
        // Lists 1, 4, 7 and so on (list % 3 == 1) are one network short. For example, Zentrix2
        // gives 5, 4, 5, 5, 4 and so on.
        EXPECT_EQ(records.size(), list % 3 == 1 ? heard - 1 : heard) << "list " << list;
        std::set<int> channels;
        int hidden = 0;
        for (const auto& ap : records) {
            channels.insert(ap->primaryChannel);
            hidden += ap->ssidLength == 0 ? 1 : 0;
        }
        // Exactly one network per list has an empty SSID.
        EXPECT_EQ(hidden, 1) << "list " << list;
        // The count of distinct primary channels allows one fewer on the short lists: at least 3
        // instead of 4 for Zentrix2, and at least 8 instead of 9 for the others.
        EXPECT_GE(channels.size(), (model == 1 ? 4u : 9u) - (list % 3 == 1 ? 1u : 0u)) << "list " << list;
        pos += static_cast<uint32_t>(length);
        ++list;
    }
    // The file must hold exactly kLists lists, with no trailing partial packet.
    EXPECT_EQ(list, DemoRecordings::kLists);
}

// A carrier placed on a known frequency in each band's scene peaks in the
// bin the program files that frequency under: (f - low) × points ÷ span,
// with the axis ends the labels show and the model's points per span.
TEST_P(Recordings, SpectrumScenesLieOnTheProgramsFrequencyAxis)
{
    // Each model is paired with the bands and signals it records. Signals 4 to 9 are the regions
    // of model 3, and signals 10 and 11 those of model 4.
    const int model = GetParam();
    struct Stream {
        int band;             // HardwareInfo band index
        std::vector<int> signals;
    };
    std::vector<Stream> streams;
    switch (model) {
    case 0:
    case 1: streams = { { HardwareInfo::Band2_4GHz, { 1 } } }; break;
    case 2:
    case 5: streams = { { HardwareInfo::Band2_4GHz, { 1 } }, { HardwareInfo::Band5GHz, { 1 } } }; break;
    case 3: streams = { { HardwareInfo::Sub1GHz, { 4, 5, 6, 7, 8, 9 } } }; break;
    case 4: streams = { { HardwareInfo::Sub1GHz, { 10, 11 } } }; break;
    default:
        streams = { { HardwareInfo::Band2_4GHz, { 1 } }, { HardwareInfo::Band5GHz, { 1 } },
                    { HardwareInfo::Band6GHz, { 1 } } };
    }
    const std::vector<DemoRecordings::File> files = DemoRecordings::build(model);
    ASSERT_FALSE(files.empty());
    const std::vector<uint8_t>& info = files[0].bytes;
    std::unique_ptr<AccessoryProtocol> protocol = AccessoryCommunicationDelegate::createProtocol(info[2]);
    ASSERT_TRUE(protocol);
    HardwareInfo hardware;
    ASSERT_EQ(protocol->parseInfo(info.data(), static_cast<uint32_t>(info.size()), &hardware), 0);

    for (const Stream& stream : streams) {
        // Converts the HardwareInfo band to the spectrum setting number that bandLimits takes:
        // sub-GHz 2, 5 GHz 1, 6 GHz 3, and 0 otherwise.
        const int settingBand = stream.band == HardwareInfo::Sub1GHz      ? 2
                                : stream.band == HardwareInfo::Band5GHz   ? 1
                                : stream.band == HardwareInfo::Band6GHz   ? 3
                                                                          : 0;
        const float points = static_cast<float>(hardware.sweepPointsPerSpan[stream.band]);
        ASSERT_GT(points, 0.0f) << model << " band " << stream.band;
        for (int signal : stream.signals) {
            float low = 0.0f;
            float high = 0.0f;
            // signal - 4 turns signals 4 to 9 into regions 0 to 5, and 10 and 11 into regions 6
            // and 7. For signal 1 it is -3.
            SceneLabels::bandLimits(settingBand, signal - 4, low, high);
            for (double share : { 0.1, 0.5, 0.93 }) {
                const double mhz = low + share * (high - low);
                // The scene is rebuilt for each share, so sweep 0 carries only this one added
                // carrier.
                SpectrumScene scene = DemoRecordings::spectrumScene(model, stream.band, signal);
                scene.addSteadyCarrier(mhz, -20.0f);
                const std::vector<float> sweep = scene.sweep(0);
                const auto peak = std::max_element(sweep.begin(), sweep.end()) - sweep.begin();
                // For example, with a 100 MHz span and 256 points, a carrier at share 0.5 is
                // expected at bin 128. The peak may land one bin either side.
                const double expected = (mhz - low) * points / (high - low);
                EXPECT_NEAR(static_cast<double>(peak), expected, 1.0)
                    << "model " << model << " band " << stream.band << " signal " << signal << " at " << mhz
                    << " MHz";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, Recordings, ::testing::Range(0, DemoRecordings::kModelCount));

TEST(RecordingSets, EveryFileTheDemoCanReachExists)
{
    // For each model, the signals the demo can select, the spectrum streams fed on each, and
    // whether a power file is read per signal.
    struct Reach {
        int model;
        std::vector<int> signals;
        std::vector<int> streams;
        bool power;
    };
    const Reach reach[] = {
        { 0, { 0, 1, 2, 3 }, { DemoReplay::Band2_4GHz }, true },
        { 1, { 0, 1, 2, 3 }, { DemoReplay::Band2_4GHz }, true },
        { 2, { 0, 1 }, { DemoReplay::Band2_4GHz, DemoReplay::Band5GHz }, false },
        { 5, { 0, 1 }, { DemoReplay::Band2_4GHz, DemoReplay::Band5GHz }, false },
        { 6, { 1 }, { DemoReplay::Band2_4GHz, DemoReplay::Band5GHz, DemoReplay::Band6GHz }, false },
    };
    // Counts files including any repeats. The set that follows drops repeats, so equal sizes mean
    // no name appears twice, whether within one model or across models.
    size_t total = 0;
    for (int model = 0; model < DemoRecordings::kModelCount; ++model)
        total += DemoRecordings::build(model).size();
    std::set<std::string> names;
    for (int model = 0; model < DemoRecordings::kModelCount; ++model)
        for (const auto& file : DemoRecordings::build(model))
            names.insert(file.name);
    EXPECT_EQ(names.size(), total) << "no file is written twice";

    auto expectFile = [&](int model, const std::string& file) {
        EXPECT_TRUE(names.count(DemoReplay::pathPrefix(model) + file)) << model << " " << file;
    };
    for (const Reach& r : reach) {
        for (int signal : r.signals) {
            for (int stream : r.streams)
                expectFile(r.model, DemoReplay::spectrumFile(stream, signal, 0));
            if (r.power)
                expectFile(r.model, DemoReplay::powerFile(signal));
        }
    }
    // The oldest model's power as it sends it in the rolling display.
    for (int signal = 0; signal < 4; ++signal)
        expectFile(0, DemoReplay::rollingPowerFile(signal));
    // Regions 0 to 5 belong to model 3 and regions 6 and 7 to model 4, each named by spectrumFile
    // with signal 0.
    for (int region = 0; region <= 7; ++region)
        expectFile(region <= 5 ? 3 : 4, DemoReplay::spectrumFile(DemoReplay::Sub1GHz, 0, region));
    for (int model = 0; model < DemoRecordings::kModelCount; ++model) {
        expectFile(model, "discover.bin");
        expectFile(model, "settings.bin");
    }
    // A lower bound on the total number of files across all sets.
    EXPECT_GE(total, 52u);
}

} // namespace

namespace {

// Each recording fed to the delegate's stream parser in the slices the demo
// feeds: one sweep, block or list comes out per slot (per two and six
// slots where the model segments), into the live capture database.
class ParserFeed : public DemoFixture, public ::testing::WithParamInterface<int> {
protected:
    // Hands the bytes straight to the delegate's stream parser as if the accessory had sent them,
    // with no device or transfer attached.
    void feed(const uint8_t* bytes, size_t count)
    {
        delegate.didReceiveData(nullptr, nullptr, bytes, static_cast<unsigned>(count));
    }

    // Events of `type` stamped in the current file's window.
    size_t eventsSince(int64_t from, uint8_t type)
    {
        // Counts events of `type` stamped from `from` up to the current clock.
        size_t n = 0;
        for (const EventRecord& e : state()->liveHistory->readEvents(from, clock, false))
            n += e.event_type == type ? 1 : 0;
        return n;
    }
};

TEST_P(ParserFeed, OneSweepBlockOrListPerSlot)
{
    const int model = GetParam();
    const std::string prefix = DemoReplay::pathPrefix(model);
    openLiveStore();
    const std::vector<DemoRecordings::File> files = DemoRecordings::build(model);
    // Step 1 lets the parser accept the discovery packet. Step 15 then makes it treat the data
    // files as streaming, the step the replay reaches once sweeps flow.
    record().step = 1;
    feed(files[0].bytes.data(), files[0].bytes.size());
    ASSERT_TRUE(record().discovered.load()) << files[0].name;
    record().step = 15;

    for (const DemoRecordings::File& file : files) {
        const std::string name = file.name.substr(prefix.size());
        const int stream = spectrumStream(name);
        const bool power = name.rfind("power", 0) == 0;
        const bool lists = name == "ssid.bin";
        if (stream < 0 && !power && !lists)
            continue;
        // Each file gets a window of its own, 1,000,000 ms after the last, so event counts exclude
        // earlier files.
        clock += 1000000; // a window of its own
        const int64_t from = clock;
        const size_t blocksBefore = state()->powerHistory.history.size();
        size_t fed = 0;
        if (lists) {
            uint32_t pos = 0;
            while (pos < file.bytes.size()) {
                int length;
                {
                    // The length is asked of the parser's own protocol object under the parser's
                    // mutex.
                    std::lock_guard<std::mutex> lock(delegate.parserMutex());
                    length = record().protocol->packetLength(file.bytes.data() + pos,
                                                             static_cast<uint32_t>(file.bytes.size() - pos));
                }
                ASSERT_GE(length, 1) << name;
                feed(file.bytes.data() + pos, static_cast<size_t>(length));
                pos += static_cast<uint32_t>(length);
                ++fed;
            }
            EXPECT_EQ(eventsSince(from, EventRecord::SsidList), fed) << name;
            continue;
        }
        // The band is selected so the parser files this stream's sweeps. The sub-GHz band stays as
        // discovery left it.
        if (stream >= 0 && stream != DemoReplay::Sub1GHz)
            atomicStore(state()->spectrum_settings.band, int32_t(stream == DemoReplay::Band2_4GHz ? 0
                                                                 : stream == DemoReplay::Band5GHz ? 1 : 3));
        const uint32_t slot = power ? DemoReplay::powerFeedLength(model) : DemoReplay::spectrumFeedLength(model, stream);
        // Only whole slots are fed; `fed` counts slots.
        for (size_t at = 0; at + slot <= file.bytes.size(); at += slot, ++fed)
            feed(file.bytes.data() + at, slot);
        // Model 0 yields one sweep per 2 slots and one block per 6 slots. Other models yield one
        // per slot.
        const size_t perItem = model == 0 ? (power ? 6 : 2) : 1;
        if (power) {
            RetryLock lock(state()->powerMutex);
            // Power blocks are counted by growth of the block history, under powerMutex.
            EXPECT_EQ(state()->powerHistory.history.size() - blocksBefore, fed / perItem) << name;
        } else {
            EXPECT_EQ(eventsSince(from, EventRecord::Spectrum), fed / perItem) << name;
        }
    }
}

// The rolling display's statistics are computed at most once per 100 ms of
// the parser's clock, not for every packet: whenever they change they must
// equal what computing them after that packet gives, and once the pending
// computation is finished they equal those of the newest block.
TEST_P(ParserFeed, RollingStatisticsEqualThoseOfTheNewestBlock)
{
    const int model = GetParam();
    const std::vector<DemoRecordings::File> files = DemoRecordings::build(model);
    record().step = 1;
    feed(files[0].bytes.data(), files[0].bytes.size());
    ASSERT_TRUE(record().discovered.load());
    record().step = 15;
    {
        RetryLock sweep(state()->sweepMutex);
        // Models without power support, or without fast time scales, have no rolling display, so
        // the test is skipped.
        if (!state()->hardwareInfo.support_power || state()->hardwareInfo.fastTimeScaleCount <= 0)
            GTEST_SKIP() << "no rolling power display";
        state()->power_setting.timeScaleIndex = 0;
    }
    ASSERT_TRUE(state()->isFastTimeScale());
    using Measurements = std::array<float, AppState::kPowerMeasurementCount>;
    auto current = [&] {
        RetryLock power(state()->powerMutex);
        Measurements m;
        std::copy(std::begin(state()->powerMeasurements), std::end(state()->powerMeasurements), m.begin());
        return m;
    };
    auto expected = [&] {
        const int32_t perBlock = state()->hardwareInfo.powerSamplesPerBlock;
        // The sample spacing is one tenth of the block span divided among the samples. For
        // example, 1000 samples per block at a time scale of 1 gives 0.01.
        const float dt = state()->currentTimeScale() * 10.0f / static_cast<float>(perBlock);
        // Starts from the current values, so any entry that compute does not write compares equal.
        Measurements m = current();
        RetryLock power(state()->powerMutex);
        const RollingSamples& samples = state()->powerHistory.rollingHistory;
        // Early on, fewer than one block's samples may exist, and then all of them are used.
        const size_t newest = std::min(samples.size(), static_cast<size_t>(perBlock));
        PowerStatistics::compute(m.data(), samples.data() + samples.size() - newest, newest, dt);
        return m;
    };
    // NaN never equals itself, so two NaNs in the same slot count as equal.
    auto same = [](const Measurements& a, const Measurements& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
                return false;
        return true;
    };

    const int64_t start = clock;
    int changes = 0;
    Measurements before = current();
    for (const DemoRecordings::File& file : files) {
        if (file.name.find("power") == std::string::npos)
            continue;
        const uint32_t slot = DemoReplay::powerFeedLength(model);
        for (size_t at = 0; at + slot <= file.bytes.size(); at += slot) {
            // 7 ms per packet makes the 100 ms throttle visible. The number of changes is bounded
            // by elapsed time ÷ kStatisticsPeriodMs + 1.
            clock += 7;
            feed(file.bytes.data() + at, slot);
            const Measurements now = current();
            if (!same(now, before)) {
                ASSERT_TRUE(same(now, expected())) << file.name << " at " << at;
                ++changes;
            }
            before = now;
        }
    }
    EXPECT_GE(changes, 1);
    EXPECT_LE(changes, (clock - start) / AccessoryCommunicationDelegate::kStatisticsPeriodMs + 1);
    // Completes any computation still pending from the throttle. After that, the measurements must
    // match the newest block.
    delegate.finishPowerStatistics();
    EXPECT_TRUE(same(current(), expected()));
}

// Runs the parser-feed tests once for each model from 0 to kModelCount - 1.
INSTANTIATE_TEST_SUITE_P(EverySet, ParserFeed, ::testing::Range(0, DemoRecordings::kModelCount));

} // namespace
