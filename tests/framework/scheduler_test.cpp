/*
 * Drives a bare Scheduler without a director, so time moves only when a test calls update(dt)
 * itself. The tests cover per-object update priority and pausing, one-shot callbacks keyed by name
 * and target, repeating timers with a delay, and functions posted from other threads. Updater is a
 * plain struct whose update(float) logs its name, so the order of calls can be compared as a list.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "cocos2d.h"

using namespace cocos2d;

namespace {

struct Updater {
    std::vector<std::string>* log;
    std::string name;
    void update(float) { log->push_back(name); }
};

} // namespace

// Lower priority values run first (-5, then 0, 0, then 10000), and equal priorities keep the order
// they were scheduled in. A paused target is skipped and an unscheduled one is gone; resuming
// clears the paused state.
TEST(SchedulerTest, UpdatesRunByPriorityThenInSchedulingOrder)
{
    Scheduler scheduler;
    std::vector<std::string> log;
    Updater late{&log, "late"}, first{&log, "first"}, second{&log, "second"}, early{&log, "early"};
    scheduler.scheduleUpdate(&late, 10000, false);
    scheduler.scheduleUpdate(&first, 0, false);
    scheduler.scheduleUpdate(&second, 0, false);
    scheduler.scheduleUpdate(&early, -5, false);
    scheduler.update(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"early", "first", "second", "late"}));

    log.clear();
    scheduler.pauseTarget(&first);
    scheduler.unscheduleUpdate(&late);
    scheduler.update(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"early", "second"}));
    scheduler.resumeTarget(&first);
    EXPECT_FALSE(scheduler.isTargetPaused(&first));
}

// The steps add up to 0.5 + 0.25 = 0.75, short of 1.0, so nothing fires. The third step reaches
// 1.0 and the callback fires with dt 1.0, the elapsed total rather than the last 0.25. The key is
// then gone and later updates fire nothing.
TEST(SchedulerTest, OnceCallbackFiresWhenItsDelayHasPassedOnTheSteppedClock)
{
    Scheduler scheduler;
    int target = 0;
    std::vector<float> fired;
    scheduler.scheduleOnce([&](float dt) { fired.push_back(dt); }, &target, 1.0f, "hold");
    EXPECT_TRUE(scheduler.isScheduled("hold", &target));
    scheduler.update(0.5f);
    scheduler.update(0.25f);
    EXPECT_TRUE(fired.empty());
    scheduler.update(0.25f);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_FLOAT_EQ(fired[0], 1.0f);
    EXPECT_FALSE(scheduler.isScheduled("hold", &target));
    scheduler.update(5.0f);
    EXPECT_EQ(fired.size(), 1u);
}

// Rescheduling "hold" at 0.75 s restarts its delay. Another 0.75 is not enough, and 0.25 more
// completes the full 1.0. In the second half the key is unscheduled at 0.5 s, so even a later full
// second fires nothing.
TEST(SchedulerTest, UnscheduleCancelsAndRescheduleRestartsTheDelay)
{
    Scheduler scheduler;
    int target = 0;
    int fired = 0;
    scheduler.scheduleOnce([&](float) { ++fired; }, &target, 1.0f, "hold");
    scheduler.update(0.75f);
    scheduler.scheduleOnce([&](float) { ++fired; }, &target, 1.0f, "hold");
    scheduler.update(0.75f);
    EXPECT_EQ(fired, 0);
    scheduler.update(0.25f);
    EXPECT_EQ(fired, 1);

    scheduler.scheduleOnce([&](float) { ++fired; }, &target, 1.0f, "hold");
    scheduler.update(0.5f);
    scheduler.unschedule("hold", &target);
    scheduler.update(1.0f);
    EXPECT_EQ(fired, 1);
}

// The callback reschedules its own key from inside itself. It fires at 0.5, 1.0 and 1.5 s (every
// second 0.25 step) and stops asking once fired reaches 3; ten updates (2.5 s) leave time for
// more, which shows it stopped.
TEST(SchedulerTest, OnceCallbackMayScheduleItsOwnKeyAgain)
{
    Scheduler scheduler;
    int target = 0;
    int fired = 0;
    std::function<void(float)> again = [&](float) {
        ++fired;
        if (fired < 3)
            scheduler.scheduleOnce(again, &target, 0.5f, "again");
    };
    scheduler.scheduleOnce(again, &target, 0.5f, "again");
    for (int i = 0; i < 10; ++i)
        scheduler.update(0.25f);
    EXPECT_EQ(fired, 3);
}

// Arguments: interval 0.5, repeat 2, delay 1.0, not paused. The first run comes once the 1.0 delay
// has passed (second update), the two repeats follow at 0.5 s each, making 3 runs in all, and then
// the timer stops.
TEST(SchedulerTest, RepeatingTimerRunsIntervalTimesAfterDelay)
{
    Scheduler scheduler;
    int target = 0;
    int fired = 0;
    scheduler.schedule([&](float) { ++fired; }, &target, 0.5f, 2, 1.0f, false, "tick");
    scheduler.update(0.5f);
    EXPECT_EQ(fired, 0);
    scheduler.update(0.5f); // delay over: first run
    EXPECT_EQ(fired, 1);
    scheduler.update(0.5f);
    scheduler.update(0.5f);
    EXPECT_EQ(fired, 3);
    scheduler.update(0.5f);
    EXPECT_EQ(fired, 3);
}

// Four threads each post 100 functions, and each function records t * 1000 + i. Nothing runs until
// update, then one update runs all 400. Only the order within each thread is checked, not how
// threads interleave. A second update runs nothing more.
TEST(SchedulerTest, FunctionsPostedFromOtherThreadsRunOnTheNextUpdateInOrder)
{
    Scheduler scheduler;
    std::vector<int> order;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&scheduler, &order, t]() {
            for (int i = 0; i < 100; ++i)
                scheduler.performFunctionInCocosThread([&order, t, i]() { order.push_back(t * 1000 + i); });
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(order.empty());
    scheduler.update(0.0f);
    ASSERT_EQ(order.size(), 400u);
    // Within one thread the posting order holds.
    for (int t = 0; t < 4; ++t) {
        int last = -1;
        for (int value : order)
            if (value / 1000 == t) {
                EXPECT_GT(value, last);
                last = value;
            }
    }
    scheduler.update(0.0f);
    EXPECT_EQ(order.size(), 400u);
}
