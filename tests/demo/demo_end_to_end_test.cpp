// The demo without a display: recordings through the parser into the live
// capture database, one pass at a time on a fake clock.
#include <gtest/gtest.h>

#include <cmath>

#include "AccessoryCommunication.h"
#include "AtomicAccess.h"
#include "BandCode.h"
#include "support/DemoFixture.h"
#include "FakeUsbBus.h"
#include "DemoRecordings.h"
#include "EventEncoding.h"
#include "HistoryStore.h"
#include "PacketBuilder.h"
#include "PowerScene.h"
#include "RetryLock.h"

namespace {

class DemoEndToEnd : public DemoFixture {};

TEST_F(DemoEndToEnd, SpectrumModeRecordsSweepsAndLaterAccessPoints)
{
    openLiveStore();
    ASSERT_TRUE(boot(1, 1));
    const int64_t start = clock + 50;
    runFor(131000);
    const std::vector<EventRecord> sweeps = events(EventRecord::Spectrum);
    // One sweep every 200 ms.
    EXPECT_NEAR(static_cast<double>(sweeps.size()), 131000.0 / 200.0, 2.0);
    ASSERT_FALSE(sweeps.empty());
    EXPECT_EQ(sweeps.front().data.size(), 256u);

    // Lists 110 s after the replay began, then every 20 s.
    const std::vector<EventRecord> lists = events(EventRecord::SsidList);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].timestamp, start + 110000);
    EXPECT_EQ(lists[1].timestamp, start + 130000);
    std::vector<std::unique_ptr<AccessPoint>> decoded;
    state()->liveHistory->decodeSsidListEvent(decoded, lists[0]);
    EXPECT_EQ(decoded.size(), 5u);
}

TEST_F(DemoEndToEnd, PowerModeWithARollingTimeScaleRecordsPower)
{
    openLiveStore();
    atomicStore(state()->common_settings.display_mode, uint8_t { 0 });
    ASSERT_TRUE(boot(1, 1));
    {
        RetryLock lock(state()->sweepMutex);
        atomicStore(state()->power_setting.timeScaleIndex, int32_t { 0 });
        ASSERT_TRUE(state()->isFastTimeScale()) << "index 0 rolls";
    }
    runFor(2000);
    const std::vector<EventRecord> power = events(EventRecord::Power);
    EXPECT_GE(power.size(), 15u);
    EXPECT_TRUE(events(EventRecord::Spectrum).empty());
    RetryLock lock(state()->powerMutex);
    EXPECT_FALSE(state()->powerHistory.rollingHistory.empty());
}

// The oldest model sends its power blocks as six interleaved segments for
// the triggered display; the rolling display appends each packet's samples
// as they come, so the demo must play the samples in time order there.
TEST_F(DemoEndToEnd, OldestModelsRollingPowerPlaysInTimeOrder)
{
    openLiveStore();
    atomicStore(state()->common_settings.display_mode, uint8_t { 0 });
    ASSERT_TRUE(boot(0, 1));
    HardwareInfo::Calibration calibration;
    {
        RetryLock lock(state()->sweepMutex);
        // The fastest rolling scale but one: one sample in five is kept.
        atomicStore(state()->power_setting.timeScaleIndex, int32_t { 3 });
        ASSERT_TRUE(state()->isFastTimeScale());
        calibration = state()->hardwareInfo.calibration[HardwareInfo::CalPower];
    }
    delegate.requestSettingsChange(true, true, false);
    runFor(4000);

    std::vector<float> expected;
    const PowerScene scene = DemoRecordings::powerScene(0, 1);
    for (int k = 0; expected.size() < 2000; ++k)
        for (float level : scene.block(k).samples)
            expected.push_back(PacketBuilder::rawLevel(level, calibration.multiplier, calibration.offset) *
                                   calibration.multiplier +
                               calibration.offset);
    RetryLock lock(state()->powerMutex);
    const RollingSamples& rolling = state()->powerHistory.rollingHistory;
    ASSERT_GE(rolling.size(), 200u);
    for (size_t j = 0; j < rolling.size(); ++j)
        ASSERT_FLOAT_EQ(rolling[j], expected[5 * j]) << "sample " << j;
}

// An accessory that cannot be opened is retried by the I/O thread every
// 100 ms; meanwhile the demo plays as with no accessory attached.
TEST_F(DemoEndToEnd, PlaysWhileAnAttachedAccessoryCannotBeOpened)
{
    openLiveStore();
    FakeUsbBus bus;
    AccessoryCommunication link{bus};
    delegate.bindCallbacks(link);
    int reports = 0;
    delegate.setOpenFailureReport([&reports](const AccessoryCommunicationDelegate::OpenFailure&) { ++reports; });
    auto device = bus.addDevice(AccessoryCommunicationDelegate::kDefaultVendorId, 7);
    device->openResult = -3; // LIBUSB_ERROR_ACCESS
    state()->demo.demoModel = 1;
    state()->demo.demoSignal = 1;
    testing::internal::CaptureStderr();
    for (int pass = 0; pass < 400; ++pass) {
        if (pass % 2 == 0)
            link.runPass();
        passAt(clock + 50);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(device->openCalls, 200);
    EXPECT_EQ(reports, 1);
    EXPECT_GE(record().step, 13);
    EXPECT_GE(events(EventRecord::Spectrum).size(), 50u);
}

TEST_F(DemoEndToEnd, HaloSweepsDecodeToTheGeneratedLevelsInEveryBand)
{
    struct Case {
        int band;     // spectrum setting
        int stream;   // HardwareInfo band index
        uint8_t code; // capture band code
        int64_t periodMs;
        size_t bins;
    };
    for (const Case& c : { Case { 0, HardwareInfo::Band2_4GHz, BandCode::k2_4GHz, 250, 256 },
                           Case { 1, HardwareInfo::Band5GHz, BandCode::k5GHz, 1250, 512 },
                           Case { 3, HardwareInfo::Band6GHz, BandCode::k6GHz, 1750, 768 } }) {
        SetUp();
        openLiveStore();
        ASSERT_TRUE(boot(6, 1));
        atomicStore(state()->spectrum_settings.band, int32_t(c.band));
        runFor(c.periodMs * 6);
        const std::vector<EventRecord> sweeps = events(EventRecord::Spectrum);
        ASSERT_EQ(sweeps.size(), 6u) << c.band;

        // The capture database keeps levels through its own calibration of
        // the band (6 GHz through the 5 GHz one): one more rounding step.
        HardwareInfo::Calibration calibration;
        {
            RetryLock lock(state()->sweepMutex);
            calibration = BandCode::recordingCalibration(state()->hardwareInfo, c.code);
        }
        const DemoRecordings::Calibration made = DemoRecordings::calibration(6, c.stream);
        const bool requantized = calibration.multiplier != made.multiplier || calibration.offset != made.offset;
        const float tolerance = made.multiplier / 2 + (requantized ? calibration.multiplier / 2 : 0.0f) + 1e-3f;
        const float top = 255 * made.multiplier + made.offset;
        const SpectrumScene scene = DemoRecordings::spectrumScene(6, c.stream, 1);
        int compared = 0;
        for (size_t k = 0; k < sweeps.size(); ++k) {
            ASSERT_EQ(sweeps[k].data.size(), c.bins);
            const std::vector<float> levels =
                EventEncoding::decodeSpectrum(sweeps[k].data, calibration.multiplier, calibration.offset);
            const std::vector<float> input = scene.sweep(static_cast<int>(k));
            for (size_t i = 0; i < c.bins; ++i) {
                if (input[i] <= made.noiseFloor() + made.multiplier || input[i] >= top)
                    continue;
                ++compared;
                ASSERT_NEAR(levels[i], input[i], tolerance)
                    << "band " << c.band << " sweep " << k << " bin " << i;
            }
        }
        EXPECT_GT(compared, static_cast<int>(c.bins)) << c.band;
    }
}

} // namespace
