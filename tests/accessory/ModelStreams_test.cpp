// The five newer models' packets through the stream parser: model choice,
// recorded sweeps, notices, power blocks, access-point lists and the
// segmented scan results, as a device sends them, in reads of any size.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "AccessPoint.h"
#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "BandCode.h"
#include "EventEncoding.h"
#include "EventRecord.h"
#include "HistoryStore.h"
#include "RetryLock.h"
#include "SsidListEncoding.h"
#include "Zentrix25PacketBuilder.h"
#include "Zentrix25v2PacketBuilder.h"
#include "Zentrix2PacketBuilder.h"
#include "Zentrix6EPacketBuilder.h"
#include "ZentrixS1GPacketBuilder.h"
#include "support/ModelPackets.h"
#include "support/ParserFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes infoPacket(int product)
{
    return modelInfoPacket(product);
}

// Values are first + i % 100, so ramp(768, 100) repeats 100..199 and never passes 255.
Bytes ramp(size_t count, int first)
{
    Bytes out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(first + i % 100);
    return out;
}

// Each test gets a fresh live history store in a scratch file, and events() reads recorded packets
// back from it.
class ModelStreams : public ParserFixture {
protected:
    void SetUp() override
    {
        ParserFixture::SetUp();
        HistoryStore::createAppStores();
        ASSERT_TRUE(state()->liveHistory->create(scratchPath("live.db")));
    }

    // Connected and discovered as `product`, accepted and streaming.
    void discover(int product)
    {
        // Discovery must succeed. accepted and step 15 are then set directly, skipping the
        // handshake, so that data packets are handled as while streaming.
        connect();
        feed(infoPacket(product));
        ASSERT_TRUE(record().discovered.load());
        record().accepted = true;
        record().step = 15;
    }

    // Feeds the bytes in reads of `size` bytes.
    void feedInReads(const Bytes& bytes, size_t size)
    {
        // The last read takes only what remains, so 100 bytes in reads of 7 end with a read of 2.
        for (size_t at = 0; at < bytes.size(); at += size)
            feed(bytes.data() + at, std::min(size, bytes.size() - at));
    }

    int step() { return record().step.load(); }

    std::vector<EventRecord> events(uint8_t type)
    {
        std::vector<EventRecord> out;
        // Reads every event from time 0 to the largest time and keeps only those of the given
        // type.
        for (EventRecord& e : state()->liveHistory->readEvents(0, std::numeric_limits<int64_t>::max(), true))
            if (e.event_type == type)
                out.push_back(std::move(e));
        return out;
    }

    std::vector<std::unique_ptr<AccessPoint>> listOf(const EventRecord& event)
    {
        std::vector<std::unique_ptr<AccessPoint>> list;
        SsidListEncoding::decode(event.data.data(), event.data.size(), list);
        return list;
    }
};

TEST_F(ModelStreams, TheDiscoveryPacketChoosesTheModel)
{
    const struct {
        int product;
        const char* name;
    } cases[] = {
        { 6, "Product Name: Zentrix-Crest Duo\n" }, { 7, "Product Name: Zentrix Tern\n" },
        { 10, "Product Name: Zentrix Moss\n" },     { 11, "Product Name: Zentrix Sorrel\n" },
        { 12, "Product Name: Zentrix Halo\n" },
    };
    // Each case reconnects first, so a model chosen in one case cannot leak into the next.
    for (const auto& c : cases) {
        connect();
        // Split inside the packet: the parser waits for the rest.
        feedInReads(infoPacket(c.product), 7);
        // Reads of 7 bytes cut the info packet, so discovery must wait for its last piece. It then
        // moves the step to 2.
        ASSERT_TRUE(record().discovered.load()) << c.product;
        EXPECT_EQ(step(), 2);
        {
            // hardwareInfo is read under sweepMutex, the lock the parser takes when it writes it.
            RetryLock lock(state()->sweepMutex);
            EXPECT_EQ(state()->hardwareInfo.product, c.product);
        }
        // rfind with position 0 only matches at the start, so the description must begin with the
        // product name line.
        EXPECT_EQ(delegate.hardwareDescription().rfind(c.name, 0), 0u) << c.product;
    }
}

TEST_F(ModelStreams, SweepsOfEveryBandAreRecorded)
{
    const Bytes raw = ramp(768, 100); // above every noise floor
    const struct {
        int product;
        Bytes packet;
        size_t bins;
    } cases[] = {
        { 6, Zentrix2PacketBuilder::spectrum(raw.data()), 256 },
        { 7, Zentrix25PacketBuilder::spectrum(0, raw.data()), 256 },
        { 7, Zentrix25PacketBuilder::spectrum(1, raw.data()), 512 },
        { 10, Zentrix25PacketBuilder::spectrum(1, raw.data()), 512 },
        { 11, ZentrixS1GPacketBuilder::spectrum(raw.data()), 256 },
        { 12, Zentrix25PacketBuilder::spectrum(2, raw.data()), 768 },
    };
    // The live store is not cleared between cases, so each case adds exactly one sweep to the
    // running count.
    size_t recorded = 0;
    for (const auto& c : cases) {
        discover(c.product);
        // Step 14 stands for waiting for data, and a whole sweep moves it to 15.
        record().step = 14;
        feedInReads(c.packet, 100);
        EXPECT_EQ(step(), 15) << c.product;
        const std::vector<EventRecord> sweeps = events(EventRecord::Spectrum);
        ASSERT_EQ(sweeps.size(), ++recorded) << c.product;
        ASSERT_EQ(sweeps.back().data.size(), c.bins) << c.product;
        // The stored levels come back within half a stored step.
        RetryLock lock(state()->sweepMutex);
        const HardwareInfo& info = state()->hardwareInfo;
        // The band is chosen from the bin count: 768 is 6 GHz and 512 is 5 GHz. 256 bins mean
        // sub-1 GHz for product 11 and 2.4 GHz otherwise.
        const int bandIndex = c.bins == 768 ? HardwareInfo::Band6GHz
            : c.bins == 512                 ? HardwareInfo::Band5GHz
            : c.product == 11               ? HardwareInfo::Sub1GHz
                                            : HardwareInfo::Band2_4GHz;
        const uint8_t eventBand = bandIndex == HardwareInfo::Band6GHz ? 10
            : bandIndex == HardwareInfo::Band5GHz                     ? 1
            : bandIndex == HardwareInfo::Sub1GHz                      ? 2
                                                                      : 0;
        // The calibration sent by the device is at bandIndex + 1, while the stored events use the
        // recording calibration for the event's band code. That is why the tolerance is half a
        // stored step plus 1e-3.
        const HardwareInfo::Calibration sent = info.calibration[bandIndex + 1];
        const HardwareInfo::Calibration stored = BandCode::recordingCalibration(info, eventBand);
        const std::vector<float> levels =
            EventEncoding::decodeSpectrum(sweeps.back().data, stored.multiplier, stored.offset);
        // Every 37th bin is checked: 0, 37, 74 and so on.
        for (size_t i = 0; i < c.bins; i += 37)
            EXPECT_NEAR(levels[i], raw[i] * sent.multiplier + sent.offset, stored.multiplier / 2 + 1e-3f)
                << c.product << " bin " << i;
    }
}

TEST_F(ModelStreams, FourByteNoticesStartStreamingWithoutASweep)
{
    // For these products the four bytes AA A1 00 00 are a whole notice packet: it moves step 14 to
    // 15 and records no sweep.
    for (int product : { 7, 10, 11, 12 }) {
        discover(product);
        record().step = 14;
        feed({ 0xAA, 0xA1, 0x00, 0x00 }); // a read that ends after the notice
        EXPECT_EQ(step(), 15) << product;
        EXPECT_TRUE(events(EventRecord::Spectrum).empty()) << product;
    }
    // Product 6 has no notices: four bytes of a spectrum packet wait.
    discover(6);
    record().step = 14;
    feed({ 0xAA, 0xA1, 0x00, 0x00 });
    EXPECT_EQ(step(), 14);
}

TEST_F(ModelStreams, Zentrix2PowerBlocksAndListsWhileSweeping)
{
    discover(6);
    // Power display (mode 0) on the triggered time scale 8, with trigger auto set so that an
    // untriggered block is still taken.
    atomicStore(state()->common_settings.display_mode, uint8_t { 0 });
    atomicStore(state()->power_setting.timeScaleIndex, int32_t { 8 }); // triggered display
    atomicStore(state()->power_setting.triggerAuto, uint8_t { 1 });
    const Bytes raw = ramp(1000, 40);
    // 1000 samples arrive in reads of 512. Each level is raw * 0.25 - 70, so raw[999] = 139 gives
    // -35.25.
    feedInReads(Zentrix2PacketBuilder::powerBlock(raw.data(), false), 512);
    {
        RetryLock lock(state()->powerMutex);
        ASSERT_EQ(state()->powerHistory.history.size(), 1u);
        ASSERT_EQ(state()->powerHistory.history[0].size(), 1000u);
        EXPECT_FLOAT_EQ(state()->powerHistory.history[0][999], raw[999] * 0.25f - 70.0f);
    }

    // Mode 1 is the spectrum display. awaitingData is set so the test can see the list clear it.
    atomicStore(state()->common_settings.display_mode, uint8_t { 1 });
    state()->awaitingData = true;
    Zentrix2PacketBuilder::Record a, b;
    // The second record differs from the first only in its BSSID's last byte and its SSID, and
    // both are kept.
    b.bssid[5] = 0x99;
    b.ssid = "second";
    feed(Zentrix2PacketBuilder::ssidList({ a, b }, 0));
    const std::vector<EventRecord> lists = events(EventRecord::SsidList);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(listOf(lists[0]).size(), 2u);
    EXPECT_EQ(state()->ssidScanCount.load(), 1);
    EXPECT_EQ(record().ssidListCount.load(), 1);
    EXPECT_FALSE(state()->awaitingData.load()); // the device scans while it sweeps
    EXPECT_EQ(step(), 15);
}

TEST_F(ModelStreams, Zentrix25ListPagesEndAnExclusiveScan)
{
    discover(7);
    // A 30 s scan interval. Scan mode and a list count of 3 are set so the start notice can be
    // seen resetting them.
    atomicStore(state()->spectrum_settings.ssidScanInterval, 30.0f);
    record().step = 14;
    record().ssidScanMode = true;
    record().ssidListCount = 3;
    // An empty page flagged true is the scan-start notice: it sets step 15 and resets the list
    // count to 0.
    feed(Zentrix25PacketBuilder::ssidList({}, true)); // the scan has started
    EXPECT_EQ(step(), 15);
    EXPECT_EQ(record().ssidListCount.load(), 0);

    Zentrix2PacketBuilder::Record r;
    r.band5GHz = true;
    r.channel = 36;
    // With channel 36 and centre segment 42, the record below decodes to a width of 80.
    r.htInfo = 3 << 10;
    r.mode = 0x1C;
    r.centreSegment0 = 42;
    // Twenty records fill a page, so the parser expects more and the step stays at 15.
    feed(Zentrix25PacketBuilder::ssidList(std::vector<Zentrix2PacketBuilder::Record>(20, r), false));
    EXPECT_EQ(step(), 15); // a full page: more follow
    // A shorter page ends the exclusive scan: step 16, a pending request, and scan mode cleared.
    // Each page is recorded as its own list event.
    feed(Zentrix25PacketBuilder::ssidList({ r }, false));
    EXPECT_EQ(step(), 16);
    EXPECT_TRUE(record().requestPending.load());
    EXPECT_FALSE(record().ssidScanMode.load());
    const std::vector<EventRecord> lists = events(EventRecord::SsidList);
    ASSERT_EQ(lists.size(), 2u);
    const auto last = listOf(lists[1]);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0]->width, 80);
}

TEST_F(ModelStreams, SegmentedScanResultsAcrossReads)
{
    discover(10);
    std::vector<Zentrix25v2PacketBuilder::Heard> heard;
    for (int i = 0; i < 5; ++i) {
        // The last byte is i % 4, so the fifth record (i = 4) repeats the first record's BSSID.
        const uint8_t bssid[6] = { 0x02, 1, 2, 3, 4, static_cast<uint8_t>(i % 4) }; // the last repeats the first
        Zentrix25v2PacketBuilder::Heard h;
        h.channel = static_cast<uint8_t>(1 + i);
        h.rssi = -40 - i;
        h.frame = Zentrix25v2PacketBuilder::beacon(bssid, "n" + std::to_string(i), h.channel);
        heard.push_back(h);
    }
    const Bytes result = Zentrix25v2PacketBuilder::scanResult(heard);
    // The stream is a start notice followed by the scan result cut into 97-byte segments. Reads of
    // 13 bytes then split headers and payloads alike.
    Bytes stream = Zentrix25v2PacketBuilder::segment(0, 1, nullptr, 0, true); // the start notice
    for (const Bytes& segment : Zentrix25v2PacketBuilder::segments(result, 97))
        stream.insert(stream.end(), segment.begin(), segment.end());
    record().step = 14;
    feedInReads(stream, 13);
    EXPECT_EQ(step(), 16); // the complete result ends the exclusive scan
    std::vector<EventRecord> lists = events(EventRecord::SsidList);
    ASSERT_EQ(lists.size(), 1u);
    const auto list = listOf(lists[0]);
    // Five records make four entries: the repeated BSSID keeps the first entry's place but takes
    // the later name n4 and RSSI -44.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list[0]->ssid), list[0]->ssidLength), "n4");
    EXPECT_FLOAT_EQ(list[0]->rssi, -44.0f);

    // An oversized segment header drops what is held; the stream then
    // picks up again with the next whole segment.
    Bytes oversized = { 0xAA, 0xE0, 0, 1, 0x11, 0x27, 0, 0 };
    // Thirty filler bytes follow the oversized header, and they are dropped along with it.
    oversized.insert(oversized.end(), 30, 0x55);
    feed(oversized);
    // One whole segment carrying the full result is enough to record a second list.
    const Bytes single = Zentrix25v2PacketBuilder::segment(0, 1, result.data(), result.size());
    feed(single);
    EXPECT_EQ(events(EventRecord::SsidList).size(), 2u);
}

} // namespace
