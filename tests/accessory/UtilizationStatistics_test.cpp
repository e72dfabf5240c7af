/*
 * Checks UtilizationStatistics::computeUtilization against the shared AppState singleton. Each
 * test fills one band's SweepStore with synthetic sweeps, adds AccessPoint entries to
 * s->accessPoints, optionally marks some as selected, and runs a pass for one band. It then reads
 * back per-network grades, utilization, pair counts, interference sums and recommended channels,
 * plus the per-channel block in s->channelUtilization. SetUp rebuilds the state each test reads,
 * so tests with several cases call it again before each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "AccessPoint.h"
#include "AppState.h"
#include "RetryLock.h"
#include "UtilizationStatistics.h"
#include "WifiChannels.h"

namespace {

// Lower edge of both bands' display range. Tests measure every level and RSSI as height above it,
// so a network or bin at -100 dBm has zero height.
constexpr float kBottom = -100.0f;

class Utilization : public ::testing::Test {
protected:
    // The sweep, access-point and power locks are taken before any state is reset and are held for
    // the rest of SetUp.
    void SetUp() override
    {
        RetryLock sweep(s->sweepMutex);
        RetryLock accessPoints(s->accessPointMutex);
        RetryLock power(s->powerMutex);
        s->resetSettings();
        s->hardwareInfo = HardwareInfo();
        // 2.4 GHz gets 100 points per span and 5 GHz gets 512. Tests below read 2.4 GHz bin b as
        // 2400 + b MHz.
        s->hardwareInfo.sweepPointsPerSpan[HardwareInfo::Band2_4GHz] = 100;
        s->hardwareInfo.sweepPointsPerSpan[HardwareInfo::Band5GHz] = 512;
        s->hardwareInfo.displayRange[HardwareInfo::Band2_4GHz] = { kBottom, -20.0f };
        s->hardwareInfo.displayRange[HardwareInfo::Band5GHz] = { kBottom, -20.0f };
        s->resetCaptureData(false);
        // Clears every selection slot; only select() puts a network back into one.
        std::memset(s->selectedBssids, 0, sizeof s->selectedBssids);
        s->resetChannelUtilization();
    }

    // `count` sweeps at `level`, or at `level` over bins [from, to] and at
    // the bottom elsewhere.
    void sweeps(SweepStore& store, int count, float level, int from = 0, int to = 1 << 20)
    {
        // One shared sweep: every bin starts at kBottom, then bins in [from, to] are raised to
        // level. The default to of 1 << 20 covers every bin.
        std::vector<float> levels(static_cast<size_t>(store.valuesPerSweep()), kBottom);
        for (int i = 0; i < store.valuesPerSweep(); ++i)
            if (i >= from && i <= to)
                levels[static_cast<size_t>(i)] = level;
        // The same levels are appended count times, with 1000 + k as the third argument.
        for (int k = 0; k < count; ++k)
            store.append(levels.data(), store.valuesPerSweep(), 1000 + k);
    }

    // Each network's BSSID differs only in its last byte, which is id, so equal ids give duplicate
    // BSSIDs. The AccessPoint is heap-owned by the list, so the returned reference stays valid
    // when the vector grows.
    AccessPoint& network(uint8_t id, int band, uint16_t channel, float rssi, int width = 20, int secondary = 0,
                         int32_t segment0 = 0)
    {
        auto ap = std::make_unique<AccessPoint>();
        const uint8_t bssid[6] = { 0x02, 0, 0, 0, 0, id };
        std::memcpy(ap->bssid, bssid, 6);
        ap->band = band;
        ap->primaryChannel = channel;
        ap->rssi = rssi;
        ap->width = width;
        ap->secondaryPosition = secondary;
        ap->centreSegment0 = segment0;
        s->accessPoints.push_back(std::move(ap));
        return *s->accessPoints.back();
    }

    // Writes into one slot; repeated calls with the default slot replace the previous selection.
    void select(const AccessPoint& ap, int slot = 0) { std::memcpy(s->selectedBssids[slot], ap.bssid, 6); }

    // Sets the band in the spectrum settings, then runs one pass on a temporary
    // UtilizationStatistics. By default the pass is forced.
    void run(int band, bool force = true)
    {
        s->spectrum_settings.band = band;
        UtilizationStatistics(*s).computeUtilization(force);
    }

    // Fetched once per fixture; every helper and test works on this one instance.
    AppState* s = AppState::getInstance();
};

// With 99 sweeps, even a forced pass leaves the grade, graded flag and recommendations as they
// were. It still counts the call and sets utilizationReady.
TEST_F(Utilization, TooFewSweepsOnlyCountTheCall)
{
    sweeps(s->sweepStore2_4GHz, 99, -60.0f);
    AccessPoint& ap = network(1, 0, 6, -50.0f);
    ap.grade = 42.0f;
    ap.recommendedChannels = { 6 };
    run(0);
    EXPECT_EQ(ap.grade, 42.0f);
    EXPECT_FALSE(ap.graded);
    EXPECT_EQ(ap.recommendedChannels, std::vector<uint8_t>{ 6 });
    EXPECT_EQ(s->channelUtilization.utilizationSweeps, 1);
    EXPECT_TRUE(s->channelUtilization.utilizationReady);

    // Enough sweeps but not forced: the call is counted until 100 calls.
    sweeps(s->sweepStore2_4GHz, 1, -60.0f);
    run(0, false);
    EXPECT_FALSE(ap.graded);
    EXPECT_EQ(s->channelUtilization.utilizationSweeps, 2);
    // Jumps the call counter straight to 255 instead of making that many calls.
    s->channelUtilization.utilizationSweeps = 255;
    run(0, false);
    EXPECT_TRUE(ap.graded) << "255 calls are past 100";
    EXPECT_EQ(s->channelUtilization.utilizationSweeps, 0) << "a pass restarts the count";
}

// Bands 2 and 3 must leave the network ungraded and the counter and ready flag at their reset
// values, even with 100 sweeps stored.
TEST_F(Utilization, OtherBandsChangeNothingNotEvenTheFlags)
{
    sweeps(s->sweepStore2_4GHz, 100, -60.0f);
    network(1, 0, 6, -50.0f);
    for (int band : { 2, 3 }) {
        run(band);
        EXPECT_FALSE(s->accessPoints[0]->graded);
        EXPECT_EQ(s->channelUtilization.utilizationSweeps, 0);
        EXPECT_FALSE(s->channelUtilization.utilizationReady);
    }
}

// With an idle span, a selected network is graded, but candidate channel 1 returns kUnscored. Its
// recommendations hold only its own channel 3.
TEST_F(Utilization, HundredSweepsGradeButNoCandidateScores)
{
    sweeps(s->sweepStore2_4GHz, 100, kBottom);
    AccessPoint& ap = network(1, 0, 3, -50.0f);
    select(ap);
    run(0);
    EXPECT_TRUE(ap.graded);
    EXPECT_EQ(UtilizationStatistics(*s).scoreChannel24GHz(&ap, 1), UtilizationStatistics::kUnscored);
    EXPECT_EQ(ap.recommendedChannels, std::vector<uint8_t>{ 3 });
}

TEST_F(Utilization, LoneNetworkGrades)
{
    // One lone network per case: its RSSI, the level of every bin, and the expected utilization
    // and grade.
    struct Case {
        float rssi;
        float sweepLevel;
        float utilization;
        float grade;
    };
    // -40 dBm over an idle span: 25 + 10 + 37.5 + 20 + 15 = 107.5, held
    // to 100; -80 dBm with the span half way up: 25 + 5 + 12.5 + 20 + 15.
    for (const Case& c : { Case { -40.0f, kBottom, 0.0f, 100.0f }, Case { -80.0f, -90.0f, 50.0f, 77.5f } }) {
        // SetUp runs only once per test on its own, so each case resets the state by hand.
        SetUp();
        sweeps(s->sweepStore2_4GHz, 100, c.sweepLevel);
        AccessPoint& ap = network(1, 0, 6, c.rssi);
        run(0);
        // Utilization is the span's height over the network's height. In the second case (-90 +
        // 100) / (-80 + 100) = 10 / 20, which gives 50 %.
        EXPECT_NEAR(ap.utilization, c.utilization, 1e-3) << c.rssi;
        EXPECT_NEAR(ap.grade, c.grade, 1e-3) << c.rssi;
        EXPECT_TRUE(ap.graded);
        // Neither network is selected, so neither gets recommendations.
        EXPECT_TRUE(ap.recommendedChannels.empty());
    }
}

TEST_F(Utilization, CoChannelPairAndInterferenceWeights)
{
    // Two unselected networks on channel 1 form one co-channel pair. At equal heights the weight
    // ratio is 0, which maps to 0 × 2 + 1 = 1.
    sweeps(s->sweepStore2_4GHz, 100, kBottom);
    AccessPoint& a = network(1, 0, 1, -60.0f);
    AccessPoint& b = network(2, 0, 1, -60.0f);
    run(0);
    for (const AccessPoint* ap : { &a, &b }) {
        EXPECT_EQ(ap->coChannelCount, 1);
        EXPECT_FLOAT_EQ(ap->coChannelInterference, 1.0f);
        EXPECT_NEAR(ap->grade, 95.0f - 1.5f, 1e-3); // 25 + 10 + 25 + 20 + 15 × 0.9
    }

    // 10 dB above the bottom next to 20 dB above: the stronger weighs 2 on
    // the weaker (3, held), the weaker nothing on the stronger.
    a.rssi = -90.0f;
    b.rssi = -80.0f;
    run(0);
    // a sits 10 dB up and b 20 dB up. For b's weight on a the ratio is (20 − 10) / 10 = 1, giving
    // 3, held to 2. For a's weight on b it is (10 − 20) / 20 = -0.5, giving 0.
    EXPECT_FLOAT_EQ(a.coChannelInterference, 2.0f);
    EXPECT_FLOAT_EQ(b.coChannelInterference, 0.0f);
}

TEST_F(Utilization, FortyMegahertzNetworkCountsAndCandidates)
{
    // 101 sweeps, so the forced pass has more than the 100 it needs.
    sweeps(s->sweepStore2_4GHz, 101, kBottom);
    // A 40 MHz network on channel 3 with secondary position 1 has its secondary on 7, and channels
    // 1 to 11 each count it once.
    AccessPoint& wide = network(1, 0, 3, -50.0f, 40, 1);
    select(wide);
    run(0);
    for (int c = 1; c <= 14; ++c)
        EXPECT_EQ(s->channelUtilization.channelNetworks[c - 1], c <= 11 ? 1 : 0) << "channel " << c;
    // Every candidate scores the network's own grade: 1 and 6 unscaled
    // beat 0.75 of it, the others (× 0.75) do not beat the best so far;
    // 6 wins over 1 on the tie, and 8 to 11 are no candidates.
    EXPECT_EQ(wide.recommendedChannels, std::vector<uint8_t>{ 6 });

    // The same network at 20 MHz is instead sent to channel 11 alone.
    SetUp();
    sweeps(s->sweepStore2_4GHz, 101, kBottom);
    AccessPoint& narrow = network(1, 0, 3, -50.0f);
    select(narrow);
    run(0);
    EXPECT_EQ(narrow.recommendedChannels, std::vector<uint8_t>{ 11 });
}

// Pairs are formed with each network in list order against every later one. The later partner is
// skipped when it is selected, but the earlier one is not.
TEST_F(Utilization, SelectedNetworkGathersOnlyFromUnselectedLaterNetworks)
{
    sweeps(s->sweepStore2_4GHz, 100, kBottom);
    AccessPoint& first = network(1, 0, 6, -60.0f);
    AccessPoint& selected = network(2, 0, 6, -60.0f);
    AccessPoint& last = network(3, 0, 6, -60.0f);
    select(selected);
    run(0);
    // first pairs only with last, since selected is skipped as its partner. selected pairs with
    // last. last collects both pairs.
    EXPECT_EQ(first.coChannelCount, 1) << "the selected one is left out of its pairs";
    EXPECT_EQ(selected.coChannelCount, 1) << "only the unselected network after it";
    EXPECT_EQ(last.coChannelCount, 2);
}

// Generated lists of both bands, with selected, repeated and undescribed
// networks: every network's pair counts and interference sums are those of
// each pair counted once in list order, as the pair rules define them.
TEST_F(Utilization, PairsOfGeneratedListsAreCountedAsThePairRulesSay)
{
    // Channel 0 on 2.4 GHz, channel 7 on 5 GHz and width -1 give networks with no usable primary,
    // span or width among ordinary ones.
    static const uint16_t channels[2][6] = {{1, 3, 6, 11, 14, 0}, {36, 40, 44, 100, 149, 7}};
    static const int widths[] = {20, 40, 80, -1};
    // Model of one network's weight on another. If the network weighed on is at the bottom, the
    // weight is 0. Otherwise ratio = (from height − on height) / on height, mapped to 2 × ratio +
    // 1 and clamped to [0, 2], and a non-finite ratio gives 1.
    auto weight = [](const AccessPoint& from, const AccessPoint& on) {
        const double above = static_cast<double>(on.rssi) - kBottom;
        if (above == 0.0)
            return 0.0f;
        const double ratio = (static_cast<double>(from.rssi) - kBottom - above) / above;
        return static_cast<float>(std::isfinite(ratio) ? std::clamp(ratio * 2.0 + 1.0, 0.0, 2.0) : 1.0);
    };
    // Secondary channel of a 2.4 GHz 40 MHz network. Position 1 with a primary of 9 or lower is
    // four channels up, and position 2 with a primary of 5 or higher is four down. Every other
    // case has none (0); for example, 3 with position 1 gives 7.
    auto secondary = [](const AccessPoint& ap) -> uint16_t {
        const uint16_t p = ap.primaryChannel;
        if (ap.width == 40 && ap.secondaryPosition == 1 && p <= 9)
            return static_cast<uint16_t>(p + 4);
        if (ap.width == 40 && ap.secondaryPosition == 2 && p >= 5)
            return static_cast<uint16_t>(p - 4);
        return 0;
    };
    for (unsigned seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE(seed);
        SetUp();
        sweeps(s->sweepStore2_4GHz, 100, -70.0f);
        sweeps(s->sweepStore5GHz, 100, -70.0f);
        unsigned random = seed;
        // A linear congruential generator keyed by seed. Its upper bits mod range give repeatable
        // lists, so a failing seed, named by SCOPED_TRACE, can be replayed.
        auto next = [&random](unsigned range) {
            random = random * 1103515245u + 12345u;
            return (random >> 16) % range;
        };
        // 3 to 30 networks with ids drawn below count, so BSSIDs repeat. About one in nine sits at
        // kBottom and the rest are between -30 and -95 dBm. About a quarter go into one of three
        // selection slots, which later ones may overwrite.
        const unsigned count = 3 + next(28);
        for (unsigned i = 0; i < count; ++i) {
            const int band = static_cast<int>(next(2));
            AccessPoint& ap = network(static_cast<uint8_t>(next(count)), band, channels[band][next(6)],
                                      next(9) == 0 ? kBottom : -30.0f - static_cast<float>(next(66)),
                                      widths[next(4)], static_cast<int>(next(3)));
            if (next(4) == 0)
                select(ap, static_cast<int>(next(3)));
        }
        for (int band : {0, 1}) {
            run(band);
            const auto& list = s->accessPoints;
            std::vector<int> co(list.size(), 0), overlap(list.size(), 0);
            std::vector<float> coSum(list.size(), 0.0f), overlapSum(list.size(), 0.0f);
            auto selected = [&](const AccessPoint& ap) {
                for (const auto& slot : s->selectedBssids)
                    if (std::memcmp(slot, ap.bssid, 6) == 0)
                        return true;
                return false;
            };
            for (std::size_t j = 0; j < list.size(); ++j) {
                const AccessPoint& J = *list[j];
                // Only the earlier network of a pair is dropped for another band or a zero 2.4 GHz
                // primary. A later one with primary 0 is still compared.
                if (J.band != band || (band == 0 && J.primaryChannel == 0))
                    continue;
                uint16_t low = 0, high = 0;
                // Without a span, the overlap window collapses to 0..0.
                if (!J.channelSpan(&low, &high))
                    low = high = 0;
                for (std::size_t m = j + 1; m < list.size(); ++m) {
                    const AccessPoint& M = *list[m];
                    if (M.band != band || selected(M))
                        continue;
                    bool isCo = false;
                    bool isOverlap = false;
                    // A 2.4 GHz pair is co-channel when M's primary equals J's primary or
                    // secondary, or M's secondary equals either of them. Otherwise it overlaps if
                    // M's primary lies in J's span.
                    if (band == 0) {
                        const uint16_t d = J.primaryChannel, e = secondary(J), n = M.primaryChannel, f = secondary(M);
                        isCo = n == d || (e != 0 && n == e) || (f != 0 && (f == d || (e != 0 && f == e)));
                        isOverlap = !isCo && low <= n && n <= high;
                    } else {
                        const auto oj = J.occupiedChannels(), vj = J.overlappingChannels();
                        const auto om = M.occupiedChannels(), vm = M.overlappingChannels();
                        // On 5 GHz, a pair where either side lacks occupied or overlapping
                        // channels is skipped. Otherwise it is co-channel on identical occupied
                        // lists, or overlapping when any overlapping channel is shared.
                        if (oj.empty() || vj.empty() || om.empty() || vm.empty())
                            continue;
                        isCo = oj == om;
                        isOverlap = !isCo && std::any_of(vj.begin(), vj.end(), [&](uint16_t c) {
                            return std::find(vm.begin(), vm.end(), c) != vm.end();
                        });
                    }
                    // Each pair adds one to both counts and puts each side's weight on the other.
                    if (isCo || isOverlap) {
                        (isCo ? co : overlap)[j] += 1;
                        (isCo ? co : overlap)[m] += 1;
                        (isCo ? coSum : overlapSum)[j] += weight(M, J);
                        (isCo ? coSum : overlapSum)[m] += weight(J, M);
                    }
                }
            }
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (list[i]->band != band)
                    continue;
                SCOPED_TRACE(i);
                // The float comparisons are exact, so the model adds weights pair by pair in list
                // order, j before m.
                EXPECT_EQ(list[i]->coChannelCount, co[i]);
                EXPECT_EQ(list[i]->overlapCount, overlap[i]);
                EXPECT_EQ(list[i]->coChannelInterference, coSum[i]);
                EXPECT_EQ(list[i]->overlapInterference, overlapSum[i]);
            }
        }
    }
}

TEST_F(Utilization, FiveGigahertzNeedsAStrictlyBetterCandidate)
{
    // An 80 MHz network on 36 with centre segment 42, alone and selected.
    sweeps(s->sweepStore5GHz, 101, kBottom);
    AccessPoint& ap = network(1, 1, 36, -50.0f, 80, 0, 42);
    select(ap);
    run(1);
    EXPECT_TRUE(ap.graded);
    EXPECT_EQ(ap.recommendedChannels, std::vector<uint8_t>{ 36 }) << "equal scores are not taken";

    // A co-channel neighbour lowers the grade on 42; the first 80-MHz
    // centre without it wins, ties keeping the earlier one.
    network(2, 1, 36, -50.0f, 80, 0, 42);
    run(1);
    EXPECT_GT(ap.coChannelInterference, 0.0f);
    // Once a co-channel neighbour lowers the score on its own centre, a second recommendation
    // appears, and the best channel must be an 80 MHz centre.
    ASSERT_EQ(ap.recommendedChannels.size(), 2u);
    EXPECT_EQ(ap.recommendedChannels.back(), 58);
    const auto& centres = WifiChannels::list(WifiChannels::Centres5GHz80);
    EXPECT_NE(std::find(centres.begin(), centres.end(), ap.bestChannel), centres.end());
}

TEST_F(Utilization, FiveGigahertzNetworkWithoutSpanLosesItsWindow)
{
    sweeps(s->sweepStore5GHz, 101, kBottom);
    // Channel 37 gives no span: the network is still graded, its utilization is 0 and earlier
    // recommendations are cleared.
    AccessPoint& ap = network(1, 1, 37, -50.0f); // not a 20-MHz channel
    ap.recommendedChannels = { 36, 40 };
    select(ap);
    run(1);
    EXPECT_TRUE(ap.graded);
    EXPECT_EQ(ap.utilization, 0.0f);
    EXPECT_TRUE(ap.recommendedChannels.empty());
}

TEST_F(Utilization, ChannelResultsUseTheirOwnBins)
{
    // Bins 74-94 (2474-2494 MHz, channel 14) at -50 dBm; the one network
    // on 14 sets the top there.
    sweeps(s->sweepStore2_4GHz, 100, -50.0f, 74, 94);
    network(1, 0, 14, -50.0f);
    run(0);
    const ChannelUtilization& block = s->channelUtilization;
    // Channel 14's bins sit at the network's own level, which is the top there, so it reads 100 %.
    // Channel 1's bins are at the bottom.
    EXPECT_NEAR(block.channelPercent[13], 100.0f, 1e-3);
    EXPECT_NEAR(block.channelPercent[0], 0.0f, 1e-3);
    // Channel 13 (62-82): bins 74 to 82 of 21 are busy.
    EXPECT_NEAR(block.channelPercent[12], 100.0f * 9 / 21, 1e-3);
    EXPECT_EQ(block.channelNetworks[13], 1);
    // Channels 12 to 14 each count the network on 14.
    EXPECT_EQ(block.channelNetworks[11], 1) << "12 to 14 is its span";
}

// The per-bin sums and maxima are shared by every network and channel of a
// pass; each result must still be the plain mean (or max hold) over its own
// bins and the newest 100 sweeps, with levels that vary by bin and sweep,
// gaps without a number, and older sweeps that must not count.
TEST_F(Utilization, SharedBinWorkGivesEachSpanItsOwnMean)
{
    SweepStore& store = s->sweepStore2_4GHz;
    std::vector<float> levels(static_cast<size_t>(store.valuesPerSweep()));
    for (int k = 0; k < 130; ++k) {
        for (size_t b = 0; b < levels.size(); ++b)
            levels[b] = k < 30 ? -20.0f : -95.0f + static_cast<float>((b * 7 + static_cast<size_t>(k) * 3) % 40);
        // Every ninth sweep has a NaN in bin k % 100.
        if (k % 9 == 0)
            levels[static_cast<size_t>(k % 100)] = std::numeric_limits<float>::quiet_NaN();
        store.append(levels.data(), store.valuesPerSweep(), 1000 + k);
    }
    const float rssi[] = { -30.0f, -45.0f, -60.0f, -75.0f };
    const uint16_t channel[] = { 1, 4, 9, 13 };
    for (uint8_t i = 0; i < 4; ++i)
        network(i, 0, channel[i], rssi[i]);
    run(0);

    const auto& records = store.records();
    // Plain mean of term over bins first to last inclusive.
    auto expected = [&](int first, int last, auto term) {
        double sum = 0.0;
        for (int b = first; b <= last; ++b)
            sum += term(b);
        return sum / (last - first + 1);
    };
    for (const auto& ap : s->accessPoints) {
        float low = 0.0f;
        float high = 0.0f;
        ASSERT_TRUE(ap->frequencySpan(&low, &high));
        // The network's span in MHz is turned into 2.4 GHz bins, from ceil(low − 2400) to
        // floor(high − 2400).
        const double mean = expected(static_cast<int>(std::ceil(low - 2400.0f)), static_cast<int>(std::floor(high - 2400.0f)),
                                     [&](int b) {
                                         double sum = 0.0;
                                         for (size_t r = records.size() - 100; r < records.size(); ++r) {
                                             const float level = records[r].levels[static_cast<size_t>(b)];
                                             // A NaN bin adds nothing but still counts in the
                                             // divisor of 100.
                                             if (std::isfinite(level))
                                                 sum += level - kBottom;
                                         }
                                         return sum / 100.0;
                                     });
        // Expected utilization is the mean height over the network's height, in percent.
        EXPECT_NEAR(ap->utilization, mean / (ap->rssi - kBottom) * 100.0, 1e-4) << ap->primaryChannel;
    }
    // Channel 6 (bins 27-47) has no network of its own: its top is the
    // highest network, -30 dBm.
    const double held = expected(27, 47, [&](int b) {
        float top = -std::numeric_limits<float>::infinity();
        for (size_t r = records.size() - 100; r < records.size(); ++r)
            top = std::max(top, records[r].levels[static_cast<size_t>(b)]);
        return (top - kBottom) / (-30.0 - kBottom) * 100.0;
    });
    EXPECT_NEAR(s->channelUtilization.channelPercent[5], held, 1e-4);
}

TEST_F(Utilization, ZeroDivisorsContributeNothing)
{
    // Networks at the display bottom, an empty list, and a span factor
    // that points past the bins a 5 GHz sweep holds.
    s->hardwareInfo.sweepPointsPerSpan[HardwareInfo::Band5GHz] = 1000;
    for (int band : { 0, 1 }) {
        SweepStore& store = band == 0 ? s->sweepStore2_4GHz : s->sweepStore5GHz;
        sweeps(store, 101, -70.0f);
        run(band);
        // With no networks, every channel reads 0 %.
        for (float percent : s->channelUtilization.channelPercent)
            EXPECT_EQ(percent, 0.0f) << "empty list: the top is the bottom";

        // A selected network at the bottom next to an ordinary one on the same channel. Every
        // result must stay finite, and no weight flows either way.
        AccessPoint& low = network(static_cast<uint8_t>(10 + band), band, band == 0 ? 6 : 165, kBottom);
        AccessPoint& other = network(static_cast<uint8_t>(20 + band), band, band == 0 ? 6 : 165, -60.0f);
        select(low);
        run(band);
        for (const AccessPoint* ap : { &low, &other }) {
            EXPECT_TRUE(std::isfinite(ap->utilization));
            EXPECT_TRUE(std::isfinite(ap->grade));
            EXPECT_TRUE(std::isfinite(ap->coChannelInterference));
        }
        EXPECT_EQ(low.utilization, 0.0f);
        EXPECT_EQ(low.coChannelInterference, 0.0f) << "no weight on a network at the bottom";
        EXPECT_EQ(other.coChannelInterference, 0.0f) << "a network at the bottom weighs nothing";
        for (float percent : s->channelUtilization.channelPercent)
            EXPECT_TRUE(std::isfinite(percent));
        // Resets the state for the next band and restores the 1000 points per span that SetUp
        // replaces.
        SetUp();
        s->hardwareInfo.sweepPointsPerSpan[HardwareInfo::Band5GHz] = 1000;
    }
}

} // namespace
