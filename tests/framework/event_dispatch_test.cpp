/*
 * Tests how mouse, wheel, key and named custom events from the view reach scene-graph and
 * fixed-priority listeners, and how the NO_BORDER policy maps window points into design space. The
 * fixture starts an empty scene. Each test hangs nodes on it, attaches listeners that append to a
 * shared log, drives the view with presses, moves, scrolls and key events, and compares the log
 * with the expected order. Window points are flipped on y, so in these tests window (x, y) is
 * design (x, 640 - y) when no cropping applies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessView.h"
#include "cocos2d.h"
#include "support/DirectorFixture.h"

using namespace cocos2d;

namespace {

class EventDispatchTest : public fwtest::DirectorFixture {
protected:
    // The base setup must run first because it provides the director. The scene is started before
    // any test adds children, so nodes added to it are running and their listeners are live.
    void SetUp() override
    {
        DirectorFixture::SetUp();
        scene = Scene::create();
        startScene(scene);
        view = director->getOpenGLView();
    }

    // A full-window node with a listener that logs and claims touches.
    EventListenerTouchOneByOne* listen(Node* node, const std::string& name, bool claim, bool swallow)
    {
        // The claim flag is what onTouchBegan returns, so a declining listener never logs moves or
        // ends. Locations are logged in design space and truncated to int, and moves log only the
        // x delta.
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [this, name, claim](Touch* touch, Event*) {
            log.push_back(name + " began " + std::to_string(static_cast<int>(touch->getLocation().x)) + "," +
                          std::to_string(static_cast<int>(touch->getLocation().y)));
            return claim;
        };
        listener->onTouchMoved = [this, name](Touch* touch, Event*) {
            log.push_back(name + " moved " + std::to_string(static_cast<int>(touch->getDelta().x)));
        };
        listener->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + " ended"); };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    // There is no move between press and release, so a claiming listener logs just began and
    // ended.
    void tap(float x, float y)
    {
        view->handleMouseEvent(GLView::MouseEventType::PRESS, x, y);
        view->handleMouseEvent(GLView::MouseEventType::RELEASE, x, y);
    }

    Scene* scene = nullptr;
    GLView* view = nullptr;
    // Tests clear this between phases so each expectation sees only the latest input.
    std::vector<std::string> log;
};

} // namespace

// The child is checked before its parent and the z 5 node before the z 0 node. Because none of the
// three swallows, every claimer gets the touch. The later swallowing node at z 10 then hides all
// of them.
TEST_F(EventDispatchTest, TopmostNodeFirstChildrenBeforeParentAndSwallowingStops)
{
    Node* low = Node::create();
    Node* high = Node::create();
    Node* highChild = Node::create();
    scene->addChild(high, 5);
    scene->addChild(low, 0);
    high->addChild(highChild);
    listen(low, "low", true, false);
    listen(high, "high", true, false);
    listen(highChild, "child", true, false);

    // Window y 630 becomes design y 10 (640 - 630).
    tap(10, 630);
    EXPECT_EQ(log, (std::vector<std::string>{"child began 10,10", "high began 10,10", "low began 10,10",
                                             "child ended", "high ended", "low ended"}));

    log.clear();
    Node* top = Node::create();
    scene->addChild(top, 10);
    listen(top, "top", true, true);
    tap(10, 630);
    EXPECT_EQ(log, (std::vector<std::string>{"top began 10,10", "top ended"}));
}

// Both nodes share z 0, so the one added later is on top and is asked first.
TEST_F(EventDispatchTest, UnclaimedTouchGoesOnAndOnlyClaimersGetMovesAndEnds)
{
    Node* below = Node::create();
    Node* above = Node::create();
    scene->addChild(below);
    scene->addChild(above);
    listen(above, "above", false, true); // declines, so swallowing does not apply
    listen(below, "below", true, true);
    // Window (100, 100) is design (100, 540). The move to x 130 gives the delta of 30 that appears
    // in the log.
    view->handleMouseEvent(GLView::MouseEventType::PRESS, 100, 100);
    view->handleMouseEvent(GLView::MouseEventType::MOVE, 130, 100);
    view->handleMouseEvent(GLView::MouseEventType::MOVE, 130, 100); // no motion, no event
    view->handleMouseEvent(GLView::MouseEventType::RELEASE, 130, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"above began 100,540", "below began 100,540", "below moved 30",
                                             "below ended"}));
}

// A second press while the first touch is still open cancels that touch and begins a new one. The
// extra release then finds no open touch.
TEST_F(EventDispatchTest, PressWithoutTheLastReleaseCancelsTheOpenTouch)
{
    Node* node = Node::create();
    scene->addChild(node);
    EventListenerTouchOneByOne* listener = listen(node, "n", true, true);
    listener->onTouchCancelled = [this](Touch*, Event*) { log.push_back("n cancelled"); };
    view->handleMouseEvent(GLView::MouseEventType::PRESS, 10, 10);
    view->handleMouseEvent(GLView::MouseEventType::PRESS, 20, 20); // the release was lost
    view->handleMouseEvent(GLView::MouseEventType::RELEASE, 20, 20);
    view->handleMouseEvent(GLView::MouseEventType::RELEASE, 20, 20); // nothing open: ignored
    EXPECT_EQ(log, (std::vector<std::string>{"n began 10,630", "n cancelled", "n began 20,620", "n ended"}));
    // After the last release the view holds no touch, so a later press starts fresh.
    EXPECT_FALSE(view->isTouchActive());
}

TEST_F(EventDispatchTest, ListenersOfNodesThatAreNotRunningArePaused)
{
    Node* detached = Node::create();
    // The retain keeps the node alive while no parent holds it, and it is balanced at the end of
    // the test. Its listener stays registered but paused until the node runs.
    detached->retain();
    listen(detached, "detached", true, true);
    Node* attached = Node::create();
    scene->addChild(attached);
    listen(attached, "attached", true, false);
    tap(1, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"attached began 1,639", "attached ended"}));

    log.clear();
    // At z 1 and swallowing, the now-running node hides the node below it from the tap.
    scene->addChild(detached, 1);
    tap(1, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"detached began 1,639", "detached ended"}));

    log.clear();
    // Removing the node without cleanup keeps its listener registered, and the node's return to a
    // non-running state pauses that listener again.
    detached->removeFromParentAndCleanup(false);
    tap(1, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"attached began 1,639", "attached ended"}));
    detached->release();
}

TEST_F(EventDispatchTest, NodeRemovedAndReleasedInsideItsOwnCallbackIsSafe)
{
    Node* popup = Node::create();
    scene->addChild(popup, 1);
    Node* below = Node::create();
    scene->addChild(below);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Captures by reference, so popup is used after its removal inside the callback. The second
    // log line shows the node can still be queried there.
    listener->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("popup began");
        popup->removeFromParentAndCleanup(true); // drops the last reference
        log.push_back("popup still usable: " + std::to_string(popup->getChildrenCount()));
        return true;
    };
    listener->onTouchEnded = [&](Touch*, Event*) { log.push_back("popup ended"); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, popup);
    listen(below, "below", true, false);
    // Clearing the pool drops the reference from create(), leaving the scene's child reference as
    // the last one, so the removal in the callback releases it.
    AutoreleasePool::getCurrent()->clear(); // the scene holds the only reference

    tap(5, 5);
    // The claimed, swallowing touch does not leak to the node below, and
    // the removed listener gets no end.
    EXPECT_EQ(log, (std::vector<std::string>{"popup began", "popup still usable: 0"}));
    log.clear();
    // With the popup gone, the next tap reaches the node below it.
    tap(5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"below began 5,635", "below ended"}));
}

TEST_F(EventDispatchTest, ListenerRemovingAnotherDuringDispatchStopsItsDelivery)
{
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(b);
    scene->addChild(a, 1);
    EventListenerTouchOneByOne* lb = listen(b, "b", true, false);
    auto* la = EventListenerTouchOneByOne::create();
    // Declines the touch, yet b never sees it because b's listener is removed mid-dispatch. The
    // listener added here does not join the touch already in flight.
    la->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("a began");
        director->getEventDispatcher()->removeEventListener(lb);
        // Added during dispatch: starts with the next event.
        listen(a, "a2", true, false);
        return false;
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(la, a);
    tap(5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"a began"}));
    log.clear();
    // Removing la leaves a2 as the only listener on a. b's listener is already gone, so the tap
    // reaches a2 alone.
    director->getEventDispatcher()->removeEventListener(la);
    tap(5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"a2 began 5,635", "a2 ended"}));
}

// Scene-graph listeners run before one with fixed priority 1, so the observer sees each key first.
// The expected values are up's code from the observer and then offset by 1000 from the other
// listener, then down's release negated by the other listener alone, since the observer has no
// release handler. Escape appears once, because the observer stops it there.
TEST_F(EventDispatchTest, KeyboardListenersAllSeeKeysUntilOneStopsPropagation)
{
    Node* node = Node::create();
    scene->addChild(node);
    std::vector<int> seen;
    auto* observer = EventListenerKeyboard::create();
    observer->onKeyPressed = [&](EventKeyboard::KeyCode code, Event* event) {
        seen.push_back(static_cast<int>(code));
        if (code == EventKeyboard::KeyCode::KEY_ESCAPE)
            event->stopPropagation();
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(observer, node);
    auto* other = EventListenerKeyboard::create();
    other->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) { seen.push_back(1000 + static_cast<int>(code)); };
    other->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) { seen.push_back(-static_cast<int>(code)); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(other, 1);

    view->handleKeyEvent(EventKeyboard::KeyCode::KEY_UP_ARROW, true);
    view->handleKeyEvent(EventKeyboard::KeyCode::KEY_DOWN_ARROW, false);
    view->handleKeyEvent(EventKeyboard::KeyCode::KEY_ESCAPE, true);
    EXPECT_EQ(seen, (std::vector<int>{28, 1028, -29, 6}));
    // A fixed-priority listener is not tied to a node, so it is removed by hand.
    director->getEventDispatcher()->removeEventListener(other);
}

TEST_F(EventDispatchTest, CustomEventsReachListenersByName)
{
    int resized = 0;
    void* received = nullptr;
    auto* listener = director->getEventDispatcher()->addCustomEventListener(GLView::EVENT_WINDOW_RESIZED,
                                                                            [&](EventCustom* event) {
                                                                                ++resized;
                                                                                received = event->getUserData();
                                                                            });
    int payload = 7;
    // A name that matches no listener reaches nothing, so the count stays 0.
    director->getEventDispatcher()->dispatchCustomEvent("other");
    // The user-data pointer reaches the listener unchanged.
    director->getEventDispatcher()->dispatchCustomEvent(GLView::EVENT_WINDOW_RESIZED, &payload);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(received, &payload);
    director->getEventDispatcher()->removeEventListener(listener);
}

// NO_BORDER scales by the larger of the two frame-to-design ratios, so the design area covers the
// whole window and the overflow is cropped evenly on both sides. For 1920x640 the ratios are 2 and
// 1. Scaling by 2 shows 960x320 of the design, centred at y origin (640 - 320) / 2 = 160. Window
// (0, 0), the top-left, then maps to design y 160 + 320 = 480.
TEST(GLViewGeometryTest, NoBorderCropsAndMapsWindowPointsToDesignSpace)
{
    struct Case {
        float frameW, frameH;
        Size visible;
        Vec2 origin;
        Vec2 windowPoint, designPoint;
    };
    const Case cases[] = {
        {960, 640, Size(960, 640), Vec2(0, 0), Vec2(0, 0), Vec2(0, 640)},
        {1920, 1280, Size(960, 640), Vec2(0, 0), Vec2(1920, 1280), Vec2(960, 0)},
        // Wider window: full width, top and bottom cropped.
        {1920, 640, Size(960, 320), Vec2(0, 160), Vec2(0, 0), Vec2(0, 480)},
        // Taller window: full height, sides cropped.
        {480, 640, Size(480, 640), Vec2(240, 0), Vec2(240, 320), Vec2(480, 320)},
    };
    for (const Case& c : cases) {
        // For 480x640 the scale is 1 and the visible area is 480 wide, with origin x (960 - 480) /
        // 2 = 240. Window (240, 320) maps to design (480, 320).
        fwtest::HeadlessView* view = fwtest::HeadlessView::create(c.frameW, c.frameH);
        view->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
        EXPECT_EQ(view->getVisibleSize(), c.visible) << c.frameW << "x" << c.frameH;
        EXPECT_EQ(view->getVisibleOrigin(), c.origin) << c.frameW << "x" << c.frameH;
        EXPECT_EQ(view->convertWindowToDesign(c.windowPoint.x, c.windowPoint.y), c.designPoint)
            << c.frameW << "x" << c.frameH;
    }
    // Releases the views created above, because no fixture pool clears them.
    AutoreleasePool::getCurrent()->clear();
}

namespace {

// What a pinch handler sees: per event, its code and each touch's id,
// location and movement.
struct TouchRecord {
    EventTouch::EventCode code;
    int id;
    Vec2 location;
    Vec2 delta;
};

} // namespace

// One whole wheel step acts out a two-finger pinch centred on the pointer. The fingers sit
// diagonally at minus and plus an offset, begin and move at once, and lift after
// kPinchHoldSeconds.
TEST_F(EventDispatchTest, WheelStepsArePinchesAboutThePointer)
{
    std::vector<std::size_t> eventSizes;
    std::vector<TouchRecord> records;
    Node* node = Node::create();
    node->setContentSize(Size(960, 640));
    scene->addChild(node);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setMultiTouch(true);
    auto record = [&](EventTouch::EventCode code) {
        // Returning true claims each finger, so both get their moves and ends.
        return [&records, &eventSizes, code](Touch* touch, Event* event) {
            records.push_back({code, touch->getID(), touch->getLocation(), touch->getDelta()});
            eventSizes.push_back(static_cast<EventTouch*>(event)->getTouches().size());
            return true;
        };
    };
    listener->onTouchBegan = record(EventTouch::EventCode::BEGAN);
    // The move, end and cancel handlers return void, so each wrapper drops the recorder's bool.
    listener->onTouchMoved = [f = record(EventTouch::EventCode::MOVED)](Touch* t, Event* e) { f(t, e); };
    listener->onTouchEnded = [f = record(EventTouch::EventCode::ENDED)](Touch* t, Event* e) { f(t, e); };
    listener->onTouchCancelled = [f = record(EventTouch::EventCode::CANCELLED)](Touch* t, Event* e) { f(t, e); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    auto codes = [&records] {
        std::vector<EventTouch::EventCode> out;
        for (const TouchRecord& r : records)
            out.push_back(r.code);
        return out;
    };
    using Code = EventTouch::EventCode;

    const float near = GLView::kPinchNearOffset;
    const float far = GLView::kPinchFarOffset;
    // Window (300, 140) is design (300, 500).
    for (bool up : {true, false}) {
        SCOPED_TRACE(up ? "wheel up" : "wheel down");
        records.clear();
        eventSizes.clear();
        view->handleMouseScroll(300, 140, up ? 1.0f : -1.0f);
        // Down and moved at once; lifted after the hold.
        ASSERT_EQ(records.size(), 4u);
        EXPECT_TRUE(view->isPinchActive());
        // At 0.8 of the hold nothing lifts. The next 0.4 takes the total past the hold, and both
        // fingers end.
        step(GLView::kPinchHoldSeconds * 0.8f);
        EXPECT_EQ(records.size(), 4u);
        step(GLView::kPinchHoldSeconds * 0.4f);
        ASSERT_EQ(records.size(), 6u);
        EXPECT_FALSE(view->isPinchActive());
        for (std::size_t n : eventSizes)
            EXPECT_EQ(n, 2u); // both fingers in every event, as a real pinch
        const Code phases[3] = {Code::BEGAN, Code::MOVED, Code::ENDED};
        // Wheel up moves the fingers from the near offset to the far one, spreading them apart,
        // and wheel down does the reverse.
        const float from = up ? near : far;
        const float to = up ? far : near;
        for (int phase = 0; phase < 3; ++phase)
            for (int finger = 0; finger < 2; ++finger) {
                // Records come in phase order with finger 0 then finger 1, so phase p, finger f
                // sits at index 2p + f.
                const TouchRecord& r = records[static_cast<std::size_t>(phase * 2 + finger)];
                // Finger 0 sits below and left of the pointer, and finger 1 sits above and right.
                const float side = finger == 0 ? -1.0f : 1.0f;
                const float offset = phase == 0 ? from : to;
                EXPECT_EQ(r.code, phases[phase]);
                EXPECT_EQ(r.id, GLView::kPinchTouchIds[finger]);
                EXPECT_NEAR(r.location.x, 300 + side * offset, 1e-3);
                EXPECT_NEAR(r.location.y, 500 + side * offset, 1e-3);
                if (phase == 1) {
                    // Apart for wheel up, together for wheel down.
                    EXPECT_NEAR(r.delta.x, side * (to - from), 1e-3);
                    EXPECT_NEAR(r.delta.y, side * (to - from), 1e-3);
                }
            }
    }
    EXPECT_NE(GLView::kPinchTouchIds[0], 0); // not the mouse's touch
    EXPECT_NE(GLView::kPinchTouchIds[1], 0);

    // Fractions add up to whole steps; a change of direction starts afresh.
    records.clear();
    // Half a step is held back. The -0.75 reverses direction and drops it, and the next 0.5
    // reverses again, so only the last two halves add up to the one step that starts the pinch
    // below. That pinch stays held.
    view->handleMouseScroll(300, 140, 0.5f);
    EXPECT_TRUE(records.empty());
    view->handleMouseScroll(300, 140, -0.75f);
    EXPECT_TRUE(records.empty());
    view->handleMouseScroll(300, 140, 0.5f);
    view->handleMouseScroll(300, 140, 0.5f);
    EXPECT_EQ(codes(), (std::vector<Code>{Code::BEGAN, Code::BEGAN, Code::MOVED, Code::MOVED}));
    // The next step lifts the fingers first; two steps are two pinches.
    records.clear();
    // The held pinch ends first. Then the two steps each run a pinch, and the second one is left
    // held.
    view->handleMouseScroll(300, 140, -2.0f);
    EXPECT_EQ(codes(), (std::vector<Code>{Code::ENDED, Code::ENDED, Code::BEGAN, Code::BEGAN, Code::MOVED, Code::MOVED,
                                          Code::ENDED, Code::ENDED, Code::BEGAN, Code::BEGAN, Code::MOVED,
                                          Code::MOVED}));
    // A press lifts them too; losing the touch cancels them.
    records.clear();
    // The press lifts the held pinch before the mouse touch, id 0, begins.
    view->handleMouseEvent(GLView::MouseEventType::PRESS, 10, 10);
    EXPECT_EQ(codes(), (std::vector<Code>{Code::ENDED, Code::ENDED, Code::BEGAN}));
    EXPECT_EQ(records.back().id, 0);
    view->handleMouseEvent(GLView::MouseEventType::RELEASE, 10, 10);
    // Starts a held pinch so the cancel below has two fingers to cancel.
    view->handleMouseScroll(300, 140, 1.0f);
    records.clear();
    view->cancelActiveTouch();
    EXPECT_EQ(codes(), (std::vector<Code>{Code::CANCELLED, Code::CANCELLED}));

    // No pinch while the mouse button holds a touch (id 0).
    view->handleMouseEvent(GLView::MouseEventType::PRESS, 10, 10);
    records.clear();
    // With id 0 held, the scroll starts no pinch, so the release that follows ends only the mouse
    // touch.
    view->handleMouseScroll(300, 140, 1.0f);
    EXPECT_TRUE(records.empty());
    view->handleMouseEvent(GLView::MouseEventType::RELEASE, 10, 10);
    EXPECT_EQ(codes(), (std::vector<Code>{Code::ENDED}));
}

TEST_F(EventDispatchTest, AWheelPinchGoesOnlyToListenersThatTakeBothFingers)
{
    // Above puts a modal sibling on top of the listener's node. Around makes the node's parent
    // modal.
    enum class Modal { None, Above, Around };
    struct Case {
        const char* what;
        bool multiTouch;
        Rect area; // the listener's node
        bool claimsSecond;
        Modal modal;
        std::vector<std::string> log;
    };
    const Rect all(0, 0, 960, 640);
    // Window (300, 140) is design (300, 500); wheel up.
    const std::vector<std::string> pinch = {"n began 295,495", "n began 305,505", "n moved -55",
                                            "n moved 55",      "n ended",          "n ended"};
    // A one-touch listener gets nothing. The node starting at x 300 misses finger 0 at x 295, so
    // it gets nothing either. A listener that declines the second finger has its first finger
    // cancelled.
    const Case cases[] = {
        {"a listener of one touch", false, all, true, Modal::None, {}},
        {"a listener of several touches", true, all, true, Modal::None, pinch},
        {"a finger off its node", true, Rect(300, 0, 660, 640), true, Modal::None, {}},
        {"only one finger taken", true, all, false, Modal::None, {"n began 295,495", "n began 305,505", "n cancelled"}},
        {"below a modal node", true, all, true, Modal::Above, {}},
        {"inside a modal node", true, all, true, Modal::Around, pinch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        Node* root = Node::create();
        scene->addChild(root);
        Node* parent = root;
        if (c.modal == Modal::Around) {
            parent = Node::create();
            parent->setModal(true);
            root->addChild(parent);
        }
        Node* node = Node::create();
        node->setPosition(c.area.origin);
        node->setContentSize(c.area.size);
        parent->addChild(node);
        if (c.modal == Modal::Above) {
            Node* modal = Node::create();
            modal->setModal(true);
            root->addChild(modal);
        }
        EventListenerTouchOneByOne* listener = listen(node, "n", true, false);
        listener->setMultiTouch(c.multiTouch);
        if (!c.claimsSecond)
            listener->onTouchBegan = [began = listener->onTouchBegan, count = 0](Touch* t, Event* e) mutable {
                began(t, e);
                return ++count == 1;
            };
        listener->onTouchCancelled = [this](Touch*, Event*) { log.push_back("n cancelled"); };
        view->handleMouseScroll(300, 140, 1.0f);
        // Stepping past the hold delivers the ends of the pinch.
        step(GLView::kPinchHoldSeconds * 1.2f);
        EXPECT_EQ(log, c.log);
        // Detaching the root keeps each case's nodes from catching the next case's pinch.
        root->removeFromParent();
    }
}
