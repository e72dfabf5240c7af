// The application object's background and foreground handling.
#include <gtest/gtest.h>

#include "AnalyticsClient.h"
#include "AppDelegate.h"
#include "AppState.h"
#include "cocos2d.h"
#include "CoreTestSupport.h"

namespace {

// Entering the background stops animation, marks inBackground and saves slot 0 at version 11,
// leaving slot 1 unsaved (-1). Returning to the foreground restarts animation.
TEST(AppDelegateTest, BackgroundSavesSlotZeroAndForegroundResumes)
{
    startFromEmptyStore();
    AppDelegate app;
    AppState& state = *AppState::getInstance();
    cocos2d::Director* director = cocos2d::Director::getInstance();
    state.graticule = 6;
    state.spectrum_settings.band = 1;

    app.applicationDidEnterBackground();
    EXPECT_TRUE(director->isAnimationStopped());
    EXPECT_TRUE(state.inBackground);
    EXPECT_EQ(state.storedConfigVersion(0), 11);
    // Dropping the instance forces a reload from the file, so the next read checks what was
    // written rather than a cached value.
    cocos2d::UserDefault::destroyInstance(); // what was saved is on disk
    EXPECT_EQ(cocos2d::UserDefault::getInstance()->getIntegerForKey("config0.graticule", -1), 6);
    EXPECT_EQ(state.storedConfigVersion(1), -1);
    // The three mutexes were released.
    for (std::mutex* m : {&state.sweepMutex, &state.accessPointMutex, &state.powerMutex}) {
        // try_lock fails if the background handling left a mutex held. Unlocking afterwards leaves
        // each mutex free for later tests.
        ASSERT_TRUE(m->try_lock());
        m->unlock();
    }

    app.applicationWillEnterForeground();
    EXPECT_FALSE(director->isAnimationStopped());
    EXPECT_FALSE(state.inBackground);
}

// Shutdown stores the usage records still queued, while the key-value store
// is there.
TEST(AppDelegateTest, ShutdownStoresTheUnsentUsageRecords)
{
    startFromEmptyStore();
    AnalyticsClient* analytics = AnalyticsClient::getInstance();
    {
        AppDelegate app;
        // The client is started inside the AppDelegate's scope, so its destruction at the closing
        // brace is what stops the client and stores the two queued records.
        analytics->start(false);
        analytics->enqueueRecord();
        analytics->enqueueRecord();
    }
    EXPECT_FALSE(analytics->isRunning());
    const cocos2d::Data stored = cocos2d::UserDefault::getInstance()->getDataForKey(AnalyticsClient::kQueueKey);
    // Two records are stored at 616 bytes each.
    EXPECT_EQ(stored.getSize(), 2u * 616u);
}

} // namespace
