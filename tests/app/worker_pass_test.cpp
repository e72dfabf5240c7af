// One pass of the application worker: the running main scene's data step,
// then the redraw flags while an accessory streams.
#include <gtest/gtest.h>

#include <string>

#include "AppDelegate.h"
#include "AppState.h"
#include "HistoryStore.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "SceneFixture.h"
#include "TestScratch.h"

namespace {

// Each test gets the scene fixture plus an open live history store, so every worker pass below has
// a store to read from; the store is closed again before the fixture's own teardown.
class WorkerPass : public scenetest::SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The data step reads only from an open live store.
        HistoryStore::createAppStores();
        // ASSERT inside SetUp stops this test's set-up when the scratch live database cannot be
        // created, so no pass runs against a missing store.
        ASSERT_TRUE(state->liveHistory->create(testsupport::scratchPath("live.db")));
    }
    void TearDown() override
    {
        // Closes the store before the base teardown, the reverse of the order SetUp opened things
        // in.
        state->liveHistory->close();
        SceneFixture::TearDown();
    }

    // The shared singleton that workerPass reads; fields set on it here are how each test steers
    // the next pass.
    AppState* state = AppState::getInstance();
};

TEST_F(WorkerPass, RunsTheDataStepAndRedrawsWhileStreaming)
{
    MainScene* scene = startMainScene();
    ASSERT_TRUE(scene->needsDataReload()) << "the first step reads the whole window";
    // The first pass performs the pending whole-window read and so clears the reload request.
    AppDelegate::workerPass();
    EXPECT_FALSE(scene->needsDataReload());
    // All four bands are cleared so that the next pass alone decides which flags come back on.
    for (int band = 0; band < 4; ++band)
        state->sweepStore(band).density.densityChanged = false;
    AppDelegate::workerPass();
    EXPECT_FALSE(state->sweepStore(1).density.densityChanged) << "no accessory streams";

    scene->setNeedsDataReload();
    EXPECT_TRUE(scene->needsDataReload());
    // With an accessory connected, a pass is expected to raise the flag on every one of the four
    // bands, as the loop after the next pass checks.
    state->accessoryConnected = true;
    AppDelegate::workerPass();
    EXPECT_FALSE(scene->needsDataReload());
    for (int band = 0; band < 4; ++band)
        state->sweepStore(band).density.densityChanged = false;
    AppDelegate::workerPass();
    for (int band = 0; band < 4; ++band)
        EXPECT_TRUE(state->sweepStore(band).density.densityChanged) << band;

    // The power view leaves the flags to the power layers.
    state->sweepStore(1).density.densityChanged = false;
    state->common_settings.display_mode = 0;
    AppDelegate::workerPass();
    EXPECT_FALSE(state->sweepStore(1).density.densityChanged);
}

TEST_F(WorkerPass, WheelsSpinWhileAScanIsAwaitedInTheSpectrumView)
{
    startMainScene();
    MenuBar* bar = MenuController::getInstance()->menuBar();
    ASSERT_NE(bar, nullptr);
    // Runs one worker pass and then one frame of 1/60 s so that whatever the pass scheduled for
    // the wheels takes effect; true only when both wheels are at full opacity 255.
    auto passAndFrame = [&] {
        AppDelegate::workerPass();
        step(1.0f / 60.0f);
        return bar->outerWheel()->getOpacity() == 255 && bar->innerWheel()->getOpacity() == 255;
    };
    EXPECT_FALSE(passAndFrame()) << "a quick reload shows and hides them in one pass";
    state->awaitingData = true;
    EXPECT_TRUE(passAndFrame());
    EXPECT_TRUE(passAndFrame()) << "stays across data steps";
    state->awaitingData = false;
    // Once no scan is awaited, the outer wheel must be fully transparent, not merely fading.
    EXPECT_FALSE(passAndFrame());
    EXPECT_EQ(bar->outerWheel()->getOpacity(), 0);

    // In the power view they are hidden after each step.
    state->common_settings.display_mode = 0;
    // Data is still awaited here, yet in the power view the wheels are not left showing.
    state->awaitingData = true;
    EXPECT_FALSE(passAndFrame());
}

} // namespace
