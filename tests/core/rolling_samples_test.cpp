// The rolling power history keeps its newest samples contiguous while old
// ones are dropped in batches of any size, across the moves that reclaim
// the dropped space.
#include <gtest/gtest.h>

#include <vector>

#include "RollingSamples.h"

namespace {

TEST(RollingSamples, KeepsTheNewestAcrossEveryReclaim)
{
    RollingSamples window;
    // The 100 matches the limit given to every append, and 40 is the usual batch size below.
    window.reserve(100, 40);
    std::vector<float> all;
    float next = 0.0f;
    // The batches include an empty one, odd sizes that move where old samples are dropped, and 250
    // and 100, which each replace the whole window.
    for (int batch : {40, 40, 7, 1, 40, 0, 39, 250, 40, 40, 40, 40, 13, 100, 99, 40, 40, 40}) {
        std::vector<float> values;
        for (int i = 0; i < batch; ++i)
            values.push_back(next++);
        all.insert(all.end(), values.begin(), values.end());
        window.append(values.data(), values.size(), 100);
        // For example, after 40, 40, 7, 1 and 40 samples, 128 exist, so 100 are kept, holding the
        // values 28 to 127.
        const size_t kept = std::min<size_t>(all.size(), 100);
        ASSERT_EQ(window.size(), kept) << "after " << all.size();
        EXPECT_EQ(window.toVector(), std::vector<float>(all.end() - static_cast<long>(kept), all.end()));
        if (kept > 0) {
            // Reading through data() checks that the kept samples stay contiguous, ending at the
            // newest.
            EXPECT_EQ(window.data()[kept - 1], all.back());
            EXPECT_EQ(window.front(), all[all.size() - kept]);
        }
    }
}

TEST(RollingSamples, AssignCompareAndClear)
{
    RollingSamples a = {1.0f, 2.0f};
    RollingSamples b;
    b = std::vector<float>{1.0f, 2.0f};
    EXPECT_EQ(a, b);
    const float more[] = {3.0f, 4.0f, 5.0f};
    // With a limit of 3, appending three values pushes out both older ones.
    b.append(more, 3, 3);
    EXPECT_EQ(b.toVector(), (std::vector<float>{3.0f, 4.0f, 5.0f}));
    EXPECT_NE(a, b);
    // assign replaces every sample with two copies of the value.
    b.assign(2, -50.0f);
    EXPECT_EQ(b.toVector(), (std::vector<float>{-50.0f, -50.0f}));
    b.clear();
    EXPECT_TRUE(b.empty());
}

} // namespace
