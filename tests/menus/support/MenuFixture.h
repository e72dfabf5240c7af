#pragma once
// A director with a headless 960 x 640 view, the program's search paths, the
// desktop's layout class and a running scene that the menu controller is
// attached to. Frames are stepped with Director::mainLoop(dt); input goes
// through GLView::handleMouseEvent as a real mouse's would.
#include <gtest/gtest.h>

#include "cocos2d.h"
#include "ui/CocosGUI.h"

class MenuController;

namespace menutest {

// The director set up for menus (search paths, layout class 3).
void prepareDirectorForMenus();
// Closes every menu and detaches the controller, back at rest.
void resetMenuController();

// Mouse input at design points (y up) on the director's view.
void pressAt(const cocos2d::Vec2& point);
void moveTo(const cocos2d::Vec2& point);
void releaseAt(const cocos2d::Vec2& point);
void clickAt(const cocos2d::Vec2& point);
// Scrolls the widget's menu so that the widget's middle is in view, when it
// is not.
void scrollIntoView(cocos2d::ui::Widget* widget);

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The scene SetUp runs; a plain scene unless a test needs its own.
    virtual cocos2d::Scene* createScene() { return cocos2d::Scene::create(); }

    // Steps frames of dt seconds.
    void step(float dt, int frames = 1);
    // Steps 1/60-s frames until `seconds` have passed.
    void run(float seconds);

    cocos2d::Director* director = nullptr;
    cocos2d::Scene* scene = nullptr;
    MenuController* controller = nullptr;
};

} // namespace menutest
