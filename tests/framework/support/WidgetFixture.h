#pragma once
// A running scene on the headless view, image names resolved under
// <resources>/res like the program's, and scripted input through the
// view's input entries: touches in design coordinates (y up), typed text
// and keys. Frames are stepped with a fixed 1/60 s.
#include <string>

#include "DirectorFixture.h"
#include "ui/CocosGUI.h"

namespace fwtest {

class WidgetFixture : public DirectorFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    void press(const cocos2d::Vec2& point);
    void moveTo(const cocos2d::Vec2& point);
    void release(const cocos2d::Vec2& point);
    void tap(const cocos2d::Vec2& point);
    // Press at from, move to to in steps with a frame after each move,
    // rest for restFrames, release at to. Without a rest the drag is still
    // moving when it is released.
    void drag(const cocos2d::Vec2& from, const cocos2d::Vec2& to, int steps = 10, int restFrames = 0);
    // A drag that rests half a second before the release.
    void dragAndHold(const cocos2d::Vec2& from, const cocos2d::Vec2& to, int steps = 10)
    {
        drag(from, to, steps, 30);
    }
    void frames(int count);

    // Each character through the window's character input.
    void type(const std::string& utf8);
    void key(cocos2d::EventKeyboard::KeyCode code);

    // The world centre of a node's content rectangle.
    static cocos2d::Vec2 centreOf(const cocos2d::Node* node);

    cocos2d::Scene* scene = nullptr;
    cocos2d::GLView* view = nullptr;

private:
    std::vector<std::string> _savedSearchPaths;
};

} // namespace fwtest
