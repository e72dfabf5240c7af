// The frame statistics of the running loop see a wait wherever the main
// thread spends it: a click is handled inside the event poll, outside the
// frame, and its handler's wait shows in the longest turn.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "TestScratch.h"
#include "WindowFixture.h"
#include "cocos2d.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

// After the framework's headers, which Xlib's macros would break.
#include "ProgramWindow.h"

using namespace cocos2d;

namespace {

constexpr auto kHandlerWait = std::chrono::milliseconds(300);

// The "key value" lines of a statistics file.
std::map<std::string, double> readStatistics(const std::string& path)
{
    std::map<std::string, double> values;
    std::ifstream file(path);
    std::string key;
    double value = 0.0;
    while (file >> key >> value)
        values[key] = value;
    return values;
}

// Clicks the middle of its window through the X server once it has drawn a
// few frames, as a mouse would, and closes a few frames after the click's
// handler ran (or, should the click never arrive, after ten seconds).
class ClickingScene : public Scene {
public:
    static ClickingScene* create(const bool* handled)
    {
        auto* scene = new ClickingScene();
        scene->_handled = handled;
        scene->init();
        scene->autorelease();
        return scene;
    }
    void update(float) override
    {
        ++_frames;
        if (_frames == 5) {
            // The window's middle on the screen, as the pointer reaches it.
            int left = 0, top = 0;
            glfwGetWindowPos(static_cast<GLViewImpl*>(Director::getInstance()->getOpenGLView())->getWindow(), &left,
                             &top);
            programtest::XConnection x;
            programtest::movePointer(x.display, DefaultRootWindow(x.display), left + 480, top + 320);
            programtest::leftButton(x.display, true);
            programtest::leftButton(x.display, false);
        }
        if ((*_handled && _framesAfterClick++ == 5) || _frames == 600)
            Application::getInstance()->requestClose();
    }

private:
    const bool* _handled = nullptr;
    int _frames = 0;
    int _framesAfterClick = 0;
};

struct ClickApp : Application {
    bool handled = false;
    bool applicationDidFinishLaunching() override
    {
        ClickingScene* scene = ClickingScene::create(&handled);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch*, Event*) {
            std::this_thread::sleep_for(kHandlerWait);
            handled = true;
            return true;
        };
        // Goes with the scene, which the loop's end cleans up.
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
        scene->scheduleUpdate();
        Director::getInstance()->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

using WindowTest = fwtest::WindowFixture;

} // namespace

TEST_F(WindowTest, AClickHandlersWaitShowsInTheLongestTurnOfTheLoop)
{
    const std::string path = testsupport::scratchPath("click-frames.txt");
    setenv("TREVALO_FRAME_STATS", path.c_str(), 1);
    ClickApp app;
    const int status = app.run();
    unsetenv("TREVALO_FRAME_STATS");
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(app.handled) << "the click never reached the window";

    std::map<std::string, double> statistics = readStatistics(path);
    ASSERT_TRUE(statistics.count("turn_ms_max")) << "no turn times in " << path;
    const double waitMs = static_cast<double>(kHandlerWait.count());
    EXPECT_GE(statistics["turn_ms_max"], waitMs);
}
