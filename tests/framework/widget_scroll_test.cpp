// ScrollView and ListView driven by scripted drags over stepped frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WidgetFixture.h"

using namespace cocos2d;
using namespace cocos2d::ui;

namespace {

// A 300 x 200 vertical view at (100, 100) over a 300 x 600 container.
class ScrollViewTest : public fwtest::WidgetFixture {
protected:
    // Each ScrollView event is appended to events in arrival order. The container starts at its
    // top end, at y = 200 - 600 = -400.
    void SetUp() override
    {
        WidgetFixture::SetUp();
        scroll = ScrollView::create();
        scroll->setDirection(ScrollView::Direction::VERTICAL);
        scroll->setContentSize(Size(300, 200));
        scroll->setInnerContainerSize(Size(300, 600));
        scroll->setPosition(Vec2(100, 100));
        scroll->addEventListener([this](Ref*, ScrollView::EventType type) { events.push_back(type); });
        scene->addChild(scroll);
    }

    // A button in the container, logging its events.
    Button* addButton(const Vec2& inContainer)
    {
        // Children added to the scroll view go into its inner container, so inContainer is in
        // container coordinates. On screen, x is 100 plus that x, and y is 100 + containerY() plus
        // that y.
        Button* button = Button::create("ButtonUnselected.png", "ButtonSelected.png");
        button->setPosition(inContainer);
        button->addTouchEventListener([this](Ref*, Widget::TouchEventType type) { buttonEvents.push_back(type); });
        scroll->addChild(button);
        return button;
    }

    float containerY() const { return scroll->getInnerContainerPosition().y; }
    // Checks only that the event came at some point, not its order or count.
    bool saw(ScrollView::EventType type) const
    {
        return std::find(events.begin(), events.end(), type) != events.end();
    }

    ScrollView* scroll = nullptr;
    std::vector<ScrollView::EventType> events;
    std::vector<Widget::TouchEventType> buttonEvents;
};

} // namespace

TEST_F(ScrollViewTest, StartsAtTheTopAndChildrenGoIntoTheContainer)
{
    EXPECT_EQ(containerY(), -400);
    Button* button = addButton(Vec2(150, 500));
    EXPECT_EQ(button->getParent(), scroll->getInnerContainer());
    EXPECT_EQ(scroll->getChildrenCount(), 1u);
    // The container is never smaller than the view.
    scroll->setInnerContainerSize(Size(100, 50));
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(300, 200));
    EXPECT_EQ(containerY(), 0);
}

TEST_F(ScrollViewTest, AButtonOutsideTheVisibleAreaIsNotHit)
{
    // At (250, 0) on the screen: below the view's bottom edge (y 100).
    Button* hidden = addButton(Vec2(150, 300));
    // 100 + 150 = 250 across and 100 - 400 + 300 = 0 up.
    ASSERT_EQ(fwtest::WidgetFixture::centreOf(hidden), Vec2(250, 0));
    tap(Vec2(250, 0));
    EXPECT_TRUE(buttonEvents.empty());

    // Scrolled into view it is hit.
    scroll->setInnerContainerPosition(Vec2(0, -200));
    // With the container at -200, the button is at 100 - 200 + 300 = 200 on screen.
    tap(Vec2(250, 100 - 200 + 300));
    EXPECT_EQ(buttonEvents.back(), Widget::TouchEventType::ENDED);
}

TEST_F(ScrollViewTest, ADragThatStartsOnAButtonScrollsAndCancelsTheButton)
{
    Button* button = addButton(Vec2(150, 500));
    // The button at container y 500 is on screen at 100 - 400 + 500 = 200, where the drag starts.
    // Moving 80 points upward takes the container from -400 to -320.
    dragAndHold(Vec2(250, 200), Vec2(250, 280), 10);
    EXPECT_EQ(buttonEvents.front(), Widget::TouchEventType::BEGAN);
    // The button saw the touch begin but was cancelled once the view took it as a scroll, so no
    // ENDED arrives and no highlight remains.
    EXPECT_EQ(buttonEvents.back(), Widget::TouchEventType::CANCELED);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(containerY(), -320);

    // A small wobble stays a tap.
    buttonEvents.clear();
    const Vec2 onButton = fwtest::WidgetFixture::centreOf(button);
    // A 2-point move stays below what the view treats as a scroll, so the button ends normally and
    // the container stays put.
    press(onButton);
    moveTo(onButton + Vec2(0, 2));
    release(onButton + Vec2(0, 2));
    EXPECT_EQ(buttonEvents.back(), Widget::TouchEventType::ENDED);
    EXPECT_EQ(containerY(), -320);
}

TEST_F(ScrollViewTest, AReleaseWhileMovingGoesOnWithInertiaARestingReleaseDoesNot)
{
    // The drag comes to rest before release: the container moves exactly 50, to -350, and stays
    // there.
    dragAndHold(Vec2(250, 150), Vec2(250, 200), 10);
    EXPECT_EQ(containerY(), -350);
    frames(60);
    EXPECT_EQ(containerY(), -350);

    // Released while moving, the container sits at -300 at release and then keeps coasting upward
    // over the following frames.
    drag(Vec2(250, 150), Vec2(250, 200), 10);
    EXPECT_EQ(containerY(), -300);
    frames(10);
    const float coasting = containerY();
    EXPECT_GT(coasting, -300);
    frames(120);
    EXPECT_GT(containerY(), coasting);
    // Coasting stops no later than the bottom end at y 0, and it reports AUTOSCROLL_ENDED when it
    // does.
    EXPECT_LE(containerY(), 0);
    EXPECT_TRUE(saw(ScrollView::EventType::AUTOSCROLL_ENDED));
    EXPECT_FALSE(scroll->isAutoScrolling());
}

TEST_F(ScrollViewTest, BounceLetsTheContainerPastTheEndAtHalfSpeedAndSpringsBack)
{
    // The loop below moves the finger down 100 points, 10 per frame, pulling the content past its
    // top end.
    scroll->setBounceEnabled(true);
    press(Vec2(250, 250));
    frames(1);
    for (int i = 1; i <= 10; ++i) {
        moveTo(Vec2(250, 250 - 10.0f * i));
        frames(1);
    }
    // The first 10 points reach the end at full speed, the other 90 go
    // past it at half speed.
    EXPECT_EQ(containerY(), -400 - 10 - 45);
    EXPECT_TRUE(saw(ScrollView::EventType::BOUNCE_TOP));
    frames(30);
    // Held for 30 frames first, so the release carries no speed and only the spring back runs.
    release(Vec2(250, 150));
    frames(60);
    EXPECT_EQ(containerY(), -400);
    EXPECT_EQ(events.back(), ScrollView::EventType::AUTOSCROLL_ENDED);

    // Without bounce the container stops at the end.
    scroll->setBounceEnabled(false);
    events.clear();
    // The same downward drag without bounce leaves the container pinned at -400 and sends no
    // bounce event.
    drag(Vec2(250, 250), Vec2(250, 150), 10);
    frames(60);
    EXPECT_EQ(containerY(), -400);
    EXPECT_FALSE(saw(ScrollView::EventType::BOUNCE_TOP));
}

// The desktop's wheel over the view: a step at a time, never past an end,
// and only over the view, and only while it takes touches.
TEST_F(ScrollViewTest, AWheelStepScrollsWithinTheEndsOnlyOverTheView)
{
    // handleMouseScroll takes window coordinates with y counted from the top, so the scene y is
    // flipped against the frame height. Positive steps move toward the top end and negative ones
    // toward the bottom, kWheelScrollPoints per step.
    auto wheel = [this](const Vec2& at, float steps) {
        view->handleMouseScroll(at.x, view->getFrameSize().height - at.y, steps);
    };
    const Vec2 middle(250, 200);
    // Already at -400, the top end, so a positive step changes nothing.
    wheel(middle, 1.0f);
    EXPECT_EQ(containerY(), -400) << "at the top already";
    wheel(middle, -1.0f);
    EXPECT_EQ(containerY(), -400 + GLView::kWheelScrollPoints);
    // Twenty steps would go far past y 0, so the container is clamped there.
    wheel(middle, -20.0f);
    EXPECT_EQ(containerY(), 0) << "the bottom end";
    wheel(middle, 2.0f);
    // Two positive steps from 0 go back 2 × kWheelScrollPoints.
    EXPECT_EQ(containerY(), -2 * GLView::kWheelScrollPoints);
    EXPECT_FALSE(view->isPinchActive()) << "taken, not a pinch";

    // x 50 is left of the view's left edge at 100, so the wheel is not taken, and isPinchActive
    // then reports true.
    wheel(Vec2(50, 200), 1.0f);
    EXPECT_EQ(containerY(), -2 * GLView::kWheelScrollPoints) << "beside the view";
    EXPECT_TRUE(view->isPinchActive());
    scroll->setTouchEnabled(false);
    wheel(middle, 1.0f);
    EXPECT_EQ(containerY(), -2 * GLView::kWheelScrollPoints) << "not taking touches";
}

TEST_F(ScrollViewTest, ScrollBarWidthPositionAndColour)
{
    scroll->setScrollBarWidth(2);
    scroll->setScrollBarPositionFromCorner(Vec2(2, 8));
    scroll->setScrollBarColor(Color3B(192, 192, 192));
    LayerColor* bar = scroll->getScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The track is the view height less 8 at each end, 184, scaled by the visible share 200 / 600,
    // giving about 61.3 points.
    const float length = (200 - 16) * 200.0f / 600.0f;
    EXPECT_FLOAT_EQ(bar->getContentSize().width, 2);
    EXPECT_FLOAT_EQ(bar->getContentSize().height, length);
    // The right edge at 300, less the 2-point corner offset and the 2-point width.
    EXPECT_FLOAT_EQ(bar->getPosition().x, 300 - 2 - 2);
    // At the top end the bar sits 8 below the view's top. After scrolling to y 0, the bottom end,
    // it sits 8 above the bottom.
    EXPECT_FLOAT_EQ(bar->getPosition().y, 200 - 8 - length);
    EXPECT_EQ(bar->getColor(), Color3B(192, 192, 192));
    scroll->setInnerContainerPosition(Vec2(0, 0));
    EXPECT_FLOAT_EQ(bar->getPosition().y, 8);

    scroll->setScrollBarEnabled(false);
    EXPECT_FALSE(bar->isVisible());
    scroll->setScrollBarEnabled(true);
    // A container no bigger than the view leaves nothing to scroll, so the bar hides even while
    // enabled.
    scroll->setInnerContainerSize(Size(300, 200));
    EXPECT_FALSE(bar->isVisible());
}

namespace {

// A 100 x 150 list at (400, 200) with magnetic centre snapping.
class ListViewTest : public fwtest::WidgetFixture {
protected:
    // Every test must call this first, since the fixture has no SetUp. Each item is 100 × 30 and
    // tagged with its index, and the margin goes between items.
    void build(int count, float margin = 0)
    {
        list = ListView::create();
        list->setDirection(ScrollView::Direction::VERTICAL);
        list->setBounceEnabled(true);
        list->setScrollBarEnabled(false);
        list->setMagneticType(ListView::MagneticType::CENTER);
        list->setContentSize(Size(100, 150));
        list->setPosition(Vec2(400, 200));
        list->setItemsMargin(margin);
        for (int i = 0; i < count; ++i) {
            Widget* item = Widget::create();
            item->setContentSize(Size(100, 30));
            item->setTag(i);
            list->pushBackCustomItem(item);
        }
        list->addEventListener([this](Ref*, ScrollView::EventType type) { events.push_back(type); });
        scene->addChild(list);
    }

    // Distance of the item's centre from the middle of the view.
    float offCentre(ssize_t index) const
    {
        Widget* item = list->getItem(index);
        // The view's middle on screen is 200 + 150 / 2 = 275; a positive result means the item's
        // centre is above it.
        return fwtest::WidgetFixture::centreOf(item).y - (200 + 75);
    }

    ListView* list = nullptr;
    std::vector<ScrollView::EventType> events;
};

} // namespace

TEST_F(ListViewTest, ItemsHangFromTheTopWithTheirMargins)
{
    build(20, 2);
    EXPECT_EQ(list->getItems().size(), 20u);
    // 20 rows of 30 plus 19 gaps of 2 gives 638, and the first row's top is the container's top.
    EXPECT_EQ(list->getInnerContainerSize().height, 20 * 30 + 19 * 2);
    EXPECT_EQ(list->getItem(0)->getBoundingBox().getMaxY(), 638);
    EXPECT_EQ(list->getItem(1)->getBoundingBox().getMaxY(), 638 - 32);
    EXPECT_EQ(list->getIndex(list->getItem(7)), 7);
    // At the start the view shows container y 488 to 638, centred on 563. Row 2 spans 544 to 574,
    // so it is the centre item.
    EXPECT_EQ(list->getCenterItemInCurrentView()->getTag(), 2);

    // Items leave the list however they are removed.
    list->removeItem(0);
    // Removing a widget directly, without removeItem, must still drop it from the list; after both
    // removals the first row is the one tagged 2.
    list->getItem(0)->removeFromParent();
    list->forceDoLayout();
    EXPECT_EQ(list->getItems().size(), 18u);
    EXPECT_EQ(list->getItem(0)->getTag(), 2);
    EXPECT_EQ(list->getInnerContainerSize().height, 18 * 30 + 17 * 2);
}

TEST_F(ListViewTest, JumpAndScrollToItemPutItInTheMiddle)
{
    build(20);
    list->jumpToItem(0, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    // The first row can be centred at the list's start, and it stays there through 60 frames, so
    // neither bounce nor snapping pulls it back.
    EXPECT_FLOAT_EQ(offCentre(0), 0);
    frames(60);
    EXPECT_FLOAT_EQ(offCentre(0), 0);

    list->scrollToItem(12, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), 0.5f);
    // A half-second scroll: not there after 15 frames, arrived by 31.
    frames(15);
    EXPECT_NE(offCentre(12), 0);
    frames(16);
    EXPECT_FLOAT_EQ(offCentre(12), 0);
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(12));
    EXPECT_EQ(events.back(), ScrollView::EventType::AUTOSCROLL_ENDED);

    list->jumpToItem(19, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(offCentre(19), 0);
    // A point 31 above the middle while row 19 is centred. Rows are 30 apart, so row 18's centre
    // at 305 is 1 point away.
    const Vec2 inContainer = list->getInnerContainer()->convertToNodeSpace(Vec2(450, 275 + 31));
    EXPECT_EQ(list->getClosestItemToPosition(inContainer, Vec2(0.5f, 0.5f)), list->getItem(18));
}

TEST_F(ListViewTest, TheNearestRowSnapsToTheMiddleAfterADragOrAFlick)
{
    build(20);
    list->jumpToItem(5, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    // 40 points up: row 6 is 10 points from the middle, row 7 20.
    dragAndHold(Vec2(450, 250), Vec2(450, 290), 8);
    EXPECT_FLOAT_EQ(offCentre(6), 10);
    // After the resting release, the list snaps row 6, the nearest, into the middle.
    frames(40);
    EXPECT_NEAR(offCentre(6), 0, 1e-3);
    EXPECT_EQ(events.back(), ScrollView::EventType::AUTOSCROLL_ENDED);

    // Released while moving, this flick coasts past row 6 before snapping, as the index check
    // shows.
    drag(Vec2(450, 250), Vec2(450, 300), 5);
    frames(180);
    Widget* centre = list->getCenterItemInCurrentView();
    EXPECT_GT(list->getIndex(centre), 6);
    EXPECT_NEAR(offCentre(list->getIndex(centre)), 0, 1e-3);
}

// A list whose rows snap to the middle turns a row a step, to either end.
TEST_F(ListViewTest, AWheelStepTurnsASnappingListByOneRow)
{
    build(4);
    list->jumpToItem(1, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    // x 450 and y 275 are the list's centre, flipped into window coordinates as in the scroll-view
    // wheel test.
    auto wheel = [this](float steps) { view->handleMouseScroll(450, view->getFrameSize().height - 275, steps); };
    // Each step turns one row; negative steps go toward later rows.
    wheel(-1.0f);
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(2));
    EXPECT_FLOAT_EQ(offCentre(2), 0);
    // Three steps from row 2 stop at row 3, the last; five the other way stop at row 0.
    wheel(-3.0f);
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(3)) << "the last row";
    EXPECT_FLOAT_EQ(offCentre(3), 0);
    wheel(5.0f);
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(0)) << "the first row";
    EXPECT_FLOAT_EQ(offCentre(0), 0);
    EXPECT_EQ(events.back(), ScrollView::EventType::AUTOSCROLL_ENDED);
}

TEST_F(ListViewTest, AShortListBouncesAtTheBottomAndRestsWithItsLastRowInTheMiddle)
{
    // Three 30-point rows make 90, shorter than the 150-point view.
    build(3);
    list->jumpToItem(0, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(offCentre(0), 0);
    // Far up: past the last row.
    press(Vec2(450, 210));
    frames(1);
    for (int i = 1; i <= 10; ++i) {
        moveTo(Vec2(450, 210 + 12.0f * i));
        frames(1);
    }
    EXPECT_NE(std::find(events.begin(), events.end(), ScrollView::EventType::BOUNCE_BOTTOM), events.end());
    frames(30);
    release(Vec2(450, 330));
    frames(60);
    // Released at rest after 30 frames, the list springs back and snaps so the last row sits in
    // the middle.
    EXPECT_NEAR(offCentre(2), 0, 1e-3);
    EXPECT_EQ(events.back(), ScrollView::EventType::AUTOSCROLL_ENDED);
}

TEST_F(ListViewTest, AHandlerThatScrollsOnReleaseIsNotOverridden)
{
    build(20);
    list->jumpToItem(5, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    // The listener starts its own scroll on ENDED, and the list's snapping must not replace it.
    list->addTouchEventListener([this](Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED)
            list->scrollToItem(7, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), 0.5f);
    });
    // A plain tap with no drag. After 40 frames, row 7 must be centred rather than the row under
    // the tap.
    tap(Vec2(450, 230));
    frames(40);
    EXPECT_NEAR(offCentre(7), 0, 1e-3);
    // The touch end position is still recorded when the handler starts a new scroll.
    EXPECT_NE(list->getTouchEndPosition(), Vec2::ZERO);
}
