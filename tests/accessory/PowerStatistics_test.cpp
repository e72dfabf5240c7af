#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "PowerStatistics.h"

namespace {

using S = PowerStatistics;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Result {
    float v[S::kCount];
    Result() { std::fill(v, v + S::kCount, kNaN); }
};

Result compute(const std::vector<float>& samples, float dt)
{
    Result r;
    S::compute(r.v, samples.data(), samples.size(), dt);
    return r;
}

void expectTimingNaN(const Result& r)
{
    for (int slot : { S::Period, S::Frequency, S::RiseTime, S::FallTime, S::PositiveDuty, S::NegativeDuty,
                      S::PositiveWidth, S::NegativeWidth, S::CycleMean, S::CycleRms })
        EXPECT_TRUE(std::isnan(r.v[slot])) << "slot " << slot;
}

TEST(PowerStatistics, SingleSample)
{
    const Result r = compute({ -20.0f }, 0.001f);
    EXPECT_EQ(r.v[S::Maximum], -20.0f);
    EXPECT_EQ(r.v[S::Minimum], -20.0f);
    EXPECT_EQ(r.v[S::Mean], -20.0f);
    EXPECT_EQ(r.v[S::PeakToPeak], 0.0f);
    EXPECT_EQ(r.v[S::Rms], 20.0f); // the RMS of dBm values is their magnitude
    expectTimingNaN(r);
}

TEST(PowerStatistics, ConstantBlockHasNoCrossings)
{
    const Result r = compute(std::vector<float>(50, -33.0f), 0.001f);
    EXPECT_EQ(r.v[S::PeakToPeak], 0.0f);
    EXPECT_EQ(r.v[S::Mean], -33.0f);
    expectTimingNaN(r);
}

TEST(PowerStatistics, SquareWaveFollowsTheMidlineRules)
{
    // -40 and -10 dBm, ten samples per level, starting low; mid -25.
    std::vector<float> wave;
    for (int half = 0; half < 4; ++half)
        wave.insert(wave.end(), 10, half % 2 ? -10.0f : -40.0f);
    const float dt = 0.5f;
    const Result r = compute(wave, dt);
    EXPECT_EQ(r.v[S::Maximum], -10.0f);
    EXPECT_EQ(r.v[S::Minimum], -40.0f);
    EXPECT_EQ(r.v[S::PeakToPeak], 30.0f);
    EXPECT_EQ(r.v[S::Mean], -25.0f);
    EXPECT_NEAR(r.v[S::Rms], std::sqrt(850.0f), 1e-4);
    // The period is the index of the first crossing (i = 10), not the
    // distance between two rising edges.
    EXPECT_FLOAT_EQ(r.v[S::Period], 10 * dt);
    EXPECT_FLOAT_EQ(r.v[S::Frequency], 1.0f / (10 * dt));
    // Duty counting from the rising crossing at 10 to the next one at 30.
    EXPECT_FLOAT_EQ(r.v[S::PositiveDuty], 50.0f);
    EXPECT_FLOAT_EQ(r.v[S::NegativeDuty], 50.0f);
    EXPECT_FLOAT_EQ(r.v[S::PositiveWidth], 10 * dt);
    EXPECT_FLOAT_EQ(r.v[S::NegativeWidth], 10 * dt);
    // An edge found at one sample ends at the next one at the earliest.
    EXPECT_FLOAT_EQ(r.v[S::RiseTime], dt);
    EXPECT_FLOAT_EQ(r.v[S::FallTime], dt);
    // Cycles close at the first and third crossings (i = 10 and 30): the
    // first holds s[0] in its sums but not its count (-410 / 10), the
    // second runs i = 11..30 (-500 / 20).
    EXPECT_FLOAT_EQ(r.v[S::CycleMean], (-41.0f + -25.0f) / 2);
    EXPECT_NEAR(r.v[S::CycleRms], (std::sqrt(1610.0) + std::sqrt(850.0)) / 2, 1e-4);
    // Slots this code never computes stay as they were.
    for (int slot : { 2, 9, 10, 11, 12, 14, 15, 16 })
        EXPECT_TRUE(std::isnan(r.v[slot]));
}

TEST(PowerStatistics, RiseWithoutFallAndOneCrossing)
{
    // Low, a two-sample ramp, then high: a rise that takes two samples, no
    // fall, one crossing (a cycle closes) and no end to the duty count.
    std::vector<float> step(10, -40.0f);
    step.push_back(-30.0f);
    step.push_back(-20.0f);
    step.insert(step.end(), 10, -10.0f);
    const Result r = compute(step, 1.0f);
    EXPECT_FLOAT_EQ(r.v[S::RiseTime], 2.0f); // 10% at i = 10 (-30 >= -37), 90% at i = 12
    EXPECT_TRUE(std::isnan(r.v[S::FallTime]));
    EXPECT_FLOAT_EQ(r.v[S::Period], 11.0f); // -20 is the first sample above mid -25
    EXPECT_FLOAT_EQ(r.v[S::PositiveDuty], 100.0f);
}

TEST(PowerStatistics, NothingChangesWithoutSamplesOrTime)
{
    Result r;
    r.v[S::Maximum] = 1.0f;
    const std::vector<float> samples = { -1.0f, -2.0f };
    S::compute(r.v, samples.data(), samples.size(), 0.0f);
    S::compute(r.v, samples.data(), samples.size(), -1.0f);
    S::compute(r.v, samples.data(), 0, 1.0f);
    S::compute(nullptr, samples.data(), samples.size(), 1.0f);
    EXPECT_EQ(r.v[S::Maximum], 1.0f);
    EXPECT_TRUE(std::isnan(r.v[S::Minimum]));
}

} // namespace
