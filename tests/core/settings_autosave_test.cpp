// Slot 0 saved a little after the settings change: when a change counts as
// settled, how often the file is written while changes go on, that a late
// write never brings older settings back, and that a write an exception
// ends is made again.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppState.h"
#include "SettingsAutosave.h"
#include "cocos2d.h"
#include "support/CoreTestSupport.h"

namespace {

class SettingsAutosaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startFromEmptyStore();
        state.saveConfiguration(0);
    }
    void TearDown() override { startFromEmptyStore(); }

    static int storedGraticule()
    {
        return cocos2d::UserDefault::getInstance()->getIntegerForKey("config0.graticule", -1);
    }
    // The settings file on the disk holds slot 0's graticule as `value`.
    static bool fileHoldsGraticule(int value)
    {
        std::ifstream file(storeFilePath());
        std::stringstream text;
        text << file.rdbuf();
        return text.str().find("\"config0.graticule\">" + std::to_string(value) + "<") != std::string::npos;
    }

    AppState& state = *AppState::getInstance();
};

// The checks (one a second) at which slot 0 is handed for writing, for a
// few ways of changing the settings: `changes[i]` is the graticule set just
// before check i (-1: nothing changed).
TEST_F(SettingsAutosaveTest, AChangeIsSavedOnceItHoldsAndABurstIsOneWrite)
{
    const struct {
        const char* name;
        std::vector<int> changes;
        std::vector<int> writes;
    } cases[] = {
        {"nothing changes", {-1, -1, -1, -1}, {}},
        {"one change", {-1, 7, -1, -1, -1}, {2}},
        {"set and set back before it held", {-1, 7, 31, -1, -1}, {}},
        {"three changes in a row", {5, 6, 7, -1, -1}, {3}},
        {"a change every second", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1, -1}, {5, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.graticule = 31;
        SettingsAutosave autosave(state);
        autosave.start();
        std::vector<int> writes;
        for (std::size_t i = 0; i < c.changes.size(); ++i) {
            if (c.changes[i] >= 0)
                state.graticule = c.changes[i];
            if (autosave.check(static_cast<int64_t>(i) * SettingsAutosave::kCheckIntervalMs))
                writes.push_back(static_cast<int>(i));
        }
        EXPECT_EQ(writes, c.writes);
    }
}

// What was handed is in the file once the autosave stops (the exit path),
// and a write of settings taken before others already written is dropped.
TEST_F(SettingsAutosaveTest, WritesReachTheFileAndNeverGoBackInTime)
{
    {
        SettingsAutosave autosave(state);
        autosave.start();
        state.graticule = 9;
        EXPECT_FALSE(autosave.check(0));
        EXPECT_TRUE(autosave.check(SettingsAutosave::kCheckIntervalMs));
        autosave.stop();
    }
    EXPECT_EQ(storedGraticule(), 9);

    state.graticule = 10;
    const ConfigurationImage older = state.configurationImage();
    state.graticule = 11;
    EXPECT_TRUE(state.saveConfiguration(0));
    EXPECT_FALSE(state.writeConfiguration(0, older));
    EXPECT_EQ(storedGraticule(), 11);
    // Other slots keep their own order.
    EXPECT_TRUE(state.writeConfiguration(1, older));
    cocos2d::UserDefault::destroyInstance();
    EXPECT_EQ(storedGraticule(), 11);
    EXPECT_EQ(cocos2d::UserDefault::getInstance()->getIntegerForKey("config1.graticule", -1), 10);
}

// While the data step holds the access-point list (merging a large scan) a
// check neither waits for it nor loses the change: the next free check
// counts it as before.
TEST_F(SettingsAutosaveTest, ACheckWhileTheListIsHeldLooksAgainLater)
{
    state.graticule = 31;
    SettingsAutosave autosave(state);
    autosave.start();
    state.graticule = 7;
    {
        std::promise<void> held;
        std::promise<void> release;
        std::thread dataStep([&] {
            std::lock_guard<std::mutex> lock(state.accessPointMutex);
            held.set_value();
            release.get_future().wait();
        });
        held.get_future().wait();
        EXPECT_FALSE(autosave.check(0));
        EXPECT_FALSE(autosave.check(SettingsAutosave::kCheckIntervalMs));
        release.set_value();
        dataStep.join();
    }
    EXPECT_FALSE(autosave.check(2 * SettingsAutosave::kCheckIntervalMs));
    EXPECT_TRUE(autosave.check(3 * SettingsAutosave::kCheckIntervalMs));
    autosave.stop();
    EXPECT_EQ(storedGraticule(), 7);
}

// Writes that an exception ends (no memory for them): the program goes on,
// standard error says so once, the settings are written again a check or
// two later, and the next change is written as usual.
TEST_F(SettingsAutosaveTest, AWriteEndedByAnExceptionIsSaidOnceAndMadeAgain)
{
    state.graticule = 31;
    SettingsAutosave autosave(state);
    std::mutex mutex;
    int attempts = 0;
    autosave.setBeforeWrite([&] {
        std::lock_guard<std::mutex> lock(mutex);
        if (++attempts <= 2)
            throw std::bad_alloc();
    });
    autosave.start();
    // Checks a second apart (the writes beside them) until the file holds
    // the graticule, 10 s at most.
    int64_t now = 0;
    auto checkUntilTheFileHolds = [&](int graticule) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fileHoldsGraticule(graticule) && std::chrono::steady_clock::now() < until) {
            autosave.check(now);
            now += SettingsAutosave::kCheckIntervalMs;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return fileHoldsGraticule(graticule);
    };

    testing::internal::CaptureStderr();
    state.graticule = 7;
    EXPECT_TRUE(checkUntilTheFileHolds(7));
    state.graticule = 9;
    EXPECT_TRUE(checkUntilTheFileHolds(9));
    autosave.stop();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "trevalo: cannot save the settings to " + storeFilePath() + " (" + std::strerror(ENOMEM) +
                        "); they are saved again shortly\n");
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(attempts, 4);
}

} // namespace
