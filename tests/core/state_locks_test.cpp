// The scoped locks of the application state's mutexes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "AllStateLocks.h"
#include "AppState.h"

namespace {

bool heldElsewhere(std::mutex& mutex)
{
    bool held = false;
    std::thread([&] {
        held = !mutex.try_lock();
        if (!held)
            mutex.unlock();
    }).join();
    return held;
}

TEST(AllStateLocks, HoldsAllThreeWaitingForABusyOneAndReleasesThem)
{
    AppState& state = *AppState::getInstance();
    std::mutex* const mutexes[] = {&state.sweepMutex, &state.accessPointMutex, &state.powerMutex};

    // Another thread holds the power mutex (the last in the order) for a
    // while: the locks wait for it rather than fail or skip it.
    std::atomic<bool> powerTaken{false};
    std::thread holder([&] {
        std::lock_guard<std::mutex> power(state.powerMutex);
        powerTaken = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    while (!powerTaken.load())
        std::this_thread::yield();
    {
        AllStateLocks locks(state);
        holder.join(); // gone: whatever is held now, the locks hold
        for (std::mutex* m : mutexes)
            EXPECT_TRUE(heldElsewhere(*m));
    }
    for (std::mutex* m : mutexes)
        EXPECT_FALSE(heldElsewhere(*m));
}

} // namespace
