/*
 * Drives the delegate's connection step machine one pass at a time under a fake clock. The test
 * replies with packets built for the product under test, then checks the bytes and tags sent, the
 * step reached and what lands in the shared state and the live history store. `pass`, `passes` and
 * `passUntil` run the worker and collect what it sends. `reply` feeds the device's bytes in. The
 * steps seen here are discovery (1–2), authentication (3–6), settings (7–9), status (10–12),
 * requests (13–14), streaming (15) and stopping (16–18). The helpers at the top build info packets
 * with a known key and jump straight to streaming.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AccessPoint.h"
#include "AccessoryCommunicationDelegate.h"
#include "AccessoryProtocolZentrix25_v2.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "DeviceAuthentication.h"
#include "EventRecord.h"
#include "HistoryStore.h"
#include "PacketBuilder.h"
#include "RetryLock.h"
#include "Zentrix25PacketBuilder.h"
#include "Zentrix25v2PacketBuilder.h"
#include "Zentrix6EPacketBuilder.h"
#include "ZentrixPacketBuilder.h"
#include "ZentrixS1GPacketBuilder.h"
#include "support/ModelPackets.h"
#include "support/StepMachineFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Parsed by `testKey`; the same key builds info packets and checks challenges.
const char* kKeyText = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
constexpr int kNoDevice = -4; // LIBUSB_ERROR_NO_DEVICE
// Passed to `configureAuthentication`. A handshake reply carrying this value is accepted, and any
// other value is refused.
constexpr uint8_t kVerdict = 0xC3;

const Bytes kDiscovery = { 0xAA, 0x03, 0x03 };

DeviceAuthentication::Key testKey()
{
    DeviceAuthentication::Key key {};
    DeviceAuthentication::parseKey(kKeyText, &key);
    return key;
}

// Info packets carry the test key, so a product that needs authentication can be challenged with
// it.
Bytes infoPacket(int product)
{
    const DeviceAuthentication::Key key = testKey();
    return modelInfoPacket(product, &key);
}

class StepMachine : public StepMachineFixture {
protected:
    // Discovery answered with the product's info packet; the machine then
    // stands in step 2.
    void discover(int product)
    {
        // The first pass sends discovery and stands in step 1; the info reply moves it to 2.
        pass();
        ASSERT_EQ(step(), 1);
        reply(infoPacket(product));
        ASSERT_EQ(step(), 2);
    }

    // Connected, discovered, accepted and streaming (step 15) as `product`,
    // without going through the exchanges.
    void streamAs(int product)
    {
        discover(product);
        // Setting the record directly skips the settings exchange and the first requests.
        record().accepted = true;
        record().step = 15;
        record().countdown = 0;
    }

    void openLiveStore()
    {
        // The app stores are created before the live store is opened at a scratch path. Tests that
        // read events or hardware info call this first.
        HistoryStore::createAppStores();
        ASSERT_TRUE(state()->liveHistory->create(scratchPath("live.db")));
    }

    std::vector<int> eventTypes()
    {
        std::vector<int> types;
        // Reads every event from time 0 onward and keeps only their types, in the order returned.
        for (const EventRecord& e : state()->liveHistory->readEvents(0, std::numeric_limits<int64_t>::max(), false))
            types.push_back(e.event_type);
        return types;
    }

    // Expects exactly one packet sent and returns its bytes and tag. When nothing was sent it
    // returns empty bytes instead of indexing an empty list.
    static Bytes only(const SentList& sent, int* tag = nullptr)
    {
        EXPECT_EQ(sent.size(), 1u);
        if (sent.empty())
            return {};
        if (tag)
            *tag = sent[0].tag;
        return sent[0].bytes;
    }
};

TEST_F(StepMachine, DiscoveryIsResentEveryFiveSecondsUntilAnswered)
{
    int tag = 0;
    EXPECT_EQ(only(pass(), &tag), kDiscovery);
    EXPECT_EQ(tag, 1);
    EXPECT_EQ(step(), 1);
    // One pass moves the fake clock 100 ms (see the scanPhaseStart check below), so the fifty
    // quiet passes are the 5 s wait. After them the step is back at 0 and the next pass resends.
    EXPECT_TRUE(passes(50).empty());
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(only(pass()), kDiscovery);
    EXPECT_TRUE(passes(50).empty());
    EXPECT_EQ(only(pass()), kDiscovery);

    // Bytes before the answer (a stray ack) change nothing; the info packet
    // ends the waiting.
    reply(PacketBuilder::ack());
    EXPECT_EQ(step(), 1);
    reply(infoPacket(7));
    EXPECT_EQ(step(), 2);
    EXPECT_TRUE(record().discovered.load());
}

TEST_F(StepMachine, AModelWithoutAuthenticationIsConfiguredAtOnce)
{
    openLiveStore();
    discover(7);
    state()->connecting = true;
    // Product 7 needs no challenge. One pass accepts it, ends connecting, marks a new session and
    // a history clear, and records its hardware info.
    EXPECT_TRUE(pass().empty());
    EXPECT_EQ(step(), 7);
    EXPECT_TRUE(record().accepted.load());
    EXPECT_FALSE(state()->connecting.load());
    EXPECT_TRUE(record().newSession.load());
    EXPECT_TRUE(record().clearHistory.load());
    EXPECT_FALSE(record().spectrumBeforePower.load());
    EXPECT_EQ(state()->liveHistory->readHardwareInfo(2).product, 7);

    int tag = 0;
    // Settings go out with tag 2. Byte 4 is 1 here and 2 on the resend below.
    EXPECT_EQ(only(pass(), &tag), (Bytes { 0xAA, 0x08, 0x02, 0x53, 1, 0, 0, 0 }));
    EXPECT_EQ(tag, 2);
    EXPECT_EQ(step(), 8);
    // Unacknowledged settings go out again after 5 s.
    EXPECT_TRUE(passes(50).empty());
    EXPECT_EQ(only(pass()), (Bytes { 0xAA, 0x08, 0x02, 0x53, 2, 0, 0, 0 }));
}

TEST_F(StepMachine, AuthenticationRefusedStartsDiscoveryOverAndAcceptedConfigures)
{
    // Product 12 needs authentication: a pass after discovery stands in step 3, and the next sends
    // the challenge.
    configureAuthentication(kKeyText, kVerdict);
    discover(12);
    pass();
    EXPECT_EQ(step(), 3);
    EXPECT_FALSE(record().accepted.load());
    int tag = 0;
    const Bytes challenge = only(pass(), &tag);
    EXPECT_EQ(tag, 2);
    EXPECT_EQ(step(), 4);
    const DeviceAuthentication::Key key = testKey();
    // The challenge must match the test key and the default info material.
    EXPECT_TRUE(Zentrix6EPacketBuilder::challengeMatches(challenge, Zentrix6EPacketBuilder::Info().material, key));

    // No verdict within 5 s: a new challenge.
    EXPECT_TRUE(passes(50).empty());
    EXPECT_EQ(step(), 3);
    // A fresh challenge of 20 bytes replaces the unanswered one.
    EXPECT_EQ(only(pass()).size(), 20u);

    // A reply of another type is no verdict.
    reply({ 0xAA, 0x20, kVerdict, 0 });
    EXPECT_EQ(step(), 4);

    // The verdict XOR 1 differs from the configured one, so it is refused at step 6. A pass later,
    // discovery starts over with `discovered` cleared.
    reply(Zentrix6EPacketBuilder::handshakeReply(kVerdict ^ 1));
    EXPECT_EQ(step(), 6);
    EXPECT_FALSE(record().accepted.load());
    pass();
    EXPECT_EQ(only(pass()), kDiscovery);
    EXPECT_FALSE(record().discovered.load());

    reply(infoPacket(12));
    // Second round: the matching verdict accepts at step 5, and the next pass ends connecting and
    // reaches 7.
    passUntil(4);
    state()->connecting = true;
    reply(Zentrix6EPacketBuilder::handshakeReply(kVerdict));
    EXPECT_EQ(step(), 5);
    EXPECT_TRUE(record().accepted.load());
    EXPECT_TRUE(pass().empty());
    EXPECT_EQ(step(), 7);
    EXPECT_FALSE(state()->connecting.load());
    EXPECT_TRUE(record().newSession.load());
    const Bytes settings = only(pass());
    // Product 12's settings packet is 400 bytes, yet its third byte is 0x02, the same as product
    // 7's 8-byte one.
    ASSERT_EQ(settings.size(), 400u);
    EXPECT_EQ(settings[2], 0x02);
}

// An accessory that must prove it is genuine, while the maker's values are
// not set: the window is not held. The connecting state ends, the user is
// told once which settings hold the values, the link lets the device go
// and the demo plays; plugged in again (with the values now), it is tried
// again.
class WithoutTheMakersValues : public StepMachine, public ::testing::WithParamInterface<int> {
protected:
    // Unplugs `plugged` (its next read finds it gone) and plugs in the
    // product at a bus address; the link opens it.
    std::shared_ptr<FakeDeviceScript> plugIn(FakeDeviceScript& plugged, int address)
    {
        {
            // The no-device read lets the link notice the old device gone on the next pass. The
            // new one is then added at bus 3 and `address`, and one more pass opens it.
            std::lock_guard<std::mutex> lock(plugged.mutex);
            plugged.reads.push_back({kNoDevice, {}, -1});
        }
        bus.removeAll();
        link->runPass();
        auto device = bus.addDevice(delegate.vendorId(), GetParam());
        device->identity.busNumber = 3;
        device->identity.address = address;
        link->runPass();
        return device;
    }
};

TEST_P(WithoutTheMakersValues, TheAccessoryIsLetGoAndTheDemoPlays)
{
    const int product = GetParam();
    std::vector<int> told;
    // Collects each product id reported as lacking its values; exactly one report is expected over
    // the whole test.
    delegate.setMakerValuesReport([&told](int productId) { told.push_back(productId); });
    // Replaces the default device with the parameter's product at address 7, the address the
    // message below must name.
    auto device = plugIn(*script, 7);
    ASSERT_NE(record().device.load(), nullptr);
    EXPECT_TRUE(state()->connecting.load());
    discover(product);

    // Stderr is captured over the passes that reach the point where the missing values are found.
    testing::internal::CaptureStderr();
    passes(3);
    link->runPass();
    for (int pass = 0; pass < 5; ++pass) {
        link->runPass();
        delegate.runWorkerPass();
    }
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(state()->connecting.load());
    EXPECT_FALSE(state()->accessoryConnected.load());
    EXPECT_EQ(record().device.load(), nullptr) << "let go";
    EXPECT_EQ(device->closeCalls, 1);
    EXPECT_EQ(device->openCalls, 1) << "not opened again while it stays plugged in";
    EXPECT_EQ(told, std::vector<int>{product});
    const std::string settings = "\"DeviceKey." + std::to_string(product) + "\" and \"DeviceVerdict." +
                                 std::to_string(product) + "\"";
    // The message must start at offset 0 naming product, bus and address. It must also name both
    // settings, and its prefix must not appear again after the first character.
    EXPECT_EQ(err.find("trevalo: the accessory (product " + std::to_string(product) + ") on USB bus 3, address 7"), 0u)
        << err;
    EXPECT_NE(err.find(settings), std::string::npos) << err;
    EXPECT_EQ(err.find("trevalo:", 1), std::string::npos) << "told once: " << err;
    // With the device let go, the worker plays the demo: its pass returns false, and the record
    // shows accepted at step 13 or later.
    EXPECT_FALSE(delegate.runWorkerPass()) << "the demo's pass";
    EXPECT_TRUE(record().accepted.load()) << "the demo plays its recording";
    EXPECT_GE(step(), 13);

    // Plugged in again, now with the values: the challenge goes out.
    configureAuthentication(kKeyText, kVerdict);
    auto again = plugIn(*device, 8);
    ASSERT_NE(record().device.load(), nullptr);
    EXPECT_EQ(again->openCalls, 1);
    EXPECT_TRUE(state()->connecting.load());
    discover(product);
    passUntil(4, 5);
    ASSERT_EQ(step(), 4);
    std::lock_guard<std::mutex> lock(again->mutex);
    ASSERT_FALSE(again->written.empty());
    // Byte 1 of the challenge is 0x14, 20, the same as the 20-byte challenge seen for product 12
    // above.
    EXPECT_EQ(again->written.back().size(), DeviceAuthentication::kChallengeLength);
    EXPECT_EQ(again->written.back()[1], 0x14);
    EXPECT_EQ(told.size(), 1u);
}

// Products 10 and 12 both need authentication; the suite names become Product10 and Product12.
INSTANTIATE_TEST_SUITE_P(Products, WithoutTheMakersValues, ::testing::Values(10, 12),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Product" + std::to_string(info.param);
                         });

TEST_F(StepMachine, SettingsChangesWaitForAcceptanceThenStopAndResend)
{
    // Without a key, product 10 stays at step 3. The settings, scan, pause and resume requests
    // made there leave no pending request and no forced scan.
    discover(10); // no key configured: never accepted
    pass();
    delegate.requestSettingsChange(true, true, false);
    delegate.requestSettingsChangeWithSsidScan(true, true, false);
    delegate.pauseStreaming();
    delegate.resumeStreaming(true, false, false);
    EXPECT_EQ(step(), 3);
    EXPECT_FALSE(record().requestPending.load());
    EXPECT_FALSE(record().forceScan.load());

    atomicStore(state()->spectrum_settings.ssidScanOn, false);
    // Back to waiting for discovery, now as product 7, which needs no authentication.
    record().step = 1;
    record().discovered = false;
    reply(infoPacket(7));
    // The ack at 8 gives 9. With scanning off, the next pass reaches 13, the spectrum request goes
    // out with tag 3, and its first answer enters streaming.
    passUntil(8);
    reply(PacketBuilder::ack());
    EXPECT_EQ(step(), 9);
    pass();
    EXPECT_EQ(step(), 13);
    int tag = 0;
    EXPECT_EQ(only(pass(), &tag), (Bytes { 0xAA, 0x03, 0x05 }));
    EXPECT_EQ(tag, 3);
    EXPECT_EQ(step(), 14);
    Bytes raw(256, 40);
    reply(Zentrix25PacketBuilder::spectrum(0, raw.data()));
    EXPECT_EQ(step(), 15);
    EXPECT_TRUE(pass().empty());

    // A change while streaming goes to 16 and sends the stop with tag 1. The stop ack moves 17 to
    // 18, one pass returns to 7, and settings are resent with byte 4 now 2.
    delegate.requestSettingsChange(true, false, false);
    EXPECT_EQ(step(), 16);
    EXPECT_EQ(only(pass(), &tag), (Bytes { 0xAA, 0x03, 0x06 }));
    EXPECT_EQ(tag, 1);
    EXPECT_EQ(step(), 17);
    reply(PacketBuilder::stopAck());
    EXPECT_EQ(step(), 18);
    pass();
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(only(pass()), (Bytes { 0xAA, 0x08, 0x02, 0x53, 2, 0, 0, 0 }));

    // Paused, the machine idles stopped until it is resumed.
    reply(PacketBuilder::ack());
    passUntil(15);
    reply(Zentrix25PacketBuilder::spectrum(0, raw.data()));
    // Pausing takes the same stop path. After the stop ack, 30 passes send nothing and stay at 18,
    // and resuming jumps to 13, whose pass asks for a spectrum.
    delegate.pauseStreaming();
    pass();
    reply(PacketBuilder::stopAck());
    EXPECT_TRUE(passes(30).empty());
    EXPECT_EQ(step(), 18);
    delegate.resumeStreaming(false, false, false);
    EXPECT_EQ(step(), 13);
    EXPECT_EQ(only(pass()), (Bytes { 0xAA, 0x03, 0x05 }));
}

TEST_F(StepMachine, TheFirstAcknowledgementStartsANewHistoryAndAScan)
{
    openLiveStore();
    discover(7);
    passUntil(8);
    // The clock at the ack becomes the history's start, the replay end and the last trigger time,
    // and the waterfall span is set to 300000.
    const int64_t acknowledged = clock;
    reply(PacketBuilder::ack());
    EXPECT_TRUE(pass().empty());
    EXPECT_EQ(state()->recordedStart.load(), acknowledged);
    EXPECT_EQ(state()->replayTo.load(), acknowledged);
    EXPECT_EQ(state()->waterfallSpan.load(), 300000);
    EXPECT_TRUE(state()->fromAtStart.load() && state()->toAtEnd.load() && state()->atAtEnd.load());
    // The session and clearing flags set at acceptance are used up by this first ack.
    EXPECT_FALSE(record().newSession.load());
    EXPECT_FALSE(record().clearHistory.load());
    EXPECT_EQ(reloadRequests.load(), 1) << "the new history is read from its start";
    EXPECT_TRUE(record().logHeaderPending.load());
    EXPECT_EQ(record().settingsAckCount.load(), 1);
    EXPECT_EQ(record().lastTriggerTime.load(), acknowledged);
    EXPECT_EQ(state()->triggerStatus.load(), 2);
    // A fresh history (its settings event) and the clearing.
    EXPECT_EQ(eventTypes(), (std::vector<int> { EventRecord::AppStateChange, EventRecord::TracesCleared }));

    // Scanning first: product 7 gets the scan request twice, a second apart,
    // and no spectrum request.
    EXPECT_TRUE(record().ssidScanMode.load());
    EXPECT_EQ(step(), 13);
    const SentList sent = pass();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes, (Bytes { 0xAA, 0x03, 0x07 }));
    EXPECT_EQ(sent[0].tag, 3);
    EXPECT_EQ(sent[1].bytes, (Bytes { 0xAA, 0x03, 0x07 }));
    EXPECT_EQ(sent[1].tag, 5);
    // The wait between the two scan requests is recorded as one sleep of 1000, not slept.
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(sleeps[0], 1000);
    EXPECT_TRUE(state()->awaitingData.load());
    EXPECT_TRUE(record().ssidRequestOutstanding.load());
    EXPECT_EQ(step(), 14);
}

TEST_F(StepMachine, ALaterAcknowledgementRecordsTheSettingsAndKeepsAccessPoints)
{
    openLiveStore();
    atomicStore(state()->spectrum_settings.ssidScanOn, false);
    atomicStore(state()->spectrum_settings.autoScale, true);
    discover(7);
    passUntil(8);
    reply(PacketBuilder::ack());
    passUntil(15, 3);
    {
        // The sweep lock is taken before the access-point lock. One network is placed at −20 in
        // band 0 and one at −5 in band 1.
        RetryLock sweep(state()->sweepMutex);
        RetryLock accessPoints(state()->accessPointMutex);
        for (int band : { 0, 1 }) {
            auto ap = std::make_unique<AccessPoint>();
            ap->band = band;
            ap->rssi = band == 0 ? -20.0f : -5.0f;
            state()->accessPoints.push_back(std::move(ap));
        }
    }
    // A clearing change: stop, stop ack, settings resend and ack. It adds another settings event
    // and a clear, and the history is reloaded, yet both access points stay.
    delegate.requestSettingsChange(true, true, true);
    passUntil(17);
    reply(PacketBuilder::stopAck());
    passUntil(8);
    reply(PacketBuilder::ack());
    pass();
    // autoScale: the threshold 0.25 × 7.5 + 0.75 × −105, raised to the
    // 2.4 GHz network's −20 + 2 dB.
    EXPECT_FLOAT_EQ(state()->visibleRangeTop.load(), -18.0f);
    // Only the band-0 network raises the top (−20 + 2 = −18), though band 1's −5 would give −3.
    // The bottom stays at −105.
    EXPECT_FLOAT_EQ(state()->visibleRangeBottom.load(), -105.0f);
    EXPECT_EQ(state()->accessPoints.size(), 2u);
    EXPECT_EQ(eventTypes(), (std::vector<int> { EventRecord::AppStateChange, EventRecord::TracesCleared,
                                                EventRecord::AppStateChange, EventRecord::TracesCleared }));
    EXPECT_EQ(reloadRequests.load(), 2) << "a cleared history is read again";
    EXPECT_FALSE(record().ssidScanMode.load());
    EXPECT_EQ(step(), 13);

    // Without clearing, only the settings row is added.
    delegate.requestSettingsChange(false, true, false);
    passUntil(17);
    reply(PacketBuilder::stopAck());
    pass();
    EXPECT_EQ(step(), 13); // no resend: straight back to the requests
    reply(PacketBuilder::ack());
    pass();
    // Five events: the four above plus this settings row.
    EXPECT_EQ(eventTypes().size(), 5u);
    EXPECT_EQ(eventTypes().back(), EventRecord::AppStateChange);
    EXPECT_EQ(reloadRequests.load(), 2) << "nothing was cleared";
    EXPECT_EQ(state()->accessPoints.size(), 2u);
}

TEST_F(StepMachine, AnAcknowledgementWhileStoppingRecordsTheSettingsAgain)
{
    openLiveStore();
    atomicStore(state()->spectrum_settings.ssidScanOn, false);
    streamAs(7);
    // Flags cleared, so the ack below can add only a settings event.
    record().newSession = false;
    record().clearHistory = false;
    const size_t before = eventTypes().size();
    delegate.requestSettingsChange(false, false, false);
    pass();
    EXPECT_EQ(step(), 17);
    // A settings ack arriving at 17, where a stop ack was awaited, still moves to 9 and records
    // the settings. The next pass then returns to 13.
    reply(PacketBuilder::ack());
    EXPECT_EQ(step(), 9);
    pass();
    EXPECT_EQ(step(), 13);
    ASSERT_EQ(eventTypes().size(), before + 1);
    EXPECT_EQ(eventTypes().back(), EventRecord::AppStateChange);
}

TEST_F(StepMachine, StatusBeforeScanningAndScanKinds)
{
    configureAuthentication(kKeyText, kVerdict);
    discover(10);
    passUntil(4);
    reply(Zentrix6EPacketBuilder::handshakeReply(kVerdict));
    passUntil(8);
    record().lastStatusRequestTime = clock; // keep the periodic request out of the way
    reply(PacketBuilder::ack());
    pass();
    EXPECT_EQ(step(), 10); // the battery is read before scanning
    int tag = 0;
    // The status request goes out with tag 2. A status reply of 3900 is stored as 3.9 in
    // batteryVoltage.
    EXPECT_EQ(only(pass(), &tag), (Bytes { 0xAA, 0x03, 0x04 }));
    EXPECT_EQ(tag, 2);
    EXPECT_EQ(step(), 11);
    reply(Zentrix25v2PacketBuilder::status(3900));
    EXPECT_EQ(step(), 12);
    EXPECT_FLOAT_EQ(state()->batteryVoltage.load(), 3.9f);
    pass();
    EXPECT_EQ(step(), 13);

    struct Case {
        const char* name;
        bool tableOpen;
        int32_t band;
        std::vector<uint16_t> guide;
        uint32_t mask5;
        uint16_t mask2;
    };
    // With the table open the guide is ignored and both masks are full. Band 0 clears the 5 GHz
    // mask, band 1 clears the 2.4 GHz mask, and band 3 keeps both.
    const Case cases[] = {
        { "table open", true, 0, { 6 }, 0xFFFFFFFF, 0xFFFF },
        { "2.4 GHz", false, 0, {}, 0, 0xFFFF },
        { "5 GHz", false, 1, {}, 0xFFFFFFFF, 0 },
        { "6 GHz", false, 3, {}, 0xFFFFFFFF, 0xFFFF },
        { "guide", false, 1, { 36, 40, 256 + 6 }, 3, 0x0020 },
    };
    for (const Case& c : cases) {
        state()->ssidTableOpen = c.tableOpen;
        atomicStore(state()->spectrum_settings.band, c.band);
        {
            RetryLock lock(state()->sweepMutex);
            state()->channelGuideSelected = !c.guide.empty();
            state()->selectedGuideChannels = c.guide;
        }
        record().step = 13;
        record().ssidScanMode = true;
        const Bytes request = only(pass(), &tag);
        ASSERT_EQ(request.size(), 244u) << c.name;
        EXPECT_EQ(tag, 3);
        // Bytes 4–7 hold the 5 GHz mask and bytes 8–9 the 2.4 GHz mask, low byte first. In the
        // guide case, 36 and 40 set bits 0 and 1 (3), and 256 + 6 sets bit 5 (0x0020).
        const uint32_t mask5 = request[4] | (request[5] << 8) | (request[6] << 16) | (uint32_t(request[7]) << 24);
        EXPECT_EQ(mask5, c.mask5) << c.name;
        EXPECT_EQ(request[8] | (request[9] << 8), c.mask2) << c.name;
        EXPECT_TRUE(sleeps.empty()); // only product 7 repeats the request
        EXPECT_EQ(step(), 14);
    }
}

// One row per scan rule: the settings and elapsed times one pass sees, and the expected outcome.
struct ScanRuleCase {
    const char* rule;
    int product;
    float interval;
    bool scanning;
    int lists;
    int64_t sinceStart; // ms since scanPhaseStart
    int64_t sinceList;  // ms since the last list
    bool utilization;
    bool tableOpen;
    int32_t band;
    bool acts;          // expected: the scan starts or ends
    bool scanningAfter; // expected
};

class ScanRules : public StepMachine, public ::testing::WithParamInterface<ScanRuleCase> {};

// Each row starts streaming and places scanPhaseStart and lastSsidListTime back from the clock,
// then runs one pass. A rule that acts sets a pending request, sends the stop and moves to 17.
TEST_P(ScanRules, OnePassDecides)
{
    const ScanRuleCase& c = GetParam();
    streamAs(c.product);
    SpectrumSettings& s = state()->spectrum_settings;
    atomicStore(s.ssidScanInterval, c.interval);
    atomicStore(s.utilizationOn, c.utilization);
    atomicStore(s.band, c.band);
    state()->ssidTableOpen = c.tableOpen;
    record().ssidScanMode = c.scanning;
    record().ssidListCount = c.lists;
    record().scanPhaseStart = clock - c.sinceStart;
    record().lastSsidListTime = clock - c.sinceList;
    record().ssidRequestOutstanding = true; // no status request in the way
    record().requestPending = false;
    const SentList sent = pass();
    // A rule that acts stops the device in the same pass.
    EXPECT_EQ(step(), c.acts ? 17 : 15) << c.rule;
    EXPECT_EQ(sent.size(), c.acts ? 1u : 0u) << c.rule;
    EXPECT_EQ(record().ssidScanMode.load(), c.scanningAfter) << c.rule;
    EXPECT_EQ(record().requestPending.load(), c.acts) << c.rule;
}

// Rows sit at each threshold. Rule c acts after 30000 ms of quiet but not at 29900, and rule e
// acts 400 ms after a list but not at 300. Rule g acts at 10 s for product 7 and for product 10 on
// 2.4 GHz, at 15 s for product 10 on 5 GHz, and at 20 s with the table open. With a 0 interval,
// rows a–c start or keep a scan; rows e–g end one.
const ScanRuleCase kScanRuleCases[] = {
    { "a: continuous, not scanning", 7, 0.0f, false, 0, 0, 0, false, false, 0, true, true },
    { "b: continuous, long phase", 10, 0.0f, true, 0, 120000, 0, false, false, 0, true, true },
    { "b: needs status", 7, 0.0f, true, 0, 120000, 0, false, false, 0, false, true },
    { "c: continuous, quiet 30 s", 10, 0.0f, true, 1, 60000, 30000, false, false, 0, true, true },
    { "c: not yet quiet", 10, 0.0f, true, 1, 60000, 29900, false, false, 0, false, true },
    { "c: no list yet", 10, 0.0f, true, 0, 60000, 30000, false, false, 0, false, true },
    { "d: interval due", 7, 30.5f, false, 0, 30000, 0, false, false, 0, true, true },
    { "d: not due", 7, 30.0f, false, 0, 29900, 0, false, false, 0, false, false },
    { "e: quiet 400 ms after a list", 7, 30.0f, true, 1, 2000, 400, false, false, 0, true, false },
    { "e: a list 300 ms ago", 7, 30.0f, true, 1, 2000, 300, false, false, 0, false, true },
    { "f: utilization, quiet 10 s", 7, 30.0f, true, 0, 11000, 10000, true, false, 0, true, false },
    { "g: no list in 10 s", 7, 30.0f, true, 0, 10000, 10000, false, false, 0, true, false },
    { "g: 9.9 s", 7, 30.0f, true, 0, 9900, 10000, false, false, 0, false, true },
    { "g: product 10, 2.4 GHz", 10, 30.0f, true, 0, 10000, 10000, false, false, 0, true, false },
    { "g: product 10, 5 GHz at 14.9 s", 10, 30.0f, true, 0, 14900, 20000, false, false, 1, false, true },
    { "g: product 10, 5 GHz at 15 s", 10, 30.0f, true, 0, 15000, 20000, false, false, 1, true, false },
    { "g: product 10, table open at 19.9 s", 10, 30.0f, true, 0, 19900, 20000, false, true, 1, false, true },
    { "g: product 10, table open at 20 s", 10, 30.0f, true, 0, 20000, 20000, false, true, 1, true, false },
};

INSTANTIATE_TEST_SUITE_P(StepMachine, ScanRules, ::testing::ValuesIn(kScanRuleCases));

TEST_F(StepMachine, ScanSchedulingOnlyWhileStreamingAScanningModel)
{
    streamAs(7);
    atomicStore(state()->spectrum_settings.ssidScanInterval, 0.0f);
    record().step = 13;
    record().ssidScanMode = false;
    atomicStore(state()->spectrum_settings.paneLayout, uint8_t { 1 }); // waterfall only
    record().step = 15;
    pass();
    EXPECT_EQ(step(), 15);
    // With the waterfall-only layout, the pass stays at 15 and only resets scanPhaseStart, which
    // reads 100 behind the clock after the pass.
    EXPECT_EQ(record().scanPhaseStart.load(), clock - 100);

    atomicStore(state()->spectrum_settings.paneLayout, uint8_t { 2 });
    record().accepted = false;
    // With layout 2 nothing starts until the connection is accepted; once accepted, the pass
    // starts a scan and stops the device.
    pass();
    EXPECT_EQ(step(), 15);
    record().accepted = true;
    pass();
    EXPECT_EQ(step(), 17);
    EXPECT_TRUE(record().ssidScanMode.load());
}

TEST_F(StepMachine, AScanAskedForNowGoesOutOnTheNextPass)
{
    streamAs(7);
    atomicStore(state()->spectrum_settings.ssidScanOn, true);
    atomicStore(state()->spectrum_settings.utilizationOn, false);
    atomicStore(state()->spectrum_settings.paneLayout, uint8_t { 2 });
    atomicStore(state()->spectrum_settings.ssidScanInterval, 30.0f);
    record().ssidScanMode = false;
    record().ssidRequestOutstanding = true; // no status request in the way
    record().scanPhaseStart = clock;
    pass();
    EXPECT_EQ(step(), 15) << "a periodic scan 30 s away";

    delegate.requestSsidScanNow();
    // Zeroing scanPhaseStart makes the periodic scan due on the next pass.
    EXPECT_EQ(record().scanPhaseStart.load(), 0);
    EXPECT_FALSE(record().requestPending.load()) << "only the scan's time is forgotten";
    pass();
    EXPECT_EQ(step(), 17);
    EXPECT_TRUE(record().ssidScanMode.load());
}

TEST_F(StepMachine, StatusRequestsEveryTenSeconds)
{
    streamAs(10);
    atomicStore(state()->spectrum_settings.ssidScanOn, false);
    int tag = 0;
    // Product 10 asks for status on its first streaming pass and again after 99 quiet passes.
    // requestStatusNow brings the request forward, but not while a scan request is outstanding.
    EXPECT_EQ(only(pass(), &tag), (Bytes { 0xAA, 0x03, 0x04 }));
    EXPECT_EQ(tag, 2);
    EXPECT_TRUE(passes(99).empty());
    EXPECT_EQ(only(pass()), (Bytes { 0xAA, 0x03, 0x04 }));
    delegate.requestStatusNow();
    EXPECT_EQ(only(pass()), (Bytes { 0xAA, 0x03, 0x04 }));
    // Not while a scan request is out.
    record().ssidRequestOutstanding = true;
    delegate.requestStatusNow();
    EXPECT_TRUE(pass().empty());
}

TEST_F(StepMachine, ModelsWithoutAStatusNeverAskForIt)
{
    streamAs(7);
    atomicStore(state()->spectrum_settings.ssidScanOn, false);
    delegate.requestStatusNow();
    // Product 7 never sends a status request, even when asked for one.
    EXPECT_TRUE(passes(3).empty());
}

TEST_F(StepMachine, AReconnectionSkipsTheStatusAndRestartsDiscovery)
{
    streamAs(10);
    record().newConnection = true;
    // A new-connection flag seen while streaming sends discovery at once and drops acceptance.
    EXPECT_EQ(only(pass()), kDiscovery);
    EXPECT_EQ(step(), 1);
    EXPECT_FALSE(record().accepted.load());
}

TEST_F(StepMachine, ReplayModeHoldsTheConnectionAtItsStart)
{
    streamAs(7);
    state()->dataLogState = 2;
    state()->batteryVoltage = 3.5f;
    state()->connecting = true;
    record().ssidListCount = 4;
    state()->replayMode = true;
    // In replay mode the step is held at 0, and the state the connection produced is reset:
    // received data is discarded, the log state set to 0, the battery to NaN, connecting cleared
    // and the list count zeroed.
    EXPECT_TRUE(passes(20).empty());
    EXPECT_EQ(step(), 0);
    EXPECT_TRUE(record().discardReceived.load());
    EXPECT_EQ(state()->dataLogState.load(), 0);
    EXPECT_TRUE(std::isnan(state()->batteryVoltage.load()));
    EXPECT_FALSE(state()->connecting.load());
    EXPECT_EQ(record().ssidListCount.load(), 0);
    state()->replayMode = false;
    // Leaving replay mode resumes with discovery.
    EXPECT_EQ(only(pass()), kDiscovery);
    EXPECT_EQ(step(), 1);
}

TEST_F(StepMachine, APolledModelAsksOnEveryPass)
{
    streamAs(2);
    record().step = 13;
    const SentList sent = passes(3);
    // Product 2 is polled: step 13 sends a spectrum request on every pass and stays at 13.
    ASSERT_EQ(sent.size(), 3u);
    for (const Sent& s : sent)
        EXPECT_EQ(s.bytes, (Bytes { 0xAA, 0x03, 0x05 }));
    EXPECT_EQ(step(), 13);

    // In power mode the first request is a spectrum request.
    atomicStore(state()->common_settings.display_mode, uint8_t { 0 });
    record().spectrumBeforePower = true;
    // With display_mode 0 and spectrumBeforePower set, one spectrum request precedes the power
    // request AA 03 01. Later passes send only the power request.
    const SentList power = pass();
    ASSERT_EQ(power.size(), 2u);
    EXPECT_EQ(power[0].bytes, (Bytes { 0xAA, 0x03, 0x05 }));
    EXPECT_EQ(power[1].bytes, (Bytes { 0xAA, 0x03, 0x01 }));
    EXPECT_EQ(only(pass()), (Bytes { 0xAA, 0x03, 0x01 }));

    // A stopped power run stops the device; a polled model needs no stop.
    state()->powerRunState = 1;
    pass();
    // powerRunState 1 moves to 16. Because product 2 is polled, the next pass reaches 18 without
    // sending a stop.
    EXPECT_EQ(step(), 16);
    EXPECT_TRUE(pass().empty());
    EXPECT_EQ(step(), 18);
}

TEST_F(StepMachine, DataRequestsRepeatAfterOnePointFiveSeconds)
{
    streamAs(11);
    record().step = 13;
    EXPECT_EQ(only(pass()), (Bytes { 0xAA, 0x03, 0x05 }));
    // Product 11 waits 15 quiet passes, 1.5 s at 100 ms each, before repeating the request.
    EXPECT_TRUE(passes(15).empty());
    EXPECT_EQ(step(), 13);
    EXPECT_EQ(only(pass()), (Bytes { 0xAA, 0x03, 0x05 }));
}

} // namespace
