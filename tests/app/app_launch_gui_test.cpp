// Launching in-process on the test's display: window, frame rate, design
// resolution, search paths, scene and replay timeline.
#include <gtest/gtest.h>

#include "AppDelegate.h"
#include "AppState.h"
#include "WallClock.h"
#include "cocos2d.h"
#include "CoreTestSupport.h"

namespace {

using namespace cocos2d;

// Launches in-process and checks the view's name, frame and design sizes, policy, frame interval,
// scale and search paths. It also checks the state set at launch: size class, replay timeline
// bounds and the saved slot 0 with its id.
TEST(ApplicationLaunch, BringsUpWindowSceneSearchPathsAndTimeline)
{
    startFromEmptyStore();
    AppDelegate app;
    // Context attributes are set before launching, in the order the application runner calls them.
    app.initGLContextAttrs();
    // The two timestamps bracket the launch, so recordedStart must fall between them.
    const int64_t before = nowMilliseconds();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    const int64_t after = nowMilliseconds();

    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getViewName(), "Veltrana Lite");
    EXPECT_EQ(view->getFrameSize().width, 960.0f);
    EXPECT_EQ(view->getFrameSize().height, 640.0f);
    EXPECT_EQ(view->getDesignResolutionSize().width, 960.0f);
    EXPECT_EQ(view->getDesignResolutionSize().height, 640.0f);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::NO_BORDER);
    // FLOAT_EQ is used because 1/60 is not exact in binary.
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60.0f);
    EXPECT_EQ(director->getContentScaleFactor(), 1.0f);
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), (std::vector<std::string>{"res/desktop/sd", "res", ""}));

    AppState& state = *AppState::getInstance();
    EXPECT_EQ(state.sizeClass.load(), 3);
    EXPECT_GE(state.recordedStart.load(), before);
    EXPECT_LE(state.recordedStart.load(), after);
    // At launch, the replay end equals the recorded start, and both range ends are marked as at
    // start and at end.
    EXPECT_EQ(state.replayTo.load(), state.recordedStart.load());
    EXPECT_EQ(state.waterfallSpan.load(), 300000);
    EXPECT_TRUE(state.fromAtStart);
    EXPECT_TRUE(state.toAtEnd);
    EXPECT_EQ(state.storedConfigVersion(0), 11);
    EXPECT_EQ(state.uuid().size(), 32u);

    // The scene runs from the next frame on.
    director->mainLoop(1.0f / 60.0f);
    // A second frame is needed because the scene set during launch runs only from the next frame.
    director->mainLoop(1.0f / 60.0f);
    EXPECT_NE(director->getRunningScene(), nullptr);
    // Ending the director keeps this launch from running on into later tests in the process.
    director->end();
}

} // namespace
