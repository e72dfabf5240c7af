/*
 * Exercises cocos2d actions on a node inside a running scene, moving the director forward by
 * explicit frame deltas through the fixture's step. Each test checks interpolated values at chosen
 * times and that finished actions leave the node's running count. The cases cover sequences,
 * spawns, zero durations, RemoveSelf with and without cleanup, detaching and reattaching, and
 * scenes that have not entered yet. Before every test, ActionTest adds a fresh scene with one
 * child node on top of the DirectorFixture setup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessView.h"
#include "cocos2d.h"
#include "support/DirectorFixture.h"

using namespace cocos2d;

namespace {

class ActionTest : public fwtest::DirectorFixture {
protected:
    void SetUp() override
    {
        // The base setup must run before startScene, because the scene is started on the director
        // it prepares.
        DirectorFixture::SetUp();
        scene = Scene::create();
        startScene(scene);
        node = Node::create();
        // The scene retains the node, so the autoreleased pointer stays valid for the whole test.
        scene->addChild(node);
    }

    Scene* scene = nullptr;
    Node* node = nullptr;
};

} // namespace

TEST_F(ActionTest, FadeToStepsLinearlyAndEndsExactly)
{
    node->setOpacity(0);
    node->runAction(FadeTo::create(0.5f, 200));
    // Interpolation is linear: 0.125 s of 0.5 s is a quarter, so opacity is 0 + 0.25 × 200 = 50,
    // and after 0.25 s it is 100.
    step(0.125f);
    EXPECT_EQ(node->getOpacity(), 50);
    step(0.125f);
    EXPECT_EQ(node->getOpacity(), 100);
    // This step reaches 0.5 s exactly, so the action lands on its target and is removed in the
    // same frame.
    step(0.25f);
    EXPECT_EQ(node->getOpacity(), 200);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, FadeInFadeOutAndMoveToReachTheirTargets)
{
    node->setOpacity(40);
    // Spawn runs both parts at once and lasts as long as its longest part, 1 s. At 0.5 s the fade
    // is done and the move is halfway from the origin, at (50, -25).
    node->runAction(Spawn::create(FadeIn::create(0.5f), MoveTo::create(1.0f, Vec2(100, -50)), nullptr));
    step(0.5f);
    // FadeIn ends at 255 whatever the starting opacity, here 40.
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getPosition(), Vec2(50, -25));
    step(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(100, -50));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    node->runAction(FadeOut::create(0.25f));
    step(0.25f);
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(ActionTest, SequenceRunsItsPartsInOrderAtTheirTimes)
{
    std::vector<std::string> log;
    // The first CallFunc fires on the first tick, the second after the 1 s delay, and the third
    // once the 0.5 s move has ended.
    node->runAction(Sequence::create(CallFunc::create([&] { log.push_back("start"); }), DelayTime::create(1.0f),
                                     CallFunc::create([&] { log.push_back("after 1s"); }),
                                     MoveTo::create(0.5f, Vec2(10, 0)),
                                     CallFunc::create([&] { log.push_back("moved"); }), nullptr));
    step(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    step(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "after 1s"}));
    // At 1.25 s the move is halfway through its 0.5 s, so x is 5 of 10.
    step(0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 5.0f);
    step(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "after 1s", "moved"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ZeroDurationAppliesOnTheNextTickNotAtOnce)
{
    node->setOpacity(255);
    node->runAction(FadeTo::create(0.0f, 0));
    node->runAction(MoveTo::create(0.0f, Vec2(7, 8)));
    // runAction only registers the actions, so nothing changes until a frame runs.
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    // Even a tick with a zero delta completes both zero-duration actions and removes them.
    step(0.0f);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RemoveSelfAfterFadeOutDetachesCleansUpAndReleases)
{
    // The destructor sets the flag, so the test can see that the node was actually freed.
    struct Watched : Node {
        bool* deleted;
        explicit Watched(bool* d) : deleted(d) {}
        ~Watched() override { *deleted = true; }
    };
    bool deleted = false;
    auto* watched = new Watched(&deleted);
    // After autorelease and addChild the scene owns the node, so removing it with cleanup frees
    // it.
    watched->autorelease();
    scene->addChild(watched);
    int ticks = 0;
    watched->schedule([&](float) { ++ticks; }, "tick");
    watched->runAction(Sequence::create(FadeOut::create(0.25f), RemoveSelf::create(), nullptr));
    step(0.125f);
    EXPECT_EQ(watched->getParent(), scene);
    // At 0.25 s the fade ends and RemoveSelf runs in the same tick, which detaches, cleans up and
    // frees the node.
    step(0.125f);
    EXPECT_TRUE(deleted);
    // Only the node added in SetUp remains.
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    const int ticksAtRemoval = ticks;
    // Cleanup also unscheduled the tick callback, so ticks stops counting after removal.
    step(0.125f);
    EXPECT_EQ(ticks, ticksAtRemoval);
}

TEST_F(ActionTest, RemoveSelfWithoutCleanupKeepsTheNodeAlive)
{
    Node* child = Node::create();
    // The test's own retain keeps the child alive once the parent lets go; a count of 1 means only
    // that retain remains.
    child->retain();
    scene->addChild(child);
    child->runAction(RemoveSelf::create(false));
    step(0.1f);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    child->release();
}

TEST_F(ActionTest, ActionsQueuedBeforeTheSceneEntersWaitForOnEnter)
{
    // Restarts the director with a new headless view, so the test can watch a scene from before
    // its first frame.
    director->end();
    director->setOpenGLView(fwtest::HeadlessView::create());
    Scene* next = Scene::create();
    bool called = false;
    director->runWithScene(next);
    next->runAction(Sequence::create(DelayTime::create(1.0f), CallFunc::create([&] { called = true; }), nullptr));
    // runWithScene only queues the scene; the running scene stays unset until a frame is drawn.
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_FALSE(next->isRunning());
    // The first frame makes the scene run; only from then on does time count.
    step(0.75f);
    EXPECT_EQ(director->getRunningScene(), next);
    // Time counts from the frame after the scene started running: the delay has seen 0.5 s here
    // and sees 1.0 s at the next step, when the callback fires.
    step(0.5f);
    EXPECT_FALSE(called);
    step(0.5f);
    EXPECT_TRUE(called);
}

TEST_F(ActionTest, ActionsOfADetachedNodePauseAndResumeOnReattach)
{
    // The retain keeps the node alive after its parent releases it.
    node->retain();
    node->setOpacity(0);
    node->runAction(FadeTo::create(1.0f, 100));
    step(0.5f);
    EXPECT_EQ(node->getOpacity(), 50);
    // Without cleanup the fade stays attached but paused while the node is off the scene.
    node->removeFromParentAndCleanup(false);
    step(0.25f);
    EXPECT_EQ(node->getOpacity(), 50);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    scene->addChild(node);
    // The remaining 0.5 s after reattaching brings the fade to its target of 100.
    step(0.5f);
    EXPECT_EQ(node->getOpacity(), 100);
    node->release();
}

TEST_F(ActionTest, RepeatForeverKeepsRotatingAndStopsOnCleanup)
{
    node->runAction(RepeatForever::create(RotateBy::create(1.5f, 360.0f)));
    step(0.75f);
    // 0.75 s of a 1.5 s turn of 360 degrees is 180.
    EXPECT_FLOAT_EQ(node->getRotation(), 180.0f);
    step(1.5f);
    // At 2.25 s that is one and a half turns, 540; the angle keeps growing past 360, and NEAR
    // allows rounding at the repeat boundary.
    EXPECT_NEAR(node->getRotation(), 540.0f, 1e-3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->retain();
    // Cleanup stops all actions at once, so the count is 0 before any further frame.
    node->removeFromParentAndCleanup(true);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    node->release();
}

TEST_F(ActionTest, CallFuncThatStopsItsSequenceEndsItThere)
{
    bool lateCall = false;
    node->runAction(Sequence::create(CallFunc::create([&] { node->stopAllActions(); }),
                                     CallFunc::create([&] { lateCall = true; }), nullptr));
    // The first callback stops every action, including the sequence that runs it; the second step
    // gives the sequence a chance to go on, which it must not take.
    step(0.1f);
    step(0.1f);
    EXPECT_FALSE(lateCall);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}
