#pragma once
// Gives each test a fresh director state: no scene, an empty pool and a
// headless 960 x 640 view. Frames are stepped with Director::mainLoop(dt).
#include <gtest/gtest.h>

#include "cocos2d.h"

namespace fwtest {

class DirectorFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the scene and steps the first frame (dt 0), so it is running.
    void startScene(cocos2d::Scene* scene);
    void step(float dt, int frames = 1);

    cocos2d::Director* director = nullptr;
};

} // namespace fwtest
