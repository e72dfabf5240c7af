// The trace rules, the peak search and the cursor readouts as functions
// over one band store.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PeakTable.h"
#include "SweepStore.h"
#include "TraceComputer.h"

namespace {

// Bins per sweep, and the store's capacity, in every test here.
constexpr int N = 8;

// Hold and average are windows in seconds and decay is in dB. At the default 0.1 s interval, a
// window of t seconds covers t / 0.1 sweeps.
TraceComputer::Settings settings(float hold, float decay, float average, float interval = 0.1f)
{
    TraceComputer::Settings s;
    s.holdTime = hold;
    s.decayAmount = decay;
    s.averageAmount = average;
    s.sweepInterval = interval;
    return s;
}

// Appends one sweep whose first count bins are all at level. count may be less than N.
void appendFlat(SweepStore& store, float level, int count = N)
{
    std::vector<float> v(N, level);
    store.append(v.data(), count, 0);
}

const std::vector<float>& trace(const SweepStore& s, TraceSet::Trace t)
{
    return s.traces.traces[t];
}

} // namespace

TEST(TraceComputer, FirstSweepCopiesIntoAllFiveTraces)
{
    SweepStore store(N);
    std::vector<float> v = {-50, -40, -30, -20, -10, -15, -25, -35};
    store.append(v.data(), N, 0);
    // The first computation copies the sweep into every trace, clears newData and marks the traces
    // updated.
    ASSERT_TRUE(TraceComputer::computeTraces(store, settings(1, 2, 1)));
    for (int t = 0; t < 5; ++t)
        for (int i = 0; i < N; ++i)
            EXPECT_FLOAT_EQ(store.traces.traces[t][i], v[i]) << "trace " << t << " bin " << i;
    EXPECT_EQ(store.traces.traceBins, N);
    EXPECT_FALSE(store.newData);
    EXPECT_TRUE(store.traces.tracesUpdated);
    // Nothing new: nothing recomputed.
    store.traces.tracesUpdated = false;
    EXPECT_FALSE(TraceComputer::computeTraces(store, settings(1, 2, 1)));
    EXPECT_FALSE(store.traces.tracesUpdated);
}

// Sweeps -50, -80, -20, -60 with a one-sweep hold, 2 dB of decay and a
// two-sweep average leave five different traces, so each kind's trace,
// peaks and readouts must come from its own row.
struct KindLevel {
    // Kind codes 1..5 index traces and peaks directly, while the readout rows use kind - 1.
    int kind; // trace-slot code
    float level;
};
// With a one-sweep hold, a two-sweep average and 2 dB decay over -50, -80, -20, -60, the kinds end
// as follows. Kind 1 holds the newest, -60. Kind 2 holds -20 lowered by 2. Kind 3 holds the mean
// of -20 and -60. Kinds 4 and 5 hold the loudest and quietest of all four.
const KindLevel kFiveKinds[5] = {{1, -60}, {2, -22}, {3, -40}, {4, -20}, {5, -80}};

void feedFiveDifferentTraces(SweepStore& store)
{
    for (float level : {-50.0f, -80.0f, -20.0f, -60.0f}) {
        appendFlat(store, level);
        TraceComputer::computeTraces(store, settings(0.1f, 2, 0.2f));
    }
}

TEST(TraceComputer, EachKindKeepsItsOwnTracePeaksAndReadouts)
{
    SweepStore store(N);
    feedFiveDifferentTraces(store);
    PeakTable readouts;
    readouts.reset();
    const float positions[2] = {0.5f, 1.0f};
    // The -100..0 range on 200 points gives height (level + 100) * 2. Position 1.0 reads the last
    // bin. Flat sweeps tie everywhere, so the first peak is bin 0.
    ASSERT_TRUE(TraceComputer::computeReadouts(store.traces, positions, TraceComputer::LevelScale(-100, 0, 200),
                                               readouts));
    for (const KindLevel& k : kFiveKinds) {
        EXPECT_FLOAT_EQ(store.traces.trace(k.kind)[3], k.level) << "kind " << k.kind;
        EXPECT_EQ(store.traces.peaksOf(k.kind)[0].bin, 0) << "kind " << k.kind;
        EXPECT_FLOAT_EQ(store.traces.peaksOf(k.kind)[0].level, k.level) << "kind " << k.kind;
        EXPECT_FLOAT_EQ(readouts.cursorLevels[k.kind - 1][1], k.level) << "kind " << k.kind;
        EXPECT_FLOAT_EQ(readouts.cursorHeights[k.kind - 1][1], (k.level + 100) * 2) << "kind " << k.kind;
    }
}

TEST(TraceComputer, EmptyStoreRestartsTheTraces)
{
    SweepStore store(N);
    appendFlat(store, -60);
    TraceComputer::computeTraces(store, settings(1, 2, 1));
    // After reset the store holds no bins. The computation still reports an update, with zero
    // trace bins.
    store.reset();
    EXPECT_TRUE(TraceComputer::computeTraces(store, settings(1, 2, 1)));
    EXPECT_EQ(store.traces.traceBins, 0);
    EXPECT_TRUE(store.traces.tracesUpdated);
}

TEST(TraceComputer, DecayLowersByTheAmountOnlyForTheNewestRecord)
{
    SweepStore store(N);
    appendFlat(store, -20);
    TraceComputer::computeTraces(store, settings(0.3f, 2, 0));
    // h = 3 records: the newest lowers the decay by 2 dB at most, the two
    // before it (-20 and -70) hold it up.
    appendFlat(store, -70);
    appendFlat(store, -90);
    TraceComputer::computeTraces(store, settings(0.3f, 2, 0));
    EXPECT_FLOAT_EQ(trace(store, TraceSet::Decay)[0], -20);
    // Only the newest counts with h = 1: -20 - 2 = -22 > -90.
    appendFlat(store, -90);
    TraceComputer::computeTraces(store, settings(0.1f, 2, 0));
    EXPECT_FLOAT_EQ(trace(store, TraceSet::Decay)[0], -22);
    // A louder newest sweep lifts it at once.
    appendFlat(store, -5);
    TraceComputer::computeTraces(store, settings(0.1f, 2, 0));
    EXPECT_FLOAT_EQ(trace(store, TraceSet::Decay)[0], -5);
}

TEST(TraceComputer, HoldTimeShorterThanOneSweepFreezesTheDecay)
{
    SweepStore store(N);
    appendFlat(store, -30);
    // 0.05 s at 0.1 s per sweep covers no sweep, so decay keeps -30 while the raw trace follows
    // -80.
    TraceComputer::computeTraces(store, settings(0.05f, 2, 1));
    appendFlat(store, -80);
    TraceComputer::computeTraces(store, settings(0.05f, 2, 1));
    EXPECT_FLOAT_EQ(trace(store, TraceSet::Decay)[3], -30);
    EXPECT_FLOAT_EQ(trace(store, TraceSet::Raw)[3], -80);
}

TEST(TraceComputer, AverageOverTheWindow)
{
    struct Case {
        float averageSeconds;
        float expected;
    };
    // Sweeps -10, -20, -30, -40 (newest last); the first computation seeds
    // the average with -10.
    for (const Case& c : {Case{0.4f, -25.0f}, Case{0.2f, -35.0f}, Case{0.1f, -40.0f}, Case{0.05f, -10.0f},
                          Case{10.0f, -25.0f}}) {
        // Four records are held. 0.4 s covers all four (-25), 0.2 s covers two (-35) and 0.1 s
        // only the newest (-40). 0.05 s covers none, so the seed -10 stays. 10 s is capped at the
        // four records (-25).
        SweepStore store(N);
        appendFlat(store, -10);
        TraceComputer::computeTraces(store, settings(0, 0, c.averageSeconds));
        for (float level : {-20.0f, -30.0f, -40.0f})
            appendFlat(store, level);
        TraceComputer::computeTraces(store, settings(0, 0, c.averageSeconds));
        EXPECT_FLOAT_EQ(trace(store, TraceSet::Average)[5], c.expected) << "average " << c.averageSeconds << " s";
    }
}

TEST(TraceComputer, HoldTracesFollowTheNewestSweep)
{
    SweepStore store(N);
    appendFlat(store, -50);
    TraceComputer::computeTraces(store, settings(1, 2, 1));
    appendFlat(store, -30);
    TraceComputer::computeTraces(store, settings(1, 2, 1));
    appendFlat(store, -70);
    TraceComputer::computeTraces(store, settings(1, 2, 1));
    // Within the 1 s hold, the max and min span all three sweeps: -30 and -70.
    EXPECT_FLOAT_EQ(trace(store, TraceSet::MaxHold)[2], -30);
    EXPECT_FLOAT_EQ(trace(store, TraceSet::MinHold)[2], -70);
}

TEST(TraceComputer, SweepIntervalOfZeroUsesTheNewestSweep)
{
    // The window divided by the interval, in whole sweeps. An interval of 0 or below counts as one
    // sweep, and a zero or NaN window counts as none.
    EXPECT_EQ(TraceComputer::sweepsInWindow(1.0f, 0.0f), 1);
    EXPECT_EQ(TraceComputer::sweepsInWindow(1.0f, -1.0f), 1);
    EXPECT_EQ(TraceComputer::sweepsInWindow(0.0f, 0.0f), 0);
    EXPECT_EQ(TraceComputer::sweepsInWindow(1.0f, 0.1f), 10);
    EXPECT_EQ(TraceComputer::sweepsInWindow(NAN, 0.1f), 0);
    SweepStore store(N);
    appendFlat(store, -10);
    TraceComputer::computeTraces(store, settings(1, 2, 1, 0.0f));
    appendFlat(store, -40);
    TraceComputer::computeTraces(store, settings(1, 2, 1, 0.0f));
    // Both windows are one sweep long, so the average is the newest -40 and decay falls 2 dB from
    // -10 to -12.
    EXPECT_FLOAT_EQ(trace(store, TraceSet::Average)[0], -40);
    EXPECT_FLOAT_EQ(trace(store, TraceSet::Decay)[0], -12);
}

TEST(TraceComputer, PointCountBeyondCapacityTakesTheCapacity)
{
    SweepStore store(N);
    appendFlat(store, -10, 3);
    // A point count past capacity, or a negative one, still gives N trace bins.
    store.binCount = 99;
    TraceComputer::computeTraces(store, settings(1, 2, 1));
    EXPECT_EQ(store.traces.traceBins, N);
    store.binCount = -1;
    // The previous computation cleared newData, and without new data the call returns false at
    // once.
    store.newData = true;
    TraceComputer::computeTraces(store, settings(1, 2, 1));
    EXPECT_EQ(store.traces.traceBins, N);
}

TEST(TracePeaks, FiveGreatestDescendingTiesToTheLowerBin)
{
    const float v[] = {-50, -10, -30, -10, -40, -20, -10, -60, -5};
    PeakEntry peaks[5];
    TraceComputer::findPeaks(v, 9, peaks);
    // -5 at bin 8 leads, the three -10s follow in bin order 1, 3, 6, and -20 at bin 5 is last.
    const int bins[5] = {8, 1, 3, 6, 5};
    const float levels[5] = {-5, -10, -10, -10, -20};
    for (int e = 0; e < 5; ++e) {
        EXPECT_EQ(peaks[e].bin, bins[e]) << e;
        EXPECT_FLOAT_EQ(peaks[e].level, levels[e]) << e;
    }
}

TEST(TracePeaks, FewerThanFivePointsLeaveEmptyEntries)
{
    const float v[] = {-30, NAN, -20};
    PeakEntry peaks[5];
    TraceComputer::findPeaks(v, 3, peaks);
    // The NaN at bin 1 is passed over, so the two real points fill entries 0 and 1. The rest keep
    // bin -1 and NaN levels.
    EXPECT_EQ(peaks[0].bin, 2);
    EXPECT_EQ(peaks[1].bin, 0);
    for (int e = 2; e < 5; ++e) {
        EXPECT_EQ(peaks[e].bin, -1);
        EXPECT_TRUE(std::isnan(peaks[e].level));
    }
}

TEST(TraceReadouts, InterpolatesBetweenBinsAndReadsTheEnds)
{
    SweepStore store(N);
    std::vector<float> v = {-80, -70, -60, -50, -40, -30, -20, -10};
    store.append(v.data(), N, 0);
    TraceComputer::computeTraces(store, settings(1, 2, 1));
    PeakTable readouts;
    readouts.reset();
    // Range -100..0 on a pane 200 high: 2 points per dB.
    const TraceComputer::LevelScale scale(-100, 0, 200);
    struct Case {
        float position;
        int bin;
        float level;
    };
    // The position is scaled by the last bin index. 0.5 * 7 = 3.5 lies between -50 and -40, giving
    // -45 and bin 3. 1.5 and -0.5 clamp to bins 7 and 0.
    for (const Case& c : {Case{0.0f, 0, -80}, Case{1.0f, 7, -10}, Case{0.5f, 3, -45}, Case{1.5f, 7, -10},
                          Case{-0.5f, 0, -80}}) {
        const float positions[2] = {c.position, 0.0f};
        ASSERT_TRUE(TraceComputer::computeReadouts(store.traces, positions, scale, readouts));
        EXPECT_EQ(readouts.cursorBins[0], c.bin) << c.position;
        // A single sweep makes all five kinds equal, so each reads the same level.
        for (int k = 0; k < 5; ++k) {
            EXPECT_FLOAT_EQ(readouts.cursorLevels[k][0], c.level) << c.position << " kind " << k;
            EXPECT_FLOAT_EQ(readouts.cursorHeights[k][0], (c.level + 100) * 2) << c.position;
        }
        EXPECT_EQ(readouts.cursorBins[1], 0);
        EXPECT_EQ(readouts.cursorPointCount, N);
    }
}

TEST(TraceReadouts, FewerThanTwoPointsLeaveTheRecord)
{
    SweepStore store(N);
    appendFlat(store, -10, 1);
    TraceComputer::computeTraces(store, settings(1, 2, 1));
    PeakTable readouts;
    readouts.reset();
    readouts.cursorLevels[0][0] = 7;
    const float positions[2] = {0.25f, 0.75f};
    // With one point the call returns false, keeps the levels already in the record and reports
    // bin -1.
    EXPECT_FALSE(TraceComputer::computeReadouts(store.traces, positions, TraceComputer::LevelScale(-100, 0, 100),
                                                readouts));
    EXPECT_FLOAT_EQ(readouts.cursorLevels[0][0], 7);
    EXPECT_EQ(readouts.cursorBins[0], -1);
}

TEST(TraceReadouts, EmptyRangeMapsToZeroHeight)
{
    const TraceComputer::LevelScale flat(-50, -50, 300);
    // Both an empty range and an undefined one map every level to height 0.
    EXPECT_FLOAT_EQ(flat.heightOf(-20), 0);
    const TraceComputer::LevelScale undefined(NAN, NAN, 300);
    EXPECT_FLOAT_EQ(undefined.heightOf(-20), 0);
}
