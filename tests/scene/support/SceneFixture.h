#pragma once
// A director with a headless 960 x 640 view, the program's search paths and
// an application state back at its defaults, for scene logic that runs
// without a display. Frames are stepped with Director::mainLoop(dt).
#include <gtest/gtest.h>

#include <cstdint>

#include "cocos2d.h"

class MainScene;

namespace scenetest {

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs `scene` and steps its first frame (dt 0).
    void startScene(cocos2d::Scene* scene);
    void step(float dt, int frames = 1);
    // Creates a MainScene on a fake wall clock (`now`), runs it and steps
    // the frame in which it enters and the one of its first update.
    MainScene* startMainScene();
    // A left-button click at a design point (y up).
    void clickAt(const cocos2d::Vec2& designPoint);

    cocos2d::Director* director = nullptr;
    int64_t now = 1'700'000'000'000; // the fake wall clock, ms
};

// Every setting, flag and data store of the application state back at its
// start-up value; the timeline at `now`.
void resetAppState(int64_t now);

} // namespace scenetest
