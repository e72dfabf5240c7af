// Frames are drawn only when something shown changed: every node setter,
// texture upload, input event and scene change raises the director's
// redraw flag (unchanged values, and nodes hidden or outside the running
// scene, raise nothing), while the scheduler's per-frame update runs
// whether or not a frame is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cocos2d.h"
#include "support/DirectorFixture.h"

using namespace cocos2d;

namespace {

// A node that counts its updates and draws, and can run a change inside
// its own draw.
class CountingNode : public Node {
public:
    static CountingNode* create()
    {
        // Two-step construction: the node is initialised and then autoreleased, so the pool holds
        // its first reference until a parent adopts it.
        auto* node = new CountingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void update(float) override { ++updates; }
    void draw(Renderer*, const Mat4&, uint32_t) override
    {
        // The count goes up before duringDraw runs, so a change made inside the hook belongs to a
        // frame that has already been counted.
        ++draws;
        if (duringDraw)
            duringDraw();
    }

    int updates = 0;
    int draws = 0;
    // Empty unless a test sets it.
    std::function<void()> duringDraw;
};

class Redraw : public fwtest::DirectorFixture {
protected:
    void SetUp() override
    {
        // The scene is built and started (a dt-0 frame), then probe is scheduled, then one more
        // frame is stepped. That frame takes the redraw raised by the new scene and its children,
        // so every test starts with the flag lowered.
        DirectorFixture::SetUp();
        scene = Scene::create();
        probe = CountingNode::create();
        child = Node::create();
        probe->addChild(child);
        scene->addChild(probe);
        startScene(scene);
        probe->scheduleUpdate();
        step(0.016f);
    }

    // Steps one frame and tells whether it was drawn.
    bool stepDraws()
    {
        // Compares the drawn-frame counter across one step. getTotalFrames counts every step,
        // drawn or not.
        const unsigned int before = director->getDrawnFrames();
        step(0.016f);
        return director->getDrawnFrames() != before;
    }

    Scene* scene = nullptr;
    CountingNode* probe = nullptr;
    Node* child = nullptr;
};

TEST_F(Redraw, IdleFramesAreNotDrawnButUpdatesRun)
{
    // Five idle steps each run one update and draw nothing, while the total frame count still
    // rises by five. One setNeedsRedraw then draws exactly one frame.
    const int updates = probe->updates;
    const int draws = probe->draws;
    const unsigned int total = director->getTotalFrames();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(stepDraws());
    EXPECT_EQ(probe->updates, updates + 5);
    EXPECT_EQ(probe->draws, draws);
    EXPECT_EQ(director->getTotalFrames(), total + 5);

    director->setNeedsRedraw();
    EXPECT_TRUE(stepDraws());
    EXPECT_EQ(probe->draws, draws + 1);
    EXPECT_FALSE(stepDraws()) << "one request, one frame";
}

TEST_F(Redraw, NodeChangesRaiseTheFlagAndUnchangedValuesDoNot)
{
    struct Case {
        const char* what;
        std::function<void()> change;
        bool draws;
    };
    // The test owns this reference from new and releases it at the end. The 4 x 4 RGBA buffer is
    // 64 bytes, all 200.
    Texture2D* texture = new Texture2D();
    const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
    ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                      backend::PixelFormat::RGBA8888, 4, 4));
    Sprite* sprite = Sprite::createWithTexture(texture);
    DrawNode* drawNode = DrawNode::create();
    Label* label = Label::createWithTTF("", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12);
    ASSERT_NE(label, nullptr);
    scene->addChild(sprite);
    scene->addChild(drawNode);
    scene->addChild(label);
    // Adding three nodes raises the flag; this step takes it, so the first case starts from idle.
    ASSERT_TRUE(stepDraws());

    // Order matters: each "again" repeats the value just set, the hidden cases rely on the hide
    // before them, "children removed" follows "child added", and the upload rewrites a 2 x 2
    // region at the origin. The other thread is joined before the step, so its request is in place
    // in time.
    const Case cases[] = {
        {"position moved", [&] { child->setPosition(10, 20); }, true},
        {"position again", [&] { child->setPosition(10, 20); }, false},
        {"scale", [&] { child->setScale(2.0f); }, true},
        {"scale again", [&] { child->setScale(2.0f); }, false},
        {"rotation", [&] { child->setRotation(45.0f); }, true},
        {"rotation again", [&] { child->setRotation(45.0f); }, false},
        {"content size", [&] { child->setContentSize(Size(5, 5)); }, true},
        {"hidden", [&] { child->setVisible(false); }, true},
        {"hidden again", [&] { child->setVisible(false); }, false},
        {"moved while hidden", [&] { child->setPosition(30, 40); }, false},
        {"its child moved while it is hidden", [&] { child->addChild(Node::create()); }, false},
        {"shown again", [&] { child->setVisible(true); }, true},
        {"a node outside the scene", [&] { Node::create()->setPosition(5, 5); }, false},
        {"opacity", [&] { probe->setOpacity(100); }, true},
        {"opacity again", [&] { probe->setOpacity(100); }, false},
        {"colour", [&] { child->setColor(Color3B::RED); }, true},
        {"colour again", [&] { child->setColor(Color3B::RED); }, false},
        {"z order", [&] { child->setLocalZOrder(3); }, true},
        {"z order again", [&] { child->setLocalZOrder(3); }, false},
        {"child added", [&] { child->addChild(Node::create()); }, true},
        {"children removed", [&] { child->removeAllChildren(); }, true},
        {"texture rect", [&] { sprite->setTextureRect(Rect(0, 0, 2, 2)); }, true},
        {"texture rect again", [&] { sprite->setTextureRect(Rect(0, 0, 2, 2)); }, false},
        {"texture again", [&] { sprite->setTexture(texture); }, false},
        {"blend function", [&] { sprite->setBlendFunc(BlendFunc::ADDITIVE); }, true},
        {"blend function again", [&] { sprite->setBlendFunc(BlendFunc::ADDITIVE); }, false},
        {"texture upload", [&] { texture->updateWithData(pixels.data(), 0, 0, 2, 2); }, true},
        {"text", [&] { label->setString("A"); }, true},
        {"text emptied", [&] { label->setString(""); }, true},
        {"empty text again", [&] { label->setString(""); }, false},
        {"line drawn", [&] { drawNode->drawLine(Vec2(0, 0), Vec2(5, 5), Color4F::RED); }, true},
        {"cleared", [&] { drawNode->clear(); }, true},
        {"empty cleared", [&] { drawNode->clear(); }, false},
        {"another thread asks", [&] { std::thread([&] { director->setNeedsRedraw(); }).join(); }, true},
    };
    for (const Case& c : cases) {
        c.change();
        // On a mismatch the case's name is reported.
        EXPECT_EQ(stepDraws(), c.draws) << c.what;
    }
    // Releases the reference taken by new.
    texture->release();
}

TEST_F(Redraw, ActionsDrawWhileTheyMoveSomething)
{
    // At 0.016 s per frame the delay covers elapsed 0.016, 0.032 and 0.048. The move spans 0.05 to
    // 0.1 and is stepped at 0.064, 0.080, 0.096 and 0.112, the last reaching (100, 0).
    child->runAction(Sequence::create(DelayTime::create(0.05f), MoveTo::create(0.05f, Vec2(100, 0)), nullptr));
    std::vector<bool> drawn;
    for (int i = 0; i < 8; ++i)
        drawn.push_back(stepDraws());
    // Three frames of delay change nothing; the move draws every frame it
    // runs (its last step lands on the target); then nothing.
    EXPECT_EQ(drawn, (std::vector<bool>{false, false, false, true, true, true, true, false}));
    EXPECT_EQ(child->getPosition(), Vec2(100, 0));
}

TEST_F(Redraw, ChangesMadeWhileDrawingBelongToThatFrame)
{
    // Each draw moves child 1 to the right. The move happens inside the drawn frame and asks for
    // no further frame, so only one draw runs and child ends at (1, 0).
    probe->duringDraw = [&] { child->setPosition(child->getPosition() + Vec2(1, 0)); };
    director->setNeedsRedraw();
    EXPECT_TRUE(stepDraws());
    EXPECT_FALSE(stepDraws());
    EXPECT_EQ(child->getPosition(), Vec2(1, 0));
}

TEST_F(Redraw, InputAndSceneChangesDraw)
{
    GLView* view = director->getOpenGLView();
    ASSERT_NE(view, nullptr);
    // A move without a press draws nothing; a press, a release and a key each draw. Running a new
    // scene draws once, and the frame after it is idle.
    view->handleMouseEvent(GLView::MouseEventType::MOVE, 10, 10);
    EXPECT_FALSE(stepDraws()) << "a pointer moving without a touch changes nothing";
    view->handleMouseEvent(GLView::MouseEventType::PRESS, 10, 10);
    EXPECT_TRUE(stepDraws());
    view->handleMouseEvent(GLView::MouseEventType::RELEASE, 10, 10);
    EXPECT_TRUE(stepDraws());
    view->handleKeyEvent(EventKeyboard::KeyCode::KEY_UP_ARROW, true);
    EXPECT_TRUE(stepDraws());

    director->runWithScene(Scene::create());
    EXPECT_TRUE(stepDraws());
    EXPECT_FALSE(stepDraws());
}

TEST_F(Redraw, TheTraceTellsWhatAskedForEachFrameDrawn)
{
    std::vector<std::string> causes;
    // The trace gets one string per drawn frame: the first request since the last draw, given as
    // "frame N:" and then a call stack. The two setPosition calls give a single entry. N is the
    // total frame count less one, the frame that was just drawn. Passing nullptr turns tracing
    // off.
    director->setRedrawTrace([&causes](const std::string& cause) { causes.push_back(cause); });
    EXPECT_FALSE(stepDraws());
    EXPECT_TRUE(causes.empty()) << "a frame not drawn has no cause";

    child->setPosition(7, 7);
    child->setPosition(8, 8);
    EXPECT_TRUE(stepDraws());
    ASSERT_EQ(causes.size(), 1u) << "one cause, the first, for one frame";
    const std::string& cause = causes.front();
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(cause.rfind("frame " + std::to_string(director->getTotalFrames() - 1) + ":\n", 0), 0u) << cause;
    EXPECT_GE(std::count(cause.begin(), cause.end(), '\n'), 3) << "a call stack: " << cause;

    director->setRedrawTrace(nullptr);
    child->setPosition(9, 9);
    EXPECT_TRUE(stepDraws());
    EXPECT_EQ(causes.size(), 1u);
}

} // namespace
