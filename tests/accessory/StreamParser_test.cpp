/*
 * Drives the accessory stream parser with packets from the packet builders, mostly for the product
 * 2 model. It checks what each stream leaves behind: the step and flags in the delegate's record,
 * the shared application state, recorded history events, the power history and the data log file.
 * ParserFixture supplies connect, feed, the record, a settable millisecond clock and scratch
 * files. StreamParser adds readers that copy recorded events and power history under the same
 * mutexes the parser uses. Tests set the record's step directly to put the machine where a packet
 * matters, for example 14 while waiting for data, or 17 where an acknowledgement moves it to 9.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AccessoryProtocolZentrix.h"
#include "AppState.h"
#include "DataFolders.h"
#include "FileSyncs.h"
#include "HistoryStore.h"
#include "OutputFile.h"
#include "PacketBuilder.h"
#include "RetryLock.h"
#include "ZentrixPacketBuilder.h"
#include "support/ParserFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Z = ZentrixPacketBuilder;

// Concatenates the parts in the order given, so a whole stream can be built from packets and
// noise.
Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Raw bins 30..129: above the raw noise floor of 20, so every level comes
// back as its byte.
Bytes sweepBins(int first = 30)
{
    Bytes raw(100);
    for (int i = 0; i < 100; ++i)
        raw[i] = static_cast<uint8_t>(first + i);
    return raw;
}

// 240 samples raw first..first+239. With first = 10 the largest is 249, so no value wraps past
// 255.
Bytes blockSamples(int first)
{
    Bytes raw(240);
    for (int i = 0; i < 240; ++i)
        raw[i] = static_cast<uint8_t>(first + i);
    return raw;
}

Bytes segmentOf(const Bytes& raw100, int segment)
{
    // A sweep packet is two 52-byte segments, and segment s is bytes 52s to 52s+51.
    const Bytes both = Z::sweep(raw100.data());
    return Bytes(both.begin() + 52 * segment, both.begin() + 52 * (segment + 1));
}

float powerLevel(int raw)
{
    // The power scale: raw 10 gives -67.5 dBm and raw 0 gives -70.
    return static_cast<float>(raw) * 0.25f - 70.0f;
}

class StreamParser : public ParserFixture {
protected:
    // Only tests that read recorded events call this: it creates the stores, then a live database
    // in a scratch file.
    void openLiveStore()
    {
        HistoryStore::createAppStores();
        ASSERT_TRUE(state()->liveHistory->create(scratchPath("live.db")));
    }

    // The spectrum and power events recorded so far, as their data bytes.
    std::vector<Bytes> recorded(uint8_t type)
    {
        std::vector<Bytes> out;
        for (const EventRecord& e :
             state()->liveHistory->readEvents(0, std::numeric_limits<int64_t>::max(), true))
            if (e.event_type == type)
                out.push_back(e.data);
        return out;
    }

    std::vector<std::vector<float>> powerBlocks()
    {
        // Returns a copy taken under powerMutex, so the check never reads while the parser writes.
        RetryLock lock(state()->powerMutex);
        return state()->powerHistory.history;
    }

    std::vector<float> rolling()
    {
        RetryLock lock(state()->powerMutex);
        return state()->powerHistory.rollingHistory.toVector();
    }

    void rollingDisplay(int timeScaleIndex = 3)
    {
        // The time-scale index picks the power display: index 3 (0.1 s/div) and index 2 (0.2
        // s/div) are rolling, and index 8 is triggered.
        state()->power_setting.timeScaleIndex = timeScaleIndex;
    }

    // Forty samples raw first..first+39 in one rolling packet.
    Bytes rollingPacket(int first, bool trigger = false)
    {
        Bytes raw(40);
        for (int i = 0; i < 40; ++i)
            raw[i] = static_cast<uint8_t>(first + i);
        // The 40 samples are sent as segment 0 of a power packet, with the trigger flag as given.
        return Z::powerSegment(0, trigger, raw.data());
    }
};

// --- framing -------------------------------------------------------------------

// What a stream leaves behind: the log file written through the parser (one
// row per sweep and per block), the power history and the machine's step.
struct Outcome {
    std::string log;
    std::vector<std::vector<float>> blocks;
    int step;
    uint8_t product;

    // The log text is compared as well, so a split that changes a row, a header or its timing
    // makes two runs differ.
    bool operator==(const Outcome& o) const
    {
        return log == o.log && blocks == o.blocks && step == o.step && product == o.product;
    }
};

class Framing : public StreamParser {
protected:
    void SetUp() override
    {
        StreamParser::SetUp();
        const Bytes sweep = Z::sweep(sweepBins().data());
        // The stream opens with noise and a lone sync before the info packet, and it puts noise
        // between packets and an acknowledgement at the end.
        stream = join({ Bytes { 0x00, 0x13, 0xAA, 0x40 }, // noise, and a sync before discovery
                        Z::info({}), sweep, Z::powerBlock(blockSamples(0).data(), false), Z::sweep(sweepBins(60).data()),
                        Bytes { 0x17, 0x42 }, // noise between packets
                        Z::powerBlock(blockSamples(10).data(), true), PacketBuilder::ack() });
    }

    template <typename Feeder> Outcome run(Feeder feeder)
    {
        // Each run resets the fixture and clears the model, the received count and the last log
        // kind, so every feeder starts undiscovered and writes the log header afresh.
        ParserFixture::SetUp();
        delegate.record().protocol.reset();
        delegate.record().receivedCount = 0;
        delegate.record().lastLogKind = 0;
        connect();
        // Log state 1 asks for a log to be opened at the next data row.
        state()->dataLogState = 1;
        feeder();
        Outcome outcome { std::string(), powerBlocks(), record().step.load(), state()->hardwareInfo.product };
        const std::string path = OutputFile::getInstance().path();
        OutputFile::getInstance().close();
        outcome.log = readFile(path);
        std::remove(path.c_str()); // the next run logs under the same name
        return outcome;
    }

    Bytes stream;
};

TEST_F(Framing, WholeByteByByteAndEverySplitGiveTheSameEvents)
{
    const Outcome whole = run([&] { feed(stream); });
    EXPECT_EQ(whole.step, 9); // the acknowledgement at the end
    EXPECT_EQ(whole.product, 2);
    ASSERT_EQ(whole.blocks.size(), 2u);
    // The second block starts at raw 10, so its first level is -67.5.
    EXPECT_EQ(whole.blocks[1][0], powerLevel(10));
    // Header, mode and frequency lines, a sweep, a block (the settings'
    // kind is still spectrum, so no header), then the spectrum header again
    // (the last row was power) without the mode line, a sweep and a block.
    EXPECT_EQ(std::count(whole.log.begin(), whole.log.end(), '\n'), 3 + 1 + 1 + 2 + 1 + 1);

    // Feeding one byte at a time must give exactly the same outcome as the whole stream.
    EXPECT_EQ(run([&] {
                  for (uint8_t byte : stream)
                      feed(&byte, 1);
              }),
              whole);
    // Every split point from 1 to size - 1 is tried, including points inside syncs, headers and
    // payloads.
    for (size_t split = 1; split < stream.size(); ++split) {
        const Outcome parts = run([&] {
            feed(stream.data(), split);
            feed(stream.data() + split, stream.size() - split);
        });
        // ASSERT stops the test at the first split that differs, so the message names it.
        ASSERT_EQ(parts, whole) << "split at " << split;
    }
}

TEST_F(StreamParser, UndefinedTypesCostTwoBytes)
{
    // discoverZentrix leaves the model chosen, so unknown types are judged by this model's table.
    discoverZentrix();
    record().step = 17;
    // AA E0 (no access-point lists in this model) is passed over as two
    // bytes, so the acknowledgement right behind it is seen.
    feed(join({ Bytes { 0xAA, 0xE0 }, PacketBuilder::ack() }));
    EXPECT_EQ(record().step, 9);
    // A received count of 0 shows nothing is held after the acknowledgement.
    EXPECT_EQ(record().receivedCount, 0u);
}

// A model whose status packets carry a length field out of range.
class BadLengthModel : public AccessoryProtocolZentrix {
public:
    // Only status packets get the bad length, and every other packet is measured by the base
    // model.
    int packetLength(const uint8_t* bytes, uint32_t count) override
    {
        // Two bytes are needed before the type can be read.
        if (count >= 2 && bytes[0] == kSync && packetType(bytes) == TypeStatus)
            return kBadLength;
        return AccessoryProtocolZentrix::packetLength(bytes, count);
    }
};

TEST_F(StreamParser, AnInvalidLengthDropsEverythingHeld)
{
    discoverZentrix();
    {
        // The model is swapped under the parser's mutex, because the parser reads it while
        // handling a feed.
        RetryLock lock(delegate.parserMutex());
        record().protocol = std::make_unique<BadLengthModel>();
    }
    record().step = 17;
    const Bytes half = segmentOf(sweepBins(), 0);
    // A status header, a whole acknowledgement and 10 bytes of a sweep segment are held together,
    // and the bad length drops all of them.
    feed(join({ Bytes { 0xAA, 0x80, 0x00 }, PacketBuilder::ack(), Bytes(half.begin(), half.begin() + 10) }));
    EXPECT_EQ(record().step, 17); // the acknowledgement went with the rest
    EXPECT_EQ(record().receivedCount, 0u);
    // A fresh acknowledgement afterwards is handled normally, so the parser has recovered.
    feed(PacketBuilder::ack());
    EXPECT_EQ(record().step, 9);
}

TEST_F(StreamParser, AnUnknownProductDropsTheBufferAndDiscoveryStartsOver)
{
    connect();
    Z::Info other;
    other.product = 5;
    // Product 5 is not a known model: the model is dropped, and so is the acknowledgement that
    // followed in the same read.
    feed(join({ Z::info(other), PacketBuilder::ack() }));
    EXPECT_EQ(record().protocol, nullptr);
    EXPECT_EQ(record().receivedCount, 0u);
    EXPECT_FALSE(record().discovered);

    feed(Z::info({}));
    EXPECT_TRUE(record().discovered);
    EXPECT_EQ(record().step, 2);
    // Default info fields mean product 2, as the description shows.
    EXPECT_NE(delegate.hardwareDescription().find("Product Id: 2"), std::string::npos);
}

TEST_F(StreamParser, DiscoveryOutsideStepOneOnlyRenewsTheModel)
{
    // Step 0 while connected: info packets arrive before discovery has been asked for.
    state()->accessoryConnected = true;
    record().step = 0;
    feed(Z::info({}));
    const AccessoryProtocol* first = record().protocol.get();
    ASSERT_NE(first, nullptr);
    Z::Info second;
    second.version = 9;
    feed(Z::info(second));
    // Only the model object changes. Nothing is decoded and the step stays at 0 until step 1.
    EXPECT_NE(record().protocol.get(), first); // every discovery packet rebuilds it
    EXPECT_FALSE(record().discovered);
    EXPECT_EQ(state()->hardwareInfo.product, 0); // not decoded outside step 1
    EXPECT_EQ(record().step, 0);

    // At step 1 the same packet is decoded (version 9) and moves the step to 2.
    record().step = 1;
    feed(Z::info(second));
    EXPECT_EQ(state()->hardwareInfo.version, 9);
    EXPECT_EQ(record().step, 2);
}

TEST_F(StreamParser, ADiscardRequestDropsAPartialPacket)
{
    discoverZentrix();
    record().step = 17;
    const Bytes ack = PacketBuilder::ack();
    // Two bytes of an acknowledgement are held, then the discard flag drops them, so the rest is
    // not read as an acknowledgement. The flag is cleared once it has been used.
    feed(Bytes(ack.begin(), ack.begin() + 2));
    record().discardReceived = true;
    feed(Bytes(ack.begin() + 2, ack.end()));
    EXPECT_EQ(record().step, 17);
    EXPECT_FALSE(record().discardReceived);
}

// --- sweeps and segments -------------------------------------------------------

TEST_F(StreamParser, ASweepIsRecordedInBinOrderAndEndsTheRequestWait)
{
    openLiveStore();
    discoverZentrix();
    record().step = 14;
    feed(Z::sweep(sweepBins().data()));
    // This model is polled: its data does not move the machine on.
    EXPECT_EQ(record().step, 14);
    const std::vector<Bytes> sweeps = recorded(EventRecord::Spectrum);
    ASSERT_EQ(sweeps.size(), 1u);
    // The event holds the 100 raw bins in their sent order.
    EXPECT_EQ(sweeps[0], sweepBins());

    {
        RetryLock lock(state()->sweepMutex);
        // polled lives in hardwareInfo, which is guarded by sweepMutex.
        state()->hardwareInfo.polled = false;
    }
    feed(segmentOf(sweepBins(), 0)); // the first data of a request is enough
    EXPECT_EQ(record().step, 15);
}

TEST_F(StreamParser, SegmentsArrivingOutOfTurnOrTwiceMakeNoSweep)
{
    openLiveStore();
    discoverZentrix();
    const Bytes raw = sweepBins();
    // Segment 1 alone waits; segment 0 starts afresh; only 0 then 1 give a
    // sweep.
    feed(join({ segmentOf(raw, 1), segmentOf(raw, 0) }));
    EXPECT_TRUE(recorded(EventRecord::Spectrum).empty());
    feed(segmentOf(raw, 1));
    ASSERT_EQ(recorded(EventRecord::Spectrum).size(), 1u);

    // Two segments 1 are not a sweep (half its bins were never received);
    // an acknowledgement between two segments abandons the sweep too.
    feed(join({ segmentOf(raw, 1), segmentOf(raw, 1) }));
    EXPECT_EQ(recorded(EventRecord::Spectrum).size(), 1u);
    record().step = 17;
    // The acknowledgement is handled (step 9), and the segment 1 after it finds no segment 0 to
    // complete.
    feed(join({ segmentOf(raw, 0), PacketBuilder::ack(), segmentOf(raw, 1) }));
    EXPECT_EQ(record().step, 9);
    EXPECT_EQ(recorded(EventRecord::Spectrum).size(), 1u);
}

TEST_F(StreamParser, PowerBlocksNeedAllSixSegmentsOnce)
{
    discoverZentrix();
    const Bytes block = Z::powerBlock(blockSamples(0).data(), false);
    // A power block is six segments of 62 bytes.
    auto segment = [&](int s) { return Bytes(block.begin() + 62 * s, block.begin() + 62 * (s + 1)); };
    // 0 1 2 2: a repeated segment; 0 1 2 4 5: one lost; then a whole block.
    feed(join({ segment(0), segment(1), segment(2), segment(2), segment(3), segment(4), segment(5) }));
    feed(join({ segment(0), segment(1), segment(2), segment(4), segment(5) }));
    EXPECT_TRUE(powerBlocks().empty());
    feed(block);
    const auto blocks = powerBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].size(), 240u);
    // Levels are i * 0.25 - 70 for raw i from 0 to 239.
    for (int i = 0; i < 240; ++i)
        ASSERT_EQ(blocks[0][i], powerLevel(i)) << i;
    // A completed block fills measurement slot 17, which discovery sets to NaN.
    EXPECT_FALSE(std::isnan(state()->powerMeasurements[17]));
}

TEST_F(StreamParser, StoppedPowerRunsPassPacketsOver)
{
    discoverZentrix();
    // Run state 1 is stopped: blocks and sweeps alike are passed over.
    state()->powerRunState = 1;
    feed(Z::powerBlock(blockSamples(0).data(), true));
    feed(Z::sweep(sweepBins().data()));
    EXPECT_TRUE(powerBlocks().empty());
    // The trigger status reads 2, not the 0 that follows a triggered packet in a running state.
    EXPECT_EQ(state()->triggerStatus, 2);
}

// --- discovery effects ---------------------------------------------------------

TEST_F(StreamParser, DiscoveryCompletesOnlyWhenTheSourceAgreesWithTheConnection)
{
    record().step = 1;
    state()->accessoryConnected = false;
    // The second argument marks the packet as live (true) or recorded (false). A live packet while
    // unconnected is decoded but does not complete discovery.
    feed(Z::info({}), true); // a live packet while not connected
    EXPECT_EQ(state()->hardwareInfo.product, 2);
    EXPECT_FALSE(record().discovered);
    EXPECT_EQ(record().step, 1);

    feed(Z::info({}), false); // a recorded packet while not connected
    EXPECT_TRUE(record().discovered);
    EXPECT_EQ(record().step, 2);

    record().step = 1;
    record().discovered = false;
    state()->accessoryConnected = true;
    // A recorded packet while connected does not complete discovery either.
    feed(Z::info({}), false); // a recorded packet while connected
    EXPECT_FALSE(record().discovered);
}

TEST_F(StreamParser, DiscoveryFixesScalesModeAndRangeAndClearsCapturedData)
{
    // -1 marks both scale indexes invalid, and discovery sets them to 14 and 0.
    state()->power_setting.timeScaleIndex = -1;
    state()->power_setting.amplitudeScaleIndex = -1;
    {
        // Both locks are held, sweep then power, while captured data is planted for discovery to
        // clear.
        RetryLock sweep(state()->sweepMutex);
        RetryLock power(state()->powerMutex);
        state()->powerHistory.rollingHistory.assign(10, -50.0f);
        state()->powerMeasurements[17] = 1.0f;
        state()->accessPoints.push_back(std::make_unique<AccessPoint>());
    }
    connect();
    feed(Z::info({}));
    EXPECT_EQ(state()->power_setting.timeScaleIndex, 14);
    EXPECT_EQ(state()->power_setting.amplitudeScaleIndex, 0);
    EXPECT_TRUE(state()->powerHistory.rollingHistory.empty());
    EXPECT_TRUE(std::isnan(state()->powerMeasurements[17]));
    EXPECT_TRUE(state()->accessPoints.empty());
    EXPECT_FALSE(state()->displayModeChanged);
    // The visible range spans raw 20 to 255 on the spectrum scale (raw * 0.36290324 - 100).
    const float bottom = 20 * 0.36290324f - 100.0f;
    const float top = 255 * 0.36290324f - 100.0f;
    EXPECT_FLOAT_EQ(state()->visibleRangeBottom, bottom);
    EXPECT_FLOAT_EQ(state()->visibleRangeTop, top);

    // With auto scale the top drops to a quarter of the way up from the bottom.
    state()->spectrum_settings.autoScale = true;
    connect();
    feed(Z::info({}));
    EXPECT_FLOAT_EQ(state()->visibleRangeTop, 0.25f * top + 0.75f * bottom);
}

TEST_F(StreamParser, DiscoverySwitchesToAModeTheDeviceHas)
{
    Z::Info powerOnly;
    powerOnly.spectrum = false;
    connect();
    feed(Z::info(powerOnly));
    // A power-only device sets mode 0 and the changed flag. exchange(false) reads the flag and
    // clears it for the next check.
    EXPECT_EQ(state()->common_settings.display_mode, 0);
    EXPECT_TRUE(state()->displayModeChanged.exchange(false));

    Z::Info spectrumOnly;
    spectrumOnly.power = false;
    connect();
    feed(Z::info(spectrumOnly));
    // A spectrum-only device moves the display off power mode to 1.
    EXPECT_EQ(state()->common_settings.display_mode, 1);
    EXPECT_TRUE(state()->displayModeChanged.exchange(false));

    connect();
    // A device with both modes leaves the current mode and the flag alone.
    feed(Z::info({}));
    EXPECT_FALSE(state()->displayModeChanged);

    // Only power mode (0) falls back to spectrum; any other stored mode is
    // left as it is.
    state()->common_settings.display_mode = 2;
    connect();
    feed(Z::info(spectrumOnly));
    EXPECT_EQ(state()->common_settings.display_mode, 2);
    EXPECT_FALSE(state()->displayModeChanged);
}

// --- power ---------------------------------------------------------------------

TEST_F(StreamParser, ATriggeredDisplayWaitsForATriggeredBlockUnlessAuto)
{
    discoverZentrix();
    state()->power_setting.triggerAuto = 0;
    // Without trigger auto, an untriggered block is dropped and a triggered one is kept. With
    // auto, untriggered blocks are kept too.
    feed(Z::powerBlock(blockSamples(0).data(), false));
    EXPECT_TRUE(powerBlocks().empty());
    feed(Z::powerBlock(blockSamples(0).data(), true));
    EXPECT_EQ(powerBlocks().size(), 1u);
    state()->power_setting.triggerAuto = 1;
    feed(Z::powerBlock(blockSamples(5).data(), false));
    EXPECT_EQ(powerBlocks().size(), 2u);
    EXPECT_FALSE(state()->powerViewFrozen);
}

TEST_F(StreamParser, TriggerStatusAgesOnTheClock)
{
    discoverZentrix();
    const Bytes raw = blockSamples(0);
    const Bytes triggered = Z::powerSegment(0, true, raw.data());
    const Bytes quiet = Z::powerSegment(0, false, raw.data());
    struct Step {
        int64_t at;
        const Bytes* packet;
        int status;
    };
    // Times are in ms after the triggered packet at 0: quiet packets keep status 0 before 2000,
    // give 2 from 2000, and give 1 from 10000. A triggered packet returns the status to 0.
    const Step steps[] = {
        { 0, &triggered, 0 }, { 1999, &quiet, 0 }, { 2000, &quiet, 2 },
        { 9999, &quiet, 2 },  { 10000, &quiet, 1 }, { 10001, &triggered, 0 },
    };
    // clock is the fixture's millisecond clock, read by the parser.
    const int64_t start = clock;
    for (const Step& s : steps) {
        clock = start + s.at;
        feed(*s.packet);
        EXPECT_EQ(state()->triggerStatus, s.status) << "at " << s.at;
    }
}

TEST_F(StreamParser, RollingDisplayDecimatesAcrossBlocksAndRecords)
{
    openLiveStore();
    discoverZentrix();
    rollingDisplay(3); // 0.1 s/div over 0.04: factor 2, doubled at the last fast scale: keep 1 in 5
    feed(rollingPacket(0));
    feed(rollingPacket(40));
    const std::vector<float> kept = rolling();
    // 80 samples kept 1 in 5 give 16, which are raw 0, 5, ..., 75.
    ASSERT_EQ(kept.size(), 16u);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], powerLevel(static_cast<int>(5 * i))) << i;
    // Rolling packets feed the rolling history, not the block history.
    EXPECT_TRUE(powerBlocks().empty());
    const std::vector<Bytes> events = recorded(EventRecord::Power);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].size(), 1u + 8u); // lead byte 0, then the kept samples
    // The second packet's first kept sample is raw 40, so the count of 5 runs on across packets.
    EXPECT_EQ(events[1][1], 40);

    rollingDisplay(2); // 0.2 / 0.04: keep 1 in 6 from here on
    feed(rollingPacket(100));
    // Keeping 1 in 6, raw 100..139 gives 7 samples, and the first sample after the change is kept.
    EXPECT_EQ(rolling().size(), 16u + 7u);
    EXPECT_EQ(rolling()[16], powerLevel(100));
}

TEST_F(StreamParser, RollingHistoryKeepsTheNewest2000AndCompletesASingleRun)
{
    discoverZentrix();
    rollingDisplay(3);
    {
        RetryLock lock(state()->sweepMutex);
        // A reference scale of -1 turns decimation off.
        state()->hardwareInfo.decimationReferenceScale = -1; // keep every sample
    }
    // 51 packets of 40 samples is 2040. Packet p carries raw p..p+39, so dropping the oldest 40
    // leaves packet 1's first sample at the front.
    for (int packet = 0; packet <= 50; ++packet)
        feed(rollingPacket(packet));
    std::vector<float> kept = rolling();
    ASSERT_EQ(kept.size(), 2000u); // 2040 received
    EXPECT_EQ(kept.front(), powerLevel(1));
    EXPECT_EQ(kept.back(), powerLevel(50 + 39));

    {
        RetryLock power(state()->powerMutex);
        state()->powerHistory.rollingHistory.clear();
    }
    // Run state 2 is a single run: it completes when the history reaches 2000 samples.
    state()->powerRunState = 2;
    for (int packet = 0; packet < 49; ++packet)
        feed(rollingPacket(packet));
    EXPECT_EQ(rolling().size(), 1960u);
    EXPECT_EQ(state()->powerRunState, 2);
    // The 50th packet brings 1960 up to 2000: the run state becomes 3, the step 16, and no request
    // is pending.
    feed(rollingPacket(100));
    EXPECT_EQ(rolling().size(), 2000u);
    EXPECT_EQ(state()->powerRunState, 3);
    EXPECT_EQ(record().step, 16);
    EXPECT_FALSE(record().requestPending);

    feed(rollingPacket(0)); // a completed run takes no more samples
    // The last sample is still packet 100's last (raw 139).
    EXPECT_EQ(rolling().back(), powerLevel(139));
}

TEST_F(StreamParser, ASingleTriggeredRunCompletesWithItsBlock)
{
    discoverZentrix();
    // requestPending is set so the test can see completion clear it.
    record().requestPending = true;
    state()->powerRunState = 2;
    feed(Z::powerBlock(blockSamples(0).data(), true));
    EXPECT_EQ(state()->powerRunState, 3);
    EXPECT_EQ(record().step, 16);
    EXPECT_FALSE(record().requestPending);
}

// --- data log ------------------------------------------------------------------

class DataLog : public StreamParser {
protected:
    void SetUp() override
    {
        StreamParser::SetUp();
        // UTC makes the file name and wall-clock column fixed for the fixture's clock.
        setenv("TZ", "UTC", 1);
        tzset();
    }

    // Comma-joined integers first..first+count-1, the 2.4 GHz frequency values of product 2.
    std::string row(int first, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + std::to_string(first + i);
        return text;
    }
};

// Four decimals, comma-separated, ending with a newline, the same form the log's value rows use.
std::string levels(const std::vector<float>& values)
{
    std::string out;
    char text[32];
    for (size_t i = 0; i < values.size(); ++i) {
        std::snprintf(text, sizeof text, "%s%.4f", i ? "," : "", static_cast<double>(values[i]));
        out += text;
    }
    return out + "\n";
}

TEST_F(DataLog, SpectrumHeaderRowsAndModeLines)
{
    discoverZentrix();
    // Only 96 of the 100 bins appear in a log row: raw 30..125 on the spectrum scale.
    std::vector<float> sweep(96);
    for (int i = 0; i < 96; ++i)
        sweep[i] = static_cast<float>(30 + i) * 0.36290324f - 100.0f;

    // State 1 opens the log at the next sweep and becomes 2 while running.
    state()->dataLogState = 1;
    feed(Z::sweep(sweepBins().data()));
    EXPECT_EQ(state()->dataLogState, 2);
    const std::string path = OutputFile::getInstance().path();
    EXPECT_NE(path.find("Trevalo/Trevalo_20231114_221320.csv"), std::string::npos);
    clock += 512;
    feed(Z::sweep(sweepBins().data()));
    record().logHeaderPending = true; // a settings acknowledgement came in
    // A pending header whose kind is unchanged writes only the mode line, not "Spectrum" and the
    // frequency line again.
    clock += 1000;
    feed(Z::sweep(sweepBins().data()));
    // State 3 stops the log: it is closed and the state returns to 0.
    state()->dataLogState = 3;
    feed(Z::sweep(sweepBins().data()));
    EXPECT_EQ(state()->dataLogState, 0);
    EXPECT_FALSE(OutputFile::getInstance().isOpen());

    const std::string mode = "Spectrum Mode :: Frequency: MHz :: Amplitude: dBm\n";
    const std::string expected = "Spectrum\n" + mode + "Freq (MHz):, " + row(2400, 96) + "\n" +
        "2023-11-14 22:13:20.000," + levels(sweep) + "0.512," + levels(sweep) + mode + "1.512," + levels(sweep);
    EXPECT_EQ(readFile(path), expected);
}

// A log that ends is on the disk: its rows are synced, then the data
// folder, which holds its name; nothing is synced while it runs. A power
// cut cannot be made in a test: the order of the calls is seen at the
// system's sync.
TEST_F(DataLog, AStoppedLogIsOnTheDiskWithItsName)
{
    discoverZentrix();
    const std::string folder = dataFolderPath();
    std::vector<std::string> calls;
    // Each sync is recorded as the data folder or a .csv inside it, with the file's size at that
    // moment. Returning 0 lets the sync report success.
    testsupport::FileSyncs syncs([&](const std::string& synced) {
        if (synced + "/" == folder)
            calls.push_back("the folder");
        else if (synced.rfind(folder, 0) == 0 && synced.size() > 4 && synced.compare(synced.size() - 4, 4, ".csv") == 0)
            calls.push_back("the log, " + std::to_string(readFile(synced).size()) + " bytes");
        return 0;
    });
    state()->dataLogState = 1;
    feed(Z::sweep(sweepBins().data()));
    const std::string path = OutputFile::getInstance().path();
    clock += 512;
    feed(Z::sweep(sweepBins().data()));
    // Two rows have been written and nothing has been synced yet.
    EXPECT_TRUE(calls.empty());
    state()->dataLogState = 3;
    feed(Z::sweep(sweepBins().data()));
    // The log is synced first with its final size, then the folder that holds its name.
    EXPECT_EQ(calls, (std::vector<std::string>{"the log, " + std::to_string(readFile(path).size()) + " bytes",
                                               "the folder"}));
}

TEST_F(DataLog, PowerRowsAfterAChangeOfKind)
{
    discoverZentrix();
    state()->dataLogState = 1;
    feed(Z::sweep(sweepBins().data()));
    const std::string path = OutputFile::getInstance().path();

    // Power mode, triggered display: a new header block without the mode
    // line (written when the block is complete, not at its first segment),
    // and one row per block.
    state()->common_settings.display_mode = 0;
    clock += 250;
    feed(Z::powerBlock(blockSamples(0).data(), true));
    // Rolling display at 0.1 s/div: rows 0.1 * 1000 * 10 / 240 = 4 ms apart.
    rollingDisplay(3);
    // The pending header writes the power settings line before the rolling rows.
    record().logHeaderPending = true;
    clock += 250;
    feed(rollingPacket(0));
    OutputFile::getInstance().close();

    std::vector<float> block;
    for (int i = 0; i < 240; ++i)
        block.push_back(powerLevel(i));
    // Eight rows of one kept sample each, raw 0, 5, ..., 35, starting 250 ms after the block.
    std::string expected = "Power\n0.250," + levels(block) + "time:,100 m,s/div, Power:,7.97 ,dBm/div,\n";
    const char* times[] = { "0.500,", "0.504,", "0.508,", "0.512,", "0.516,", "0.520,", "0.524,", "0.528," };
    for (int i = 0; i < 8; ++i)
        expected += times[i] + levels({ powerLevel(5 * i) });
    const std::string log = readFile(path);
    ASSERT_GT(log.size(), expected.size());
    EXPECT_EQ(log.substr(log.size() - expected.size()), expected);
    // "Power\n" first appears where the expected tail begins, so no earlier power header was
    // written.
    EXPECT_EQ(log.find("Power\n"), log.size() - expected.size());
}

TEST_F(DataLog, HeaderBlocksByBandAndProduct)
{
    {
        RetryLock lock(state()->sweepMutex);
        state()->hardwareInfo.product = 7;
        // Index 1 selects 0.001 s/div, printed as "1 m". The range from -80 to 0 prints as 10.00
        // dBm/div.
        state()->hardwareInfo.timeScales = { 0.01f, 0.001f };
        state()->hardwareInfo.powerRange = { -80.0f, 0.0f };
    }
    state()->power_setting.timeScaleIndex = 1;
    const std::string mode = "Spectrum Mode :: Frequency: MHz :: Amplitude: dBm\n";
    struct Case {
        bool headerWanted;
        int kind;
        int region;
        std::string head; // the block up to its frequency values
    };
    const Case cases[] = {
        { true, 0, 0, "Spectrum\n" + mode + "Freq (MHz):,2400.0,2400.4," },
        { false, 1, 0, "Spectrum\nFreq (MHz):, 5145.0,5146.409002, " },
        { false, 3, 0, "Spectrum\nFreq (MHz):, 5925,5926.785714," },
        { true, 2, 5, "Spectrum\n" + mode + "Freq (MHz):,866.00,866.24," },
    };
    for (const Case& c : cases) {
        const std::string block = delegate.writeDataLogHeader(c.headerWanted, true, c.kind, c.region);
        EXPECT_EQ(block.substr(0, c.head.size()), c.head);
        // Asking for the header adds the mode line: 3 lines rather than 2.
        EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), c.headerWanted ? 3 : 2);
    }
    state()->common_settings.display_mode = 0;
    // For power the wanted header adds the time and power line, and without it only "Power" is
    // written.
    EXPECT_EQ(delegate.writeDataLogHeader(true, false, 0, 0), "Power\ntime:,1 m,s/div, Power:,10.00 ,dBm/div,\n");
    EXPECT_EQ(delegate.writeDataLogHeader(false, false, 0, 0), "Power\n");
}

TEST_F(DataLog, KindOfTheCurrentSettings)
{
    struct Case {
        int mode, band, subBand, kind;
    };
    // Each case gives mode, band, sub-band and expected kind. Power mode is 1, and spectrum bands
    // 0, 1 and 3 are 2, 3 and 12. Band 2 regions 0 to 7 are 4 to 11, while region 8 and band 9 are
    // 0.
    const Case cases[] = { { 0, 1, 0, 1 }, { 1, 0, 0, 2 }, { 1, 1, 0, 3 }, { 1, 3, 0, 12 },
                           { 1, 2, 0, 4 }, { 1, 2, 7, 11 }, { 1, 2, 8, 0 }, { 1, 9, 0, 0 } };
    for (const Case& c : cases) {
        state()->common_settings.display_mode = static_cast<uint8_t>(c.mode);
        state()->spectrum_settings.band = c.band;
        state()->spectrum_settings.subBand = static_cast<uint8_t>(c.subBand);
        record().lastLogKind = c.kind;
        // The header counts as changed only when the last logged kind differs from the kind of the
        // current settings.
        EXPECT_FALSE(delegate.dataLogHeaderChanged()) << c.mode << " " << c.band << " " << c.subBand;
        record().lastLogKind = c.kind + 1;
        EXPECT_TRUE(delegate.dataLogHeaderChanged());
    }
}

TEST_F(DataLog, StartingALogWhileOneIsOpenKeepsTheFile)
{
    ASSERT_TRUE(delegate.openDataLog());
    const std::string first = OutputFile::getInstance().path();
    clock += 5000;
    // Opening again while a log is open succeeds but keeps both the file and its open time.
    EXPECT_TRUE(delegate.openDataLog());
    EXPECT_EQ(OutputFile::getInstance().path(), first);
    EXPECT_EQ(record().dataLogOpenTime, clock - 5000);
    // The relative column counts from the first open: 5000 + 250 ms is 5.250.
    EXPECT_EQ(delegate.writeDataLogRow(false, 250), "5.250,");
    EXPECT_EQ(delegate.writeDataLogRow(true, 0), "2023-11-14 22:13:25.000,");
}

// A log restarted within the same second finds the first one's name taken:
// the first stays as it was and the second does not pretend to run.
TEST_F(DataLog, ALogThatCannotBeCreatedEndsAtOnce)
{
    discoverZentrix();
    state()->dataLogState = 1;
    feed(Z::sweep(sweepBins().data()));
    const std::string path = OutputFile::getInstance().path();
    ASSERT_FALSE(path.empty());
    state()->dataLogState = 3;
    feed(Z::sweep(sweepBins().data()));
    const std::string first = readFile(path);
    ASSERT_FALSE(first.empty());

    state()->dataLogState = 1;
    // The clock has not moved, so the new log wants the first one's name. Creation fails, the
    // state returns to 0, and the first file keeps its contents.
    feed(Z::sweep(sweepBins().data()));
    EXPECT_EQ(state()->dataLogState, 0);
    EXPECT_FALSE(OutputFile::getInstance().isOpen());
    EXPECT_EQ(readFile(path), first);

}

TEST_F(DataLog, ConnectionChangesCloseTheLog)
{
    discoverZentrix();
    state()->dataLogState = 1;
    feed(Z::sweep(sweepBins().data()));
    ASSERT_TRUE(OutputFile::getInstance().isOpen());
    delegate.didConnect(nullptr, nullptr); // a new connection keeps a running log
    EXPECT_TRUE(OutputFile::getInstance().isOpen());
    // A disconnect closes the log and clears its state and open time.
    delegate.didDisconnect(nullptr, nullptr, 0);
    EXPECT_FALSE(OutputFile::getInstance().isOpen());
    EXPECT_EQ(state()->dataLogState, 0);
    EXPECT_EQ(record().dataLogOpenTime, 0);
}

// --- connection callbacks --------------------------------------------------------

TEST_F(StreamParser, ConnectionCallbacksResetTheConnection)
{
    discoverZentrix();
    record().ssidScanMode = true;
    state()->awaitingData = true;
    const Bytes raw = sweepBins();
    // Half a sweep is held, and the discard flag set by didConnect drops it.
    feed(segmentOf(raw, 0)); // half a sweep held
    delegate.didConnect(nullptr, nullptr);
    EXPECT_EQ(record().step, 0);
    EXPECT_FALSE(record().discovered);
    EXPECT_TRUE(record().newConnection);
    EXPECT_TRUE(record().discardReceived);
    EXPECT_FALSE(record().ssidScanMode);
    EXPECT_FALSE(state()->awaitingData);
    EXPECT_TRUE(state()->accessoryConnected);
    EXPECT_TRUE(state()->connecting);
    // The battery voltage becomes NaN until the new device reports it.
    EXPECT_TRUE(std::isnan(state()->batteryVoltage.load()));

    // A failed connection clears both the connected flag and the connecting flag.
    delegate.didFailToConnect(nullptr, nullptr, -6);
    EXPECT_FALSE(state()->accessoryConnected);
    EXPECT_FALSE(state()->connecting);
}

} // namespace
