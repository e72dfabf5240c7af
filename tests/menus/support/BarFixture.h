#pragma once
// The running main scene on a headless 960 x 640 view with a fake wall
// clock shared by the scene and the menu controller, and an accessory
// delegate (its worker stopped, the connection taken as accepted) handed to
// the scene as the application object would, so that the bar's requests
// can be read from its record. Input goes through GLView::handleMouseEvent.
#include <cstdint>
#include <memory>
#include <vector>

#include "cocos2d.h"

#include "AccessoryCommunicationDelegate.h"
#include "SceneFixture.h"

class AlertViewLayer;
class MainScene;
class MenuBar;
class MenuController;

namespace menutest {

class BarFixture : public scenetest::SceneFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Steps 1/60-s frames for `seconds`, the fake clock moving along.
    void run(float seconds);
    // Moves the fake clock only.
    void wait(int64_t ms) { now += ms; }
    // A press, moves in `steps` equal parts to `to`, and a release, the
    // clock advancing `ms` in all.
    void drag(const cocos2d::Vec2& from, const cocos2d::Vec2& to, int64_t ms, int steps = 4);
    // The centre of a node in world space.
    static cocos2d::Vec2 centreOf(cocos2d::Node* node);
    // Resizes the window (and the design resolution) and steps a frame.
    void resizeTo(float width, float height);
    // Alerts on the scene, oldest first.
    std::vector<AlertViewLayer*> alerts() const;

    MainScene* scene = nullptr;
    MenuController* controller = nullptr;
    MenuBar* bar() const;
    std::unique_ptr<AccessoryCommunicationDelegate> delegate;
};

} // namespace menutest
