// The demo replay driven pass by pass on a fake clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AtomicAccess.h"
#include "support/DemoFixture.h"
#include "RetryLock.h"
#include "Zentrix25PacketBuilder.h"

namespace {

using ::testing::HasSubstr;

// Adds helpers on top of DemoFixture that drive the fake clock and read the replay's offsets. The
// derivations below show that passAt(t) moves `clock` to t, because after a pass the test reads
// the time as `clock - first`.
class DemoReplayTest : public DemoFixture {
protected:
    // Stored atomically, the way the other settings are written. The cases below pair setting 0
    // with Band2_4GHz, 1 with Band5GHz, 2 with Sub1GHz and 3 with Band6GHz.
    void setBand(int band) { atomicStore(state()->spectrum_settings.band, int32_t(band)); }

    // Pass times (ms after the first) at which the spectrum stream fed a
    // slice, over `passes` passes 50 ms apart.
    std::vector<int64_t> feedTimes(int stream, int passes)
    {
        // A pass counts as a feed when the stream's offset differs from its value before the pass.
        // A pass that feeds several slices is therefore recorded only once.
        std::vector<int64_t> times;
        // This is the time of the first pass, so a slice fed in that pass is recorded as 0. For
        // example, with a 250 ms period, 21 passes give 0, 250, 500, 750 and 1000.
        const int64_t first = clock + 50;
        // The offset is taken before any pass, so a feed in the very first pass is detected.
        uint32_t offset = replay.spectrumOffset(stream);
        for (int i = 0; i < passes; ++i) {
            passAt(clock + 50);
            if (replay.spectrumOffset(stream) != offset)
                times.push_back(clock - first);
            offset = replay.spectrumOffset(stream);
        }
        return times;
    }

    // The values are in seconds: a delay of 2.0 and a period of 20.0 give lists at 2000 ms and
    // then every 20000 ms. They are written under sweepMutex, the lock these tests hold whenever
    // they touch hardwareInfo.
    void setListTiming(float firstDelay, float period)
    {
        RetryLock lock(state()->sweepMutex);
        state()->hardwareInfo.ssidFirstListDelay = firstDelay;
        state()->hardwareInfo.ssidListPeriod = period;
    }
};

// Model 6 with signal 1 must discover product 12, accept it and receive exactly one settings
// acknowledgement. The recorded start must equal the clock when boot returns.
TEST_F(DemoReplayTest, BootsFromTheRecordingToTheDataSteps)
{
    ASSERT_TRUE(boot(6, 1));
    EXPECT_TRUE(record().discovered.load());
    EXPECT_TRUE(record().accepted.load());
    EXPECT_EQ(record().settingsAckCount.load(), 1);
    EXPECT_EQ(state()->hardwareInfo.product, 12);
    EXPECT_TRUE(record().ssidScanMode.load()) << "the first acknowledgement in spectrum mode scans";
    EXPECT_EQ(state()->recordedStart.load(), clock);
}

// Each case gives the model, the signal, the band setting, the replay stream it should feed, the
// sweep period, and the bytes one feed advances the offset by.
TEST_F(DemoReplayTest, PacingFollowsTheRecordedSweepPeriods)
{
    struct Case {
        int model;
        int signal;
        int band;
        int stream;
        int64_t periodMs;
        uint32_t length;
    };
    const Case cases[] = {
        { 0, 1, 0, DemoReplay::Band2_4GHz, 100, 52 },   { 1, 1, 0, DemoReplay::Band2_4GHz, 200, 260 },
        { 2, 1, 0, DemoReplay::Band2_4GHz, 250, 260 },  { 2, 1, 1, DemoReplay::Band5GHz, 1250, 516 },
        { 3, 4, 2, DemoReplay::Sub1GHz, 250, 260 },     { 5, 0, 1, DemoReplay::Band5GHz, 1250, 516 },
        { 6, 1, 0, DemoReplay::Band2_4GHz, 250, 772 },  { 6, 1, 1, DemoReplay::Band5GHz, 1250, 772 },
        { 6, 1, 3, DemoReplay::Band6GHz, 1750, 772 },
    };
    for (const Case& c : cases) {
        // The loop runs several cases inside one test, so SetUp is called again to give each case
        // a fresh fixture and replay.
        SetUp();
        ASSERT_TRUE(boot(c.model, c.signal)) << c.model;
        setBand(c.band);
        // periodMs / 50 × 4 + 1 passes span exactly four periods, starting from the first pass.
        // For 1250 ms that is 101 passes, ending at 5000 ms, so five feeds are expected.
        const std::vector<int64_t> times = feedTimes(c.stream, static_cast<int>(c.periodMs / 50) * 4 + 1);
        std::vector<int64_t> expected;
        for (int k = 0; k < 5; ++k)
            expected.push_back(k * c.periodMs);
        EXPECT_EQ(times, expected) << "model " << c.model << " band " << c.band;
        // Five feeds of one slot each. Model 6 advances 772 bytes per feed on every band, so the
        // offset reaches 3860.
        EXPECT_EQ(replay.spectrumOffset(c.stream), 5 * c.length) << "model " << c.model << " band " << c.band;
    }
}

// Model 0 has no 5 GHz stream, yet the pass still stamps lastSpectrumFeed. The stream's buffer
// stays empty and its offset stays 0.
TEST_F(DemoReplayTest, AStreamTheModelNeverFeedsStillKeepsThePace)
{
    ASSERT_TRUE(boot(0, 1));
    setBand(1);
    passAt(clock + 50);
    EXPECT_EQ(replay.lastSpectrumFeed(), clock);
    EXPECT_TRUE(replay.spectrumData(DemoReplay::Band5GHz).empty());
    EXPECT_EQ(replay.spectrumOffset(DemoReplay::Band5GHz), 0u);
}

TEST_F(DemoReplayTest, RecordingLoopsAfterItsLastPacket)
{
    // Five sweeps, each with all bins at its own raw level.
    std::vector<uint8_t> file;
    for (int k = 0; k < 5; ++k) {
        // Sweep k has 256 bins, all at 40 + 10k, so the first bin of a recorded event shows which
        // sweep was played.
        const std::vector<uint8_t> raw(256, static_cast<uint8_t>(40 + 10 * k));
        std::vector<uint8_t> packet = Zentrix25PacketBuilder::spectrum(0, raw.data());
        // Padded to the 772-byte slot that model 6 feeds, as in the pacing cases.
        packet.resize(772, 0);
        file.insert(file.end(), packet.begin(), packet.end());
    }
    // After five whole slots, 300 more bytes follow. This is less than a slot, so the replay wraps
    // to the start rather than playing them.
    file.resize(file.size() + 300, 0); // a truncated sixth slot is never played
    // Replaces the recording at that path for this test, before boot loads anything.
    overrideFile("packets/Zentrix6E/Zentrix6E_spectrumWifi.bin", file);
    openLiveStore();
    ASSERT_TRUE(boot(6, 1));
    std::vector<uint32_t> offsets;
    for (int k = 0; k < 7; ++k) {
        // 250 ms is the 2.4 GHz period of model 6, so each pass feeds exactly one slot. The offset
        // climbs to 3860 (5 × 772) and then restarts at 772.
        passAt(clock + 250);
        offsets.push_back(replay.spectrumOffset(DemoReplay::Band2_4GHz));
    }
    // The wrap shows as the offset dropping from 3860 back to 772, the end of slot 0.
    EXPECT_EQ(offsets, (std::vector<uint32_t> { 772, 1544, 2316, 3088, 3860, 772, 1544 }));
    std::vector<int> firstBins;
    for (const EventRecord& e : events(EventRecord::Spectrum))
        firstBins.push_back(e.data.empty() ? -1 : e.data[0]);
    // The stored first bytes repeat 40 and 50 after 80, showing the loop replays from sweep 0.
    EXPECT_EQ(firstBins, (std::vector<int> { 40, 50, 60, 70, 80, 40, 50 }));
}

// Each stream keeps its own buffer and offset. Three 2.4 GHz feeds and then two 5 GHz feeds leave
// the 2.4 GHz offset at 3 × 772.
TEST_F(DemoReplayTest, SwitchingBandsKeepsTheOtherBuffersAndOffsets)
{
    ASSERT_TRUE(boot(6, 1));
    for (int k = 0; k < 3; ++k)
        passAt(clock + 250);
    ASSERT_EQ(replay.spectrumOffset(DemoReplay::Band2_4GHz), 3 * 772u);
    setBand(1);
    for (int k = 0; k < 2; ++k)
        passAt(clock + 1250);
    EXPECT_EQ(replay.spectrumOffset(DemoReplay::Band5GHz), 2 * 772u);
    EXPECT_EQ(replay.spectrumOffset(DemoReplay::Band2_4GHz), 3 * 772u);
    EXPECT_FALSE(replay.spectrumData(DemoReplay::Band2_4GHz).empty());
    setBand(0);
    // Returning to band 0 after 1250 ms feeds a single slot, giving 4 × 772, even though several
    // 250 ms periods elapsed. Missed periods are not caught up.
    passAt(clock + 1250);
    EXPECT_EQ(replay.spectrumOffset(DemoReplay::Band2_4GHz), 4 * 772u);
    EXPECT_EQ(replay.spectrumOffset(DemoReplay::Band5GHz), 2 * 772u);
}

TEST_F(DemoReplayTest, ListsWaitForTheFirstDelayThenComeEachPeriod)
{
    struct Case {
        int model;
        float firstDelay; // < 0: as discovered
        float period;
        int64_t firstMs;
        int64_t periodMs;
    };
    // Zentrix2 as recorded (110 s, 20 s), Tern as recorded (0 s, 4 s), and
    // Tern with a 2 s delay and a 20 s period. Each complete list makes the
    // parser stop and restart the machine, which the passes follow.
    for (const Case& c : { Case { 1, -1, -1, 110000, 20000 }, Case { 2, -1, -1, 0, 4000 },
                           Case { 2, 2.0f, 20.0f, 2000, 20000 } }) {
        SetUp();
        ASSERT_TRUE(boot(c.model, 1));
        // A negative delay keeps the timing that discovery wrote.
        if (c.firstDelay >= 0)
            setListTiming(c.firstDelay, c.period);
        // List times are measured from the first pass after boot. The same instant is what
        // ssidReplayStart must report.
        const int64_t start = clock + 50;
        std::vector<int64_t> times;
        uint32_t offset = 0;
        // Passes continue until the third list is due. For Zentrix2 that is start + 150000, giving
        // lists at 110000, 130000 and 150000.
        while (clock < start + c.firstMs + 2 * c.periodMs) {
            passAt(clock + 50);
            if (replay.ssidOffset() != offset)
                times.push_back(clock - start);
            offset = replay.ssidOffset();
        }
        EXPECT_EQ(replay.ssidReplayStart(), start) << c.model;
        EXPECT_EQ(times, (std::vector<int64_t> { c.firstMs, c.firstMs + c.periodMs, c.firstMs + 2 * c.periodMs }))
            << c.model;
        // The list buffer must hold the model's generated ssid.bin byte for byte.
        EXPECT_EQ(replay.ssidData(), generatedRecording(DemoReplay::pathPrefix(c.model) + "ssid.bin"));
    }
}

// Signal 0 gives no lists and leaves the replay start at 0. The second half keeps signal 1 but
// turns ssidScanOn off, and no lists are loaded either.
TEST_F(DemoReplayTest, ListsOnlyWithTheWifiSignalAndScanning)
{
    ASSERT_TRUE(boot(2, 0));
    runFor(10000);
    EXPECT_TRUE(replay.ssidData().empty());
    EXPECT_EQ(replay.ssidReplayStart(), 0);

    SetUp();
    atomicStore(state()->spectrum_settings.ssidScanOn, false);
    ASSERT_TRUE(boot(2, 1));
    runFor(10000);
    EXPECT_TRUE(replay.ssidData().empty());
}

TEST_F(DemoReplayTest, ScanPhasesStartOnTheScanInterval)
{
    // Tern stops sweeping to scan: after the interval a scan phase begins
    // (stop, then the requests again); the waterfall-only layout holds the
    // phase start at now.
    for (uint8_t layout : { uint8_t { 2 }, uint8_t { 1 } }) {
        SetUp();
        atomicStore(state()->spectrum_settings.paneLayout, layout);
        atomicStore(state()->spectrum_settings.ssidScanInterval, 30.0f);
        ASSERT_TRUE(boot(2, 0));
        // Clearing scan mode and pinning the phase start at the boot time makes the 30 s interval
        // count from `start`.
        record().ssidScanMode = false;
        const int64_t start = clock;
        record().scanPhaseStart = start;
        // Every pass before the interval ends must avoid step 16. The pass at exactly start +
        // 30000 is then taken on its own.
        while (clock + 50 < start + 30000) {
            passAt(clock + 50);
            ASSERT_NE(record().step.load(), 16) << "layout " << int(layout) << " at " << clock - start;
        }
        passAt(start + 30000);
        if (layout == 1) {
            EXPECT_EQ(record().scanPhaseStart.load(), clock);
            EXPECT_FALSE(record().ssidScanMode.load());
            continue;
        }
        // Stopped in the same pass (nothing to send), resumed in the next;
        // the parser answers the next data feed by moving on to streaming.
        EXPECT_EQ(record().step.load(), 18);
        EXPECT_TRUE(record().ssidScanMode.load());
        EXPECT_TRUE(record().requestPending.load());
        const uint32_t offset = replay.spectrumOffset(DemoReplay::Band2_4GHz);
        passAt(clock + 50);
        EXPECT_EQ(record().step.load(), 13);
        EXPECT_FALSE(record().requestPending.load());
        // 250 ms is the 2.4 GHz period of model 2 in the pacing cases, so at least one slice is
        // fed after the restart.
        runFor(250);
        EXPECT_EQ(record().step.load(), 15);
        EXPECT_GT(replay.spectrumOffset(DemoReplay::Band2_4GHz), offset);
    }
}

TEST_F(DemoReplayTest, DiscoveryWritesTheDemoPowerSettingsOfTheProduct)
{
    struct Case {
        int model;
        float level;
        float position;
        int32_t timeScale;
    };
    for (const Case& c : { Case { 0, -31.7f, 0.000016f, 16 }, Case { 1, -36.31f, 0.0000352f, 15 },
                           Case { 2, -31.7f, 0.0000352f, 15 }, Case { 6, -31.7f, 0.0000352f, 15 } }) {
        SetUp();
        PowerSettings& power = state()->power_setting;
        // Each field is preset to a value that differs from every expected one, so each check
        // shows that discovery overwrote it.
        power.analogLevel = 0.0f;
        power.triggerPosition = 1.0f;
        power.timeScaleIndex = 3;
        power.triggerPower = 0;
        power.triggerHoldoff = 0.5f;
        ASSERT_TRUE(boot(c.model, 1));
        EXPECT_FLOAT_EQ(power.analogLevel, c.level) << c.model;
        EXPECT_FLOAT_EQ(power.triggerPosition, c.position) << c.model;
        EXPECT_EQ(power.timeScaleIndex, c.timeScale) << c.model;
        EXPECT_EQ(power.triggerPower, 1) << c.model;
        EXPECT_FLOAT_EQ(power.triggerHoldoff, 0.001f) << c.model;
    }
}

TEST_F(DemoReplayTest, SubGigahertzRegionFollowsTheSignal)
{
    struct Case {
        int model;
        int signal;
        uint8_t region;
    };
    // Sorrel (900 MHz): signals 4-9 are regions 0-5, anything else 0;
    // Fennel: 10 is 315 MHz, anything else 433 MHz.
    for (const Case& c : { Case { 3, 4, 0 }, Case { 3, 7, 3 }, Case { 3, 9, 5 }, Case { 3, 1, 0 }, Case { 3, 10, 0 },
                           Case { 4, 10, 6 }, Case { 4, 11, 7 }, Case { 4, 4, 7 } }) {
        SetUp();
        ASSERT_TRUE(boot(c.model, c.signal));
        // Every case lands on band setting 2, the sub-GHz one. Only the region stored in subBand
        // changes with the signal.
        EXPECT_EQ(state()->spectrum_settings.band, 2) << c.model << "/" << c.signal;
        EXPECT_EQ(state()->spectrum_settings.subBand, c.region) << c.model << "/" << c.signal;
    }
}

TEST_F(DemoReplayTest, The315MegahertzRecordingOfFennel)
{
    ASSERT_TRUE(boot(4, 10));
    passAt(clock + 50);
    const std::string name = DemoReplay::pathPrefix(4) + "spectrum315MHz.bin";
    // Signal 10 on the sub-GHz stream of region 6 names the 315 MHz file.
    EXPECT_EQ(DemoReplay::spectrumFile(DemoReplay::Sub1GHz, 10, 6), "spectrum315MHz.bin");
    EXPECT_EQ(replay.spectrumData(DemoReplay::Sub1GHz), generatedRecording(name));
    // One pass feeds one 260-byte slot, the sub-GHz slot length in the pacing cases.
    EXPECT_EQ(replay.spectrumOffset(DemoReplay::Sub1GHz), 260u);
}

TEST_F(DemoReplayTest, SettingsAcknowledgementRestartsEveryRecording)
{
    ASSERT_TRUE(boot(2, 1));
    // 300 ms on 2.4 GHz and then 1300 ms on 5 GHz ensure both streams and the list have been fed
    // before the acknowledgement.
    runFor(300);
    setBand(1);
    runFor(1300);
    ASSERT_GT(replay.spectrumOffset(DemoReplay::Band2_4GHz), 0u);
    ASSERT_GT(replay.spectrumOffset(DemoReplay::Band5GHz), 0u);
    ASSERT_GT(replay.ssidOffset(), 0u);

    delegate.requestSettingsChange(true, false, false);
    // The settings request moves the machine to step 16 at once, before any pass runs.
    EXPECT_EQ(record().step.load(), 16);
    // Stop (nothing to send), resend the settings, the recorded
    // acknowledgement, and back to the data steps.
    for (int expected : { 18, 7, 9, 13 }) {
        passAt(clock + 50);
        EXPECT_EQ(record().step.load(), expected);
    }
    EXPECT_EQ(record().settingsAckCount.load(), 2);
    // Streams 0 to 3 cover every replay stream. Each buffer, offset and feed time must be back to
    // empty or zero.
    for (int stream = 0; stream < 4; ++stream) {
        EXPECT_TRUE(replay.spectrumData(stream).empty()) << stream;
        EXPECT_EQ(replay.spectrumOffset(stream), 0u) << stream;
    }
    EXPECT_TRUE(replay.ssidData().empty());
    EXPECT_TRUE(replay.powerData().empty());
    EXPECT_EQ(replay.ssidOffset(), 0u);
    EXPECT_EQ(replay.powerOffset(), 0u);
    EXPECT_EQ(replay.lastSpectrumFeed(), 0);
    EXPECT_EQ(replay.lastPowerFeed(), 0);
    EXPECT_EQ(replay.ssidReplayStart(), 0);
    EXPECT_EQ(replay.lastSsidFeed(), 0);
}

TEST_F(DemoReplayTest, StoppedPowerRunsStopTheMachineAndFeedNothing)
{
    for (int runState : { 1, 3, 5 }) {
        SetUp();
        ASSERT_TRUE(boot(6, 1));
        // Of run states 1, 3 and 5, only 5 leaves the machine at step 13. None of them feeds a
        // slice in the pass.
        state()->powerRunState = runState;
        passAt(clock + 50);
        EXPECT_EQ(record().step.load(), runState == 5 ? 13 : 16) << runState;
        EXPECT_EQ(replay.lastSpectrumFeed(), 0) << runState;
        EXPECT_TRUE(replay.spectrumData(DemoReplay::Band2_4GHz).empty()) << runState;
    }
}

TEST_F(DemoReplayTest, NothingIsFedInTheBackground)
{
    ASSERT_TRUE(boot(6, 1));
    state()->inBackground = true;
    runFor(2000);
    EXPECT_EQ(replay.lastSpectrumFeed(), 0);
    EXPECT_TRUE(replay.spectrumData(DemoReplay::Band2_4GHz).empty());
    EXPECT_EQ(record().step.load(), 13);
    state()->inBackground = false;
    passAt(clock + 50);
    // Returning from the background feeds exactly one 772-byte slot in the next pass.
    EXPECT_EQ(replay.spectrumOffset(DemoReplay::Band2_4GHz), 772u);
}

TEST_F(DemoReplayTest, PowerModeFeedsPowerBlocksEveryTenthOfASecond)
{
    ASSERT_TRUE(boot(1, 2));
    atomicStore(state()->common_settings.display_mode, uint8_t { 0 });
    runFor(1000);
    // 1000 ms at one block per 100 ms gives ten blocks of 1254 bytes, the power slot length of
    // model 1.
    EXPECT_EQ(replay.powerOffset(), 10 * 1254u);
    EXPECT_EQ(replay.powerData(), generatedRecording(DemoReplay::pathPrefix(1) + "powerDect.bin"));
    EXPECT_EQ(replay.lastSpectrumFeed(), 0);
}

TEST_F(DemoReplayTest, AMissingRecordingIsRetriedQuietly)
{
    // The Halo has no "Dect" recording.
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(boot(6, 2));
    runFor(1000);
    EXPECT_TRUE(replay.spectrumData(DemoReplay::Band2_4GHz).empty());
    // The file load fails on every feed, but the feed time still advances.
    EXPECT_GT(replay.lastSpectrumFeed(), 0) << "the pace is kept";
    std::vector<uint8_t> sweep = Zentrix25PacketBuilder::spectrum(0, std::vector<uint8_t>(256, 60).data());
    sweep.resize(772, 0);
    overrideFile("packets/Zentrix6E/Zentrix6E_spectrumDect.bin", sweep);
    // The file appears; within one 250 ms period it is loaded and one slot is fed. Nothing is
    // written to stderr before or after.
    runFor(250);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(replay.spectrumData(DemoReplay::Band2_4GHz), sweep);
    EXPECT_EQ(replay.spectrumOffset(DemoReplay::Band2_4GHz), 772u);
}

TEST_F(DemoReplayTest, UnframableRecordingsAreReportedOnce)
{
    // A list announcing 25 records (more than a list may hold), and a
    // spectrum file whose packets carry a band selector the model does not
    // know.
    overrideFile("packets/ZentrixTern/ZentrixTern_ssid.bin", { 0xAA, 0xE0, 25, 0, 1, 2, 3, 4 });
    // Three 260-byte slots, each starting with the same three header bytes. The third byte is set
    // to 7.
    std::vector<uint8_t> foreign(3 * 260, 0);
    for (size_t at = 0; at < foreign.size(); at += 260) {
        foreign[at] = 0xAA;
        foreign[at + 1] = 0xA0;
        foreign[at + 2] = 7;
    }
    overrideFile("packets/ZentrixTern/ZentrixTern_spectrumWifi.bin", foreign);
    ASSERT_TRUE(boot(2, 1));
    ::testing::internal::CaptureStderr();
    runFor(30000);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    for (const char* name : { "ZentrixTern_ssid.bin", "ZentrixTern_spectrumWifi.bin" }) {
        EXPECT_THAT(errors, HasSubstr(name));
        // Over 30 s of passes, find and rfind agree only if each file name appears exactly once in
        // the captured errors.
        EXPECT_EQ(errors.find(name), errors.rfind(name)) << errors;
    }
    // The list file never yields a list, so its offset stays 0. The spectrum file still advances.
    EXPECT_EQ(replay.ssidOffset(), 0u);
    EXPECT_GT(replay.spectrumOffset(DemoReplay::Band2_4GHz), 0u) << "played all the same";
}

TEST_F(DemoReplayTest, AnyOtherModelReplaysNothing)
{
    // Model 7 is outside the recorded sets. Ten passes leave the machine undiscovered at step 1.
    state()->demo.demoModel = 7;
    for (int k = 0; k < 10; ++k)
        passAt(clock + 50);
    EXPECT_FALSE(record().discovered.load());
    EXPECT_EQ(record().step.load(), 1);
}

} // namespace
