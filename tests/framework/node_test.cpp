/*
 * Tests the scene graph under a Director fixture. Probe nodes append enter, exit, update and draw
 * events to a shared log; each test adds nodes to a fresh scene, advances frames with step, and
 * compares the log or node properties. The tests cover layer sizes, draw order by z and then by
 * order of addition, detaching and reattaching with and without cleanup, opacity and colour
 * cascading, transforms and space conversions, tag and name lookups, and the transform-dirty flag
 * that draw receives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cocos2d.h"
#include "support/DirectorFixture.h"

using namespace cocos2d;

namespace {

// Records lifecycle calls and the order in which nodes draw.
class Probe : public Node {
public:
    // Returned autoreleased, so a parent's addChild or an explicit retain must hold it before the
    // pool drains.
    static Probe* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* probe = new Probe();
        probe->setName(name);
        probe->_log = log;
        probe->autorelease();
        return probe;
    }
    void onEnter() override
    {
        Node::onEnter();
        _log->push_back("enter " + getName());
    }
    void onExit() override
    {
        _log->push_back("exit " + getName());
        Node::onExit();
    }
    // draw and update only write to the log; nothing is rendered.
    void draw(Renderer*, const Mat4&, uint32_t) override { _log->push_back("draw " + getName()); }
    void update(float) override { _log->push_back("update " + getName()); }

private:
    std::vector<std::string>* _log = nullptr;
};

class NodeTest : public fwtest::DirectorFixture {
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        scene = Scene::create();
        startScene(scene);
    }

    // Keeps only the draw lines and strips the five-character "draw " prefix, e.g. "draw back"
    // becomes "back".
    std::vector<std::string> draws() const
    {
        std::vector<std::string> out;
        for (const auto& line : log)
            if (line.rfind("draw ", 0) == 0)
                out.push_back(line.substr(5));
        return out;
    }

    Scene* scene = nullptr;
    std::vector<std::string> log;
};

} // namespace

TEST_F(NodeTest, LayersAndScenesCoverTheWindowAndIgnoreTheirAnchor)
{
    // Scenes and layers take the full 960 by 640 size without being given one.
    EXPECT_EQ(scene->getContentSize(), Size(960, 640));
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), Size(960, 640));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    LayerColor* dim = LayerColor::create(Color4B(25, 25, 25, 217));
    EXPECT_EQ(dim->getContentSize(), Size(960, 640));
    EXPECT_EQ(dim->getOpacity(), 217);
    EXPECT_EQ(dim->getColor(), Color3B(25, 25, 25));
    LayerColor* row = LayerColor::create(Color4B(100, 100, 100, 127), 300, 20);
    row->setPosition(10, 20);
    EXPECT_EQ(row->getBoundingBox(), Rect(10, 20, 300, 20));
    row->setIgnoreAnchorPointForPosition(false);
    // Once the anchor counts, its default (0.5, 0.5) shifts the box by half of 300 by 20: 10 - 150
    // = -140 and 20 - 10 = 10.
    EXPECT_EQ(row->getBoundingBox(), Rect(-140, 10, 300, 20));
}

TEST_F(NodeTest, ChildrenDrawByZThenOrderOfAdditionNegativeBeforeParent)
{
    Probe* parent = Probe::create("parent", &log);
    scene->addChild(parent);
    parent->addChild(Probe::create("a", &log), 1);
    parent->addChild(Probe::create("b", &log), 0);
    parent->addChild(Probe::create("c", &log), 1);
    parent->addChild(Probe::create("back", &log), -1);
    Probe* d = Probe::create("d", &log);
    parent->addChild(d, 0);
    step(0.0f);
    // Negative z draws before the parent, then the z 0 children in the order they were added (b,
    // d), then z 1 (a, c).
    EXPECT_EQ(draws(), (std::vector<std::string>{"back", "parent", "b", "d", "a", "c"}));
    log.clear();
    d->setLocalZOrder(1);
    step(0.0f);
    // Raising d to z 1 puts it after a and c, which were added earlier with the same z.
    EXPECT_EQ(draws(), (std::vector<std::string>{"back", "parent", "b", "a", "c", "d"}));
}

TEST_F(NodeTest, DetachWithoutCleanupExitsAndReattachEntersKeepingScheduling)
{
    Probe* probe = Probe::create("p", &log);
    // The extra retain keeps the probe alive while it is detached; it is released at the end.
    probe->retain();
    scene->addChild(probe);
    probe->scheduleUpdate();
    step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"enter p", "update p", "draw p"}));

    log.clear();
    probe->removeFromParentAndCleanup(false);
    // Detached, the probe logs only exit: update no longer fires and nothing draws.
    step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"exit p"}));

    log.clear();
    scene->addChild(probe);
    step(0.1f);
    // Once reattached, the earlier scheduling resumes without a new scheduleUpdate.
    EXPECT_EQ(log, (std::vector<std::string>{"enter p", "update p", "draw p"}));
    probe->release();
}

TEST_F(NodeTest, RemovedWithCleanupThenReaddedStartsClean)
{
    Probe* probe = Probe::create("p", &log);
    probe->retain();
    scene->addChild(probe);
    probe->scheduleUpdate();
    int fired = 0;
    probe->scheduleOnce([&](float) { ++fired; }, 0.5f, "once");
    probe->runAction(MoveTo::create(1.0f, Vec2(100, 0)));
    auto* listener = EventListenerTouchOneByOne::create();
    listener->retain(); // read after the dispatcher lets go of it
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, probe);

    // Draining the pool first leaves only the scene's reference and this test's own, so after the
    // removal the count is 1.
    AutoreleasePool::getCurrent()->clear();
    probe->removeFromParentAndCleanup(true);
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    EXPECT_EQ(probe->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(listener->isRegistered());

    log.clear();
    scene->addChild(probe);
    // A full second passes the once-callback's 0.5 s, but cleanup unscheduled it, so it never
    // fires and no update is logged.
    step(1.0f);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"enter p", "draw p"}));
    // New work starts and runs normally.
    probe->scheduleUpdate();
    probe->runAction(MoveTo::create(0.5f, Vec2(0, 40)));
    step(0.5f);
    // The new 0.5 s MoveTo finishes within the single 0.5 s step.
    EXPECT_EQ(probe->getPosition(), Vec2(0, 40));
    EXPECT_EQ(log.back(), "draw p");
    EXPECT_NE(std::find(log.begin(), log.end(), "update p"), log.end());
    listener->release();
    probe->release();
}

TEST_F(NodeTest, OpacityCascadesOnlyWhereEnabled)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    scene->addChild(parent);
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setCascadeOpacityEnabled(true);
    child->setOpacity(128);
    parent->setOpacity(128);
    EXPECT_EQ(child->getOpacity(), 128);
    // The child keeps its own opacity of 128, while its displayed opacity is 128*128/255 = 64.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255); // child does not cascade
    child->setCascadeOpacityEnabled(true);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);
    parent->setOpacity(0);
    // A parent opacity of 0 carries down through both cascading levels.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 0);
    // A node added under a cascading parent takes its opacity at once.
    Node* late = Node::create();
    parent->setOpacity(51);
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 51);
    // Detached, it shows its own opacity again.
    late->removeFromParent();
    EXPECT_EQ(late->getDisplayedOpacity(), 255);

    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(255, 0, 128));
    child->setColor(Color3B(128, 255, 255));
    // Colours multiply per channel: 255*128/255 = 128, 0*255/255 = 0, 128*255/255 = 128.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 0, 128));
}

TEST_F(NodeTest, TransformsAnchorScaleRotationAndSpaceConversions)
{
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2.0f);
    scene->addChild(parent);
    Node* child = Node::create();
    child->setContentSize(Size(40, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10, 10);
    parent->addChild(child);

    // The bounding box is in parent space and ignores the parent's scale: position (10,10) minus
    // half of 40 by 20 gives the origin (-10, 0).
    EXPECT_EQ(child->getBoundingBox(), Rect(-10, 0, 40, 20));
    Vec2 world = child->convertToWorldSpace(Vec2(0, 0));
    // Local (0,0) is (-10,0) in parent space; the parent's scale of 2 and position (100,50) turn
    // it into (80,50).
    EXPECT_FLOAT_EQ(world.x, 80.0f);
    EXPECT_FLOAT_EQ(world.y, 50.0f);
    Vec2 local = child->convertToNodeSpace(Vec2(120, 70));
    // World (120,70) is (10,10) in parent space, which is the anchor at local (20,10); the AR
    // variant measures from the anchor, so it gives (0,0).
    EXPECT_FLOAT_EQ(local.x, 20.0f);
    EXPECT_FLOAT_EQ(local.y, 10.0f);
    EXPECT_EQ(child->convertToNodeSpaceAR(Vec2(120, 70)), Vec2(0, 0));

    // Clockwise rotation by 90 degrees about the anchor.
    child->setRotation(90.0f);
    Rect box = child->getBoundingBox();
    // Rotated, the 40 by 20 box becomes 20 by 40 about the anchor at (10,10), with its origin at
    // (0,-10).
    EXPECT_NEAR(box.origin.x, 0.0f, 1e-4);
    EXPECT_NEAR(box.origin.y, -10.0f, 1e-4);
    EXPECT_NEAR(box.size.width, 20.0f, 1e-4);
    EXPECT_NEAR(box.size.height, 40.0f, 1e-4);
    // The top right corner (20, 10 from the anchor) turns to (10, -20).
    Vec2 corner = child->convertToWorldSpace(Vec2(40, 20));
    // In parent space the corner is (10,10) + (10,-20) = (20,-10); doubled and moved by (100,50)
    // it lands at (140,30).
    EXPECT_NEAR(corner.x, 140.0f, 1e-3);
    EXPECT_NEAR(corner.y, 30.0f, 1e-3);

    // A negative scale flips around the anchor.
    child->setRotation(0.0f);
    child->setScaleY(-1.0f);
    EXPECT_EQ(child->getBoundingBox(), Rect(-10, 0, 40, 20));
    // Local (0,0) lies (-20,-10) from the anchor and flips to (-20,10), which is parent (-10,20)
    // and world (80,90); the flipped box covers the same area.
    EXPECT_FLOAT_EQ(child->convertToWorldSpace(Vec2(0, 0)).y, 90.0f);
}

TEST_F(NodeTest, TagsNamesAndLookups)
{
    Node* parent = Node::create();
    Node* tagged = Node::create();
    // The second argument is the z order (3) and the third the tag (123).
    parent->addChild(tagged, 3, 123);
    Node* named = Node::create();
    parent->addChild(named, 0, std::string("LoadingBar"));
    EXPECT_EQ(parent->getChildByTag(123), tagged);
    EXPECT_EQ(tagged->getLocalZOrder(), 3);
    EXPECT_EQ(parent->getChildByName("LoadingBar"), named);
    parent->removeChildByTag(123);
    EXPECT_EQ(parent->getChildByTag(123), nullptr);
    // Removing by tag leaves only the named child.
    EXPECT_EQ(parent->getChildrenCount(), 1u);
}

TEST_F(NodeTest, DrawIsToldTheTransformChangedEvenAfterItWasQueried)
{
    struct FlagProbe : Node {
        std::vector<bool> dirty;
        void draw(Renderer*, const Mat4&, uint32_t flags) override
        {
            dirty.push_back((flags & FLAGS_TRANSFORM_DIRTY) != 0);
        }
    };
    auto* probe = new FlagProbe();
    probe->autorelease();
    scene->addChild(probe);
    step(0.0f);
    // Forces a frame in which nothing changed, so draw still runs and reports a clean transform.
    Director::getInstance()->setNeedsRedraw(); // a frame in which nothing moved
    step(0.0f);
    probe->setPosition(5, 5);
    probe->getBoundingBox(); // computes the transform before the visit
    step(0.0f);
    // A parent's change reaches its children too.
    scene->setPosition(1, 0);
    step(0.0f);
    // The first frame is dirty on entry and the second clean. The third is dirty even though
    // getBoundingBox had already computed the transform, and the fourth is dirty through the
    // parent.
    EXPECT_EQ(probe->dirty, (std::vector<bool>{true, false, true, true}));
}
