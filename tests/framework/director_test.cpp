/*
 * These tests drive the Director one frame at a time through the fixture's step() and check what
 * each frame does. They cover the order of actions, scheduled updates, visiting and the after-draw
 * event, autorelease-pool draining, stopped animation, end(), reading the running scene from
 * another thread, and window geometry. FrameProbe writes each lifecycle and frame callback into a
 * vector of strings owned by the fixture. Each test then compares that vector with the exact
 * expected sequence, so the vector must stay alive until the scene has exited.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cocos2d.h"
#include "support/DirectorFixture.h"

using namespace cocos2d;

namespace {

// A scene that records "enter", "exit", "update" and "visit" in order into the log it was given,
// and otherwise behaves as a plain Scene.
class FrameProbe : public Scene {
public:
    // The log pointer is set before init and the object is autoreleased, so the caller must hand
    // it to the director or retain it before the pool drains at the end of a frame.
    static FrameProbe* create(std::vector<std::string>* log)
    {
        auto* scene = new FrameProbe();
        scene->_log = log;
        scene->init();
        scene->autorelease();
        return scene;
    }
    // The update is scheduled only on entering, so the first frame logs "enter" then "visit" with
    // no "update", as the first test expects.
    void onEnter() override
    {
        Scene::onEnter();
        _log->push_back("enter");
        scheduleUpdate();
    }
    void onExit() override
    {
        // Logged before the base onExit, so "exit" is recorded even though the scene is being torn
        // down.
        _log->push_back("exit");
        Scene::onExit();
    }
    void update(float) override { _log->push_back("update"); }
    void visit(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        _log->push_back("visit");
        Scene::visit(renderer, transform, flags);
    }

private:
    std::vector<std::string>* _log = nullptr;
};

// The log lives in the fixture rather than in each test body, because the scene may still log
// "exit" during TearDown.
class DirectorTest : public fwtest::DirectorFixture {
protected:
    // Outlives the scene, which exits in TearDown.
    std::vector<std::string> log;
};

} // namespace

TEST_F(DirectorTest, FrameRunsActionsThenUpdatesByPriorityThenVisitThenAfterDraw)
{
    FrameProbe* scene = FrameProbe::create(&log);
    director->runWithScene(scene);
    // runWithScene does not make the scene current at once; the test expects no running scene
    // until a frame has been stepped.
    EXPECT_EQ(director->getRunningScene(), nullptr);
    step(0.0f);
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "visit"}));

    struct Late {
        std::vector<std::string>* log;
        void update(float) { log->push_back("late update"); }
    } late{&log};
    // Priority 10000 is larger than the scene's default update priority, so this callback is
    // expected to run after the scene's update in the same frame.
    director->getScheduler()->scheduleUpdate(&late, 10000, false);
    scene->runAction(CallFunc::create([&] { log.push_back("action"); }));
    auto* afterDraw = director->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [&](EventCustom*) { log.push_back("after draw"); });

    log.clear();
    director->setNeedsRedraw(); // nothing shown changes: the frame is drawn on request
    step(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"action", "update", "late update", "visit", "after draw"}));
    // Both registrations refer to stack locals (late and the log captured by reference), so they
    // are removed before the test returns.
    director->getScheduler()->unscheduleUpdate(&late);
    director->getEventDispatcher()->removeEventListener(afterDraw);
}

// Node::create returns a node at count 1 held only by the pool; retaining it gives 2, and draining
// the pool after the frame should bring it back to 1.
TEST_F(DirectorTest, PoolIsDrainedAfterEveryFrame)
{
    startScene(Scene::create());
    Node* loose = Node::create();
    loose->retain();
    EXPECT_EQ(loose->getReferenceCount(), 2u);
    step(0.016f);
    EXPECT_EQ(loose->getReferenceCount(), 1u);
    loose->release();
}

TEST_F(DirectorTest, StoppedAnimationRunsNoFrames)
{
    startScene(FrameProbe::create(&log));
    log.clear();
    director->stopAnimation();
    // While animation is stopped, stepping must produce no callbacks at all, not even updates.
    step(0.016f, 3);
    EXPECT_TRUE(log.empty());
    director->startAnimation();
    step(0.016f);
    // After restarting, the scene is already entered, so only "update" and "visit" appear and
    // "enter" is not logged again.
    EXPECT_EQ(log, (std::vector<std::string>{"update", "visit"}));
}

TEST_F(DirectorTest, EndRunsOnExitAndLeavesSettingsUsable)
{
    FrameProbe* scene = FrameProbe::create(&log);
    // The extra reference keeps the scene alive through end(), so that a count of 1 afterwards
    // shows the director dropped its own reference.
    scene->retain();
    startScene(scene);
    director->end();
    EXPECT_EQ(log.back(), "exit");
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(scene->getReferenceCount(), 1u);
    scene->release();

    // Settings storage and the writable path are expected to keep working after the director has
    // ended.
    UserDefault::getInstance()->setStringForKey("analyticsPacket", "after end");
    UserDefault::getInstance()->flush();
    EXPECT_EQ(UserDefault::getInstance()->getStringForKey("analyticsPacket"), "after end");
    EXPECT_FALSE(FileUtils::getInstance()->getWritablePath().empty());
}

TEST_F(DirectorTest, RunningSceneReadsSafelyFromAnotherThread)
{
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    std::atomic<bool> sawScene{false};
    // The reader spins until the main thread's frame publishes the scene.
    std::thread reader([&] {
        while (director->getRunningScene() != scene) {
        }
        sawScene = true;
    });
    step(0.0f, 3);
    // join returns only once the reader has seen the scene, so reaching the expectation means the
    // main thread's frames published it.
    reader.join();
    EXPECT_TRUE(sawScene.load());
}

TEST_F(DirectorTest, SizesAndProjectionFollowTheView)
{
    EXPECT_EQ(director->getWinSize(), Size(960, 640));
    EXPECT_EQ(director->getVisibleSize(), Size(960, 640));
    EXPECT_EQ(director->getVisibleOrigin(), Vec2::ZERO);
    EXPECT_EQ(director->getWinSizeInPixels(), Size(960, 640));
    // The projection should map the top-right corner of the 960 by 640 window to normalised device
    // coordinates (1, 1).
    Vec2 corner = director->getMatrix(Director::MATRIX_STACK_PROJECTION).transformPoint(Vec2(960, 640));
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
}
