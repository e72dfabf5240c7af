/*
 * Exercises the engine against a real window: scenes are rendered and the framebuffer is read back
 * pixel by pixel, the window is resized, mouse input is fed through the view's handlers and GLFW
 * callbacks, iconify is toggled, and a whole Application run loop is driven until the window
 * closes. ClippedNode wraps its children's draw commands in a pair of callback commands that
 * switch the scissor test on and off. ResizeAwareScene counts design-size changes it sees during
 * visits. TestApplication records background and foreground calls so the iconify test can check
 * their order.
 */
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <string>
#include <vector>

#include "WindowFixture.h"
#include "cocos2d.h"

using namespace cocos2d;

namespace {

// Clips its children to a box in points with a pair of callback commands,
// as the pane layers do.
class ClippedNode : public Node {
public:
    // Autoreleased like the framework's own create functions, so the parent that adds it keeps it
    // alive.
    static ClippedNode* create(const Rect& box)
    {
        auto* node = new ClippedNode();
        node->_box = box;
        node->autorelease();
        return node;
    }
    void visit(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        // Both commands are members re-initialised on each visit at the node's global Z, so they
        // sort in visit order: scissor on, the children's commands, then scissor off. The lambdas
        // capture this, so the node must outlive the frame's rendering.
        _begin.init(_globalZOrder);
        _begin.func = [renderer, this]() {
            renderer->setScissorTest(true);
            Director::getInstance()->getOpenGLView()->setScissorInPoints(_box.origin.x, _box.origin.y,
                                                                         _box.size.width, _box.size.height);
        };
        renderer->addCommand(&_begin);
        Node::visit(renderer, transform, flags);
        _end.init(_globalZOrder);
        // Switching the scissor off after the children is what keeps later siblings, such as the
        // magenta square, unclipped.
        _end.func = [renderer]() { renderer->setScissorTest(false); };
        renderer->addCommand(&_end);
    }

private:
    Rect _box;
    CallbackCommand _begin;
    CallbackCommand _end;
};

// Detects a resize the way the main scene does: design size against its
// own content size, once per change.
class ResizeAwareScene : public Scene {
public:
    static ResizeAwareScene* create()
    {
        auto* scene = new ResizeAwareScene();
        scene->init();
        scene->autorelease();
        return scene;
    }
    void visit(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        // A mismatch between design size and the scene's own size resizes the scene and each
        // direct child and counts once; after that the sizes match and later frames count nothing.
        const Size design = Director::getInstance()->getOpenGLView()->getDesignResolutionSize();
        if (!design.equals(getContentSize())) {
            setContentSize(design);
            for (Node* child : getChildren())
                child->setContentSize(design);
            ++resizesSeen;
        }
        Scene::visit(renderer, transform, flags);
    }
    int resizesSeen = 0;
};

class TestApplication : public Application {
public:
    std::vector<std::string> calls;
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override
    {
        // Stopping the director's animation on background halts scheduled updates; the foreground
        // call restarts them.
        calls.push_back("background");
        Director::getInstance()->stopAnimation();
    }
    void applicationWillEnterForeground() override
    {
        calls.push_back("foreground");
        Director::getInstance()->startAnimation();
    }
};

using WindowTest = fwtest::WindowFixture;

// Each channel may differ from the expected value by 2 to allow for rounding in blending.
void expectPixel(const fwtest::FramebufferReader& frame, int x, int y, int r, int g, int b)
{
    const fwtest::Pixel p = frame.at(x, y);
    EXPECT_NEAR(p.r, r, 2) << "at " << x << "," << y;
    EXPECT_NEAR(p.g, g, 2) << "at " << x << "," << y;
    EXPECT_NEAR(p.b, b, 2) << "at " << x << "," << y;
}

} // namespace

TEST_F(WindowTest, ColouredLayersAndAScissoredPairDrawWherePlaced)
{
    ASSERT_EQ(view->getFrameSize(), Size(960, 640));
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
    LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 200, 100);
    green->setPosition(100, 100);
    scene->addChild(green);
    LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 128), 300, 200);
    blue->setPosition(400, 300);
    scene->addChild(blue);
    // A fading group: the child shows at half of its parent's half opacity.
    LayerColor* group = LayerColor::create(Color4B(255, 255, 255, 0), 100, 100);
    group->setPosition(800, 500);
    group->setCascadeOpacityEnabled(true);
    group->setOpacity(128);
    LayerColor* white = LayerColor::create(Color4B(255, 255, 255, 255), 100, 100);
    group->addChild(white);
    scene->addChild(group);
    ClippedNode* clipped = ClippedNode::create(Rect(600, 50, 100, 100));
    LayerColor* yellow = LayerColor::create(Color4B(255, 255, 0, 255), 300, 300);
    yellow->setPosition(550, 0);
    clipped->addChild(yellow);
    scene->addChild(clipped);
    // Drawn after the clipped pair: must not be clipped.
    LayerColor* magenta = LayerColor::create(Color4B(255, 0, 255, 255), 40, 40);
    magenta->setPosition(900, 20);
    scene->addChild(magenta);

    director->runWithScene(scene);
    renderFrame();
    ASSERT_EQ(frame.width(), 960);
    ASSERT_EQ(frame.height(), 640);
    frame.saveIfRequested("layers");

    expectPixel(frame, 50, 50, 255, 0, 0);      // background
    expectPixel(frame, 100, 100, 0, 255, 0);    // green's bottom-left pixel
    expectPixel(frame, 299, 199, 0, 255, 0);    // green's top-right pixel
    expectPixel(frame, 300, 200, 255, 0, 0);    // just outside green
    // Blue at alpha 128 over red gives red 255 x 127/255 = 127 and blue 128.
    expectPixel(frame, 500, 400, 127, 0, 128);  // blue at alpha 128 over red
    expectPixel(frame, 850, 550, 255, 191, 191); // white at 64/255 over red
    // Yellow spans x 550 to 850 and y 0 to 300, but the box is x 600 to 700 and y 50 to 150, so
    // pixels just outside the box show the red background.
    expectPixel(frame, 600, 50, 255, 255, 0);   // scissor box corners
    expectPixel(frame, 699, 149, 255, 255, 0);
    expectPixel(frame, 599, 100, 255, 0, 0);    // yellow outside the box is cut
    expectPixel(frame, 700, 100, 255, 0, 0);
    expectPixel(frame, 650, 150, 255, 0, 0);
    expectPixel(frame, 560, 10, 255, 0, 0);
    expectPixel(frame, 910, 30, 255, 0, 255);   // drawn after the pair, unclipped
    // The end command has run, so the renderer leaves the frame with scissor testing off.
    EXPECT_FALSE(director->getRenderer()->getScissorTest());
}

TEST_F(WindowTest, ResizeReachesTheSceneAndTheViewport)
{
    ResizeAwareScene* scene = ResizeAwareScene::create();
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    director->runWithScene(scene);
    int notified = 0;
    auto* listener = director->getEventDispatcher()->addCustomEventListener(GLView::EVENT_WINDOW_RESIZED,
                                                                            [&](EventCustom*) { ++notified; });
    // Before any resize the design size already equals the scene's content size, so nothing
    // counts.
    renderFrame();
    EXPECT_EQ(scene->resizesSeen, 0);

    // After the window grows to 1100 x 700, design resolution, win size and visible size all
    // follow the frame size with origin zero, and the resize event fires at least once.
    view->setWindowSize(1100, 700);
    ASSERT_TRUE(waitForFrameSize(1100, 700)) << "the window was not resized";
    EXPECT_GE(notified, 1);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(1100, 700));
    EXPECT_EQ(director->getWinSize(), Size(1100, 700));
    EXPECT_EQ(director->getVisibleSize(), Size(1100, 700));
    EXPECT_EQ(director->getVisibleOrigin(), Vec2::ZERO);

    // The first frame after the resize counts it once; the second sees equal sizes and does not.
    renderFrame();
    EXPECT_EQ(scene->resizesSeen, 1);
    renderFrame();
    EXPECT_EQ(scene->resizesSeen, 1);
    ASSERT_EQ(frame.width(), 1100);
    frame.saveIfRequested("resized");
    // Blue in the far corners shows the child layer took the new size and the frame covers the
    // whole window.
    expectPixel(frame, 0, 0, 0, 0, 255);
    expectPixel(frame, 1099, 699, 0, 0, 255);
    expectPixel(frame, 1000, 650, 0, 0, 255);
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(WindowTest, ScriptedPressAndReleaseArriveAsATouchInDesignCoordinates)
{
    Scene* scene = Scene::create();
    Node* target = Node::create();
    scene->addChild(target);
    director->runWithScene(scene);
    renderFrame();
    std::vector<std::string> log;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch* touch, Event*) {
        log.push_back("began " + std::to_string(touch->getID()) + " " +
                      std::to_string(static_cast<int>(touch->getLocation().x)) + "," +
                      std::to_string(static_cast<int>(touch->getLocation().y)));
        return true;
    };
    listener->onTouchMoved = [&](Touch* touch, Event*) {
        log.push_back("moved " + std::to_string(static_cast<int>(touch->getDelta().x)) + "," +
                      std::to_string(static_cast<int>(touch->getDelta().y)));
    };
    listener->onTouchEnded = [&](Touch* touch, Event*) {
        log.push_back("ended " + std::to_string(static_cast<int>(touch->getStartLocation().x)) + "," +
                      std::to_string(static_cast<int>(touch->getStartLocation().y)));
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, target);

    // Window y runs downward, so in the 640-high frame a press at y 40 becomes touch y 640 - 40 =
    // 600; a move with no button held makes no touch.
    view->handleMouseEvent(GLView::MouseEventType::MOVE, 10, 10); // no button: ignored
    view->handleMouseEvent(GLView::MouseEventType::PRESS, 200, 40);
    // Going from (200, 40) to (210, 30) gives delta (10, 10) because y flips; ended reports the
    // start location (200, 600), and the touch ID is 0.
    view->handleMouseEvent(GLView::MouseEventType::MOVE, 210, 30);
    view->handleMouseEvent(GLView::MouseEventType::RELEASE, 210, 30);
    EXPECT_EQ(log, (std::vector<std::string>{"began 0 200,600", "moved 10,10", "ended 200,600"}));
}

TEST_F(WindowTest, AClickActsWhereThePointerWasWhenItHappened)
{
    // GLFW reports a move, then the button; by the time a busy frame
    // handles the button the pointer is elsewhere.
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    renderFrame();
    std::vector<std::string> log;
    auto* listener = EventListenerTouchOneByOne::create();
    auto point = [](const Vec2& p) {
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    };
    listener->onTouchBegan = [&](Touch* touch, Event*) {
        log.push_back("began " + point(touch->getLocation()));
        return true;
    };
    listener->onTouchEnded = [&](Touch* touch, Event*) { log.push_back("ended " + point(touch->getLocation())); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    GLFWwindow* window = view->getWindow();
    // The press uses the last position delivered by the move callback, (200, 40), not the cursor
    // moved meanwhile to (700, 500); release uses the later move to (260, 40).
    view->onGLFWMouseMoveCallBack(window, 200, 40);
    glfwSetCursorPos(window, 700, 500);
    view->onGLFWMouseCallBack(window, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    view->onGLFWMouseMoveCallBack(window, 260, 40);
    view->onGLFWMouseCallBack(window, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"began 200,600", "ended 260,600"}));
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(WindowTest, IconifyEntersBackgroundAndRestoreResumesFrames)
{
    // Created before iconifying so the background and foreground calls land in its log.
    TestApplication app;
    Scene* scene = Scene::create();
    int updates = 0;
    scene->schedule([&](float) { ++updates; }, "count");
    director->runWithScene(scene);
    renderFrame();
    renderFrame();
    const int before = updates;
    EXPECT_GT(before, 0);

    view->handleIconify(true);
    // The repeat adds no second background call, as app.calls below shows.
    view->handleIconify(true); // repeated notifications count once
    renderFrame();
    renderFrame();
    // While iconified no frame runs updates; after restoring, one frame adds exactly one.
    EXPECT_EQ(updates, before);
    view->handleIconify(false);
    renderFrame();
    EXPECT_EQ(updates, before + 1);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"background", "foreground"}));
}

TEST_F(WindowTest, RunLoopEndsWhenTheWindowClosesAfterTheSceneExits)
{
    // run calls initGLContextAttrs before applicationDidFinishLaunching, as the expected log order
    // shows.
    struct LoopApp : Application {
        std::vector<std::string>* log;
        GLViewImpl* window = nullptr;
        explicit LoopApp(std::vector<std::string>* l) : log(l) {}
        void initGLContextAttrs() override { log->push_back("attrs"); }
        bool applicationDidFinishLaunching() override
        {
            log->push_back("launched");
            // Frames of 1/240 s let the three frames pass in about 12.5 ms.
            Director::getInstance()->setAnimationInterval(1.0f / 240.0f);
            struct ClosingScene : Scene {
                std::vector<std::string>* log;
                GLViewImpl* window;
                int frames = 0;
                void update(float) override
                {
                    // Counting before the comparison makes the close request go out during the
                    // third update, which onExit then reports.
                    if (++frames == 3)
                        glfwSetWindowShouldClose(window->getWindow(), GLFW_TRUE);
                }
                void onExit() override
                {
                    log->push_back("scene exit after " + std::to_string(frames) + " frames");
                    Scene::onExit();
                }
            };
            auto* scene = new ClosingScene();
            scene->init();
            scene->autorelease();
            scene->log = log;
            scene->window = static_cast<GLViewImpl*>(Director::getInstance()->getOpenGLView());
            scene->scheduleUpdate();
            Director::getInstance()->runWithScene(scene);
            return true;
        }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    };
    std::vector<std::string> log;
    LoopApp app(&log);
    // run returns 0 only after the window closes and the scene exits, and afterwards the director
    // has no view.
    EXPECT_EQ(app.run(), 0);
    log.push_back("run returned");
    EXPECT_EQ(log, (std::vector<std::string>{"attrs", "launched", "scene exit after 3 frames", "run returned"}));
    EXPECT_EQ(director->getOpenGLView(), nullptr);
}
