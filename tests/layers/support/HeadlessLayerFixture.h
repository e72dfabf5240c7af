#pragma once
// A running scene on a headless 960 x 640 view, for layers whose touch,
// key and per-frame handling is tested without a display, and the
// application state back at the layers' spectrum set-up. Input goes
// through the view's own entries, as the window delivers it.
#include <gtest/gtest.h>

#include "cocos2d.h"

class HeadlessLayerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The scene SetUp runs; a plain scene unless a test needs its own.
    virtual cocos2d::Scene* createScene() { return cocos2d::Scene::create(); }

    // Steps `frames` frames of `dt` seconds.
    void step(float dt = 1.0f / 60.0f, int frames = 1);
    // The left button pressed, moved and released at design points (y up).
    void press(const cocos2d::Vec2& point);
    void moveTo(const cocos2d::Vec2& point);
    void release(const cocos2d::Vec2& point);
    // Wheel steps with the pointer at a design point.
    void scroll(const cocos2d::Vec2& point, float steps);
    void key(cocos2d::EventKeyboard::KeyCode code);

    cocos2d::Director* director = nullptr;
    cocos2d::Scene* scene = nullptr;
};
