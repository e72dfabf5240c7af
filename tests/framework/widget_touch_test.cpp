// Widget touch handling and looks, driven by scripted mouse input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WidgetFixture.h"

using namespace cocos2d;
using namespace cocos2d::ui;

namespace {

// Names each event so a sequence of events can be compared as a vector of strings; "?" covers any
// value outside the four listed.
const char* typeName(Widget::TouchEventType type)
{
    switch (type) {
    case Widget::TouchEventType::BEGAN:
        return "BEGAN";
    case Widget::TouchEventType::MOVED:
        return "MOVED";
    case Widget::TouchEventType::ENDED:
        return "ENDED";
    case Widget::TouchEventType::CANCELED:
        return "CANCELED";
    }
    return "?";
}

class WidgetTouchTest : public fwtest::WidgetFixture {
protected:
    // A 200 x 60 nine-slice button centred at (480, 320).
    Button* addButton()
    {
        // Three images give the normal, pressed and disabled looks; nine-slice lets the 200 x 60
        // content size stand instead of the image size.
        Button* button = Button::create("ButtonUnselected.png", "ButtonSelected.png", "ButtonDisabled.png");
        button->setScale9Enabled(true);
        button->setContentSize(Size(200, 60));
        button->setPosition(Vec2(480, 320));
        scene->addChild(button);
        // Logged before returning, so every button made here reports into events.
        logEvents(button);
        return button;
    }

    void logEvents(Widget* widget)
    {
        // All widgets passed here append to the one events vector, so an empty vector after
        // several taps means none of them received any event.
        widget->addTouchEventListener([this](Ref*, Widget::TouchEventType type) { events.push_back(typeName(type)); });
    }

    std::vector<std::string> events;
};

} // namespace

TEST_F(WidgetTouchTest, EndedOnlyWhenReleasedInsideOtherwiseCanceled)
{
    addButton();
    // The button covers x 380 to 580 and y 290 to 350; the drag ends at (520, 330), inside, so
    // ENDED follows two MOVED events from the two steps.
    drag(Vec2(480, 320), Vec2(520, 330), 2);
    EXPECT_EQ(events, (std::vector<std::string>{"BEGAN", "MOVED", "MOVED", "ENDED"}));

    events.clear();
    // (700, 320) lies right of x 580, so releasing there gives CANCELED.
    drag(Vec2(480, 320), Vec2(700, 320), 2);
    EXPECT_EQ(events, (std::vector<std::string>{"BEGAN", "MOVED", "MOVED", "CANCELED"}));

    // Out and back in again counts as inside.
    events.clear();
    // Only the release point decides: leaving the bounds on the way does not cancel.
    press(Vec2(480, 320));
    moveTo(Vec2(800, 500));
    moveTo(Vec2(490, 330));
    release(Vec2(490, 330));
    EXPECT_EQ(events.back(), "ENDED");

    events.clear();
    // (100, 100) is outside the button, so no BEGAN starts and nothing follows.
    tap(Vec2(100, 100));
    EXPECT_TRUE(events.empty());
}

TEST_F(WidgetTouchTest, HighlightIsClearedBeforeEndedAndAHandlerMayKeepIt)
{
    Button* button = addButton();
    std::vector<bool> highlightedInHandler;
    // Reads the highlight from inside the handler: set at BEGAN, already cleared when ENDED runs,
    // and set again there.
    button->addTouchEventListener([&](Ref* sender, Widget::TouchEventType type) {
        auto* pressed = static_cast<Button*>(sender);
        if (type == Widget::TouchEventType::BEGAN) {
            EXPECT_TRUE(pressed->isHighlighted());
        }
        if (type == Widget::TouchEventType::ENDED) {
            highlightedInHandler.push_back(pressed->isHighlighted());
            pressed->setHighlighted(true);
        }
    });
    tap(Vec2(480, 320));
    ASSERT_EQ(highlightedInHandler.size(), 1u);
    EXPECT_FALSE(highlightedInHandler[0]);
    // The highlight set inside the ENDED handler is not undone after the handler returns.
    EXPECT_TRUE(button->isHighlighted());
    // The pressed image stays shown.
    EXPECT_EQ(button->getVirtualRenderer(), button->getChildren().at(1));
    EXPECT_TRUE(button->getVirtualRenderer()->isVisible());
}

TEST_F(WidgetTouchTest, DisabledInvisibleOrTouchDisabledWidgetsAreNotHit)
{
    Button* button = addButton();
    // The second button sits under a plain Node so that hiding an ancestor, not the widget itself,
    // is what is tested.
    Node* parent = Node::create();
    scene->addChild(parent);
    Button* hidden = Button::create("ButtonUnselected.png");
    hidden->setPosition(Vec2(100, 100));
    parent->addChild(hidden);
    logEvents(hidden);

    // Three taps, each under one condition: disabled, touch disabled, and inside an invisible
    // parent; none may log an event.
    button->setEnabled(false);
    tap(Vec2(480, 320));
    button->setEnabled(true);
    button->setTouchEnabled(false);
    tap(Vec2(480, 320));
    parent->setVisible(false);
    tap(Vec2(100, 100));
    EXPECT_TRUE(events.empty());

    // Restoring touch shows the listener still works, so the empty log came from the conditions
    // above.
    button->setTouchEnabled(true);
    tap(Vec2(480, 320));
    EXPECT_EQ(events.back(), "ENDED");
}

TEST_F(WidgetTouchTest, WidgetsSwallowTouchesFromWidgetsBelow)
{
    Button* below = addButton();
    // Added after the first button at the same point, so it lies above it and its listener gets
    // the tap first.
    Button* above = Button::create("ButtonUnselected.png");
    above->setPosition(Vec2(480, 320));
    scene->addChild(above);
    int aboveEnded = 0;
    above->addTouchEventListener([&](Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED)
            ++aboveEnded;
    });
    tap(Vec2(480, 320));
    EXPECT_EQ(aboveEnded, 1);
    // The button below logged nothing: the upper one swallowed the touch.
    EXPECT_TRUE(events.empty());
    (void)below;
}

TEST_F(WidgetTouchTest, AWidgetRemovedWithCleanupAndAddedAgainTakesTouches)
{
    Button* button = addButton();
    // retain keeps the button alive while it has no parent; removal with cleanup must not leave it
    // deaf once it is added back.
    button->retain();
    button->removeFromParentAndCleanup(true);
    scene->addChild(button);
    // Balances retain; the scene now holds the button.
    button->release();
    tap(Vec2(480, 320));
    EXPECT_EQ(events, (std::vector<std::string>{"BEGAN", "ENDED"}));
}

TEST_F(WidgetTouchTest, LooksOfPressedZoomedAndNotBrightButtons)
{
    // No pressed image: the normal image and the title grow by the zoom
    // scale while pressed.
    Button* zoomed = Button::create("ButtonUnselected.png");
    // Without a pressed image, highlight scales the normal image from 1.0 to 1.1 and the title by
    // the same factor, from its own 0.5 to 0.55; clearing the highlight restores both.
    zoomed->setTitleText("Zoom");
    zoomed->getTitleRenderer()->setScale(0.5f);
    scene->addChild(zoomed);
    zoomed->setHighlighted(true);
    EXPECT_FLOAT_EQ(zoomed->getVirtualRenderer()->getScale(), 1.1f);
    EXPECT_FLOAT_EQ(zoomed->getTitleRenderer()->getScale(), 0.55f);
    zoomed->setHighlighted(false);
    EXPECT_FLOAT_EQ(zoomed->getVirtualRenderer()->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(zoomed->getTitleRenderer()->getScale(), 0.5f);

    // Not bright without a disabled image: the normal image in grey.
    auto* normal = static_cast<Sprite*>(zoomed->getVirtualRenderer());
    // Without a disabled image, not bright gives the normal sprite a program state for the grey
    // look and keeps it visible; bright again removes it.
    zoomed->setBright(false);
    EXPECT_NE(normal->getProgramState(), nullptr);
    EXPECT_TRUE(normal->isVisible());
    zoomed->setBright(true);
    EXPECT_EQ(normal->getProgramState(), nullptr);

    // With a disabled image, that image.
    Button* button = addButton();
    // With a disabled image, that sprite is shown without a program state and exactly one of the
    // first three children is visible.
    button->setBright(false);
    Node* disabled = button->getVirtualRenderer();
    EXPECT_TRUE(disabled->isVisible());
    EXPECT_EQ(static_cast<Sprite*>(disabled)->getProgramState(), nullptr);
    int visible = 0;
    for (int i = 0; i < 3; ++i)
        visible += button->getChildren().at(i)->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 1);

    // Bright again while highlighted shows the pressed look.
    button->setHighlighted(true);
    button->setBright(true);
    EXPECT_EQ(button->getVirtualRenderer(), button->getChildren().at(1));
    EXPECT_TRUE(button->getVirtualRenderer()->isVisible());
}

TEST_F(WidgetTouchTest, ContentAdaptationFollowsImagesAndTitles)
{
    Button* imageButton = Button::create("ButtonUnselected.png");
    // By default the content size follows the normal image and a setContentSize call leaves it
    // unchanged.
    const Size image = imageButton->getNormalTextureSize();
    ASSERT_GT(image.width, 0);
    EXPECT_EQ(imageButton->getContentSize(), image);
    imageButton->setContentSize(Size(300, 80));
    EXPECT_EQ(imageButton->getContentSize(), image);

    // Turning adaptation off applies the last requested 300 x 80 to both the widget and its
    // renderer; turning it on returns to the image size.
    imageButton->ignoreContentAdaptWithSize(false);
    EXPECT_EQ(imageButton->getContentSize(), Size(300, 80));
    EXPECT_EQ(imageButton->getVirtualRenderer()->getContentSize(), Size(300, 80));
    imageButton->ignoreContentAdaptWithSize(true);
    EXPECT_EQ(imageButton->getContentSize(), image);

    // Nine-slice turns adaptation off; turning it off again restores it.
    imageButton->setScale9Enabled(true);
    imageButton->setContentSize(Size(354, 32));
    EXPECT_EQ(imageButton->getContentSize(), Size(354, 32));
    imageButton->setScale9Enabled(false);
    EXPECT_EQ(imageButton->getContentSize(), image);

    // A title-only button is as large as its title.
    Button* titled = Button::create();
    titled->setTitleFontSize(20);
    titled->setTitleText("SSID+");
    const Size title = titled->getTitleRenderer()->getContentSize();
    EXPECT_GT(title.width, 0);
    EXPECT_EQ(titled->getContentSize(), title);
    titled->setTitleText("SSID+ longer");
    EXPECT_GT(titled->getContentSize().width, title.width);
    EXPECT_EQ(titled->getTitleRenderer()->getPosition(),
              Vec2(titled->getContentSize().width / 2, titled->getContentSize().height / 2));
}

TEST_F(WidgetTouchTest, ButtonsTellTheImageFilesOfTheirLooks)
{
    Button* button = Button::create("ButtonUnselected.png", "ButtonSelected.png");
    // Each getter reports the file a look was loaded from, an empty name where none was given;
    // loadTextures replaces all three, so the empty pressed name clears the old one.
    EXPECT_EQ(button->getNormalFile().file, "ButtonUnselected.png");
    EXPECT_EQ(button->getPressedFile().file, "ButtonSelected.png");
    EXPECT_EQ(button->getDisabledFile().file, "");
    button->loadTextures("ButtonSelected.png", "", "ButtonDisabled.png");
    EXPECT_EQ(button->getNormalFile().file, "ButtonSelected.png");
    EXPECT_EQ(button->getPressedFile().file, "");
    EXPECT_EQ(button->getDisabledFile().file, "ButtonDisabled.png");
}

TEST_F(WidgetTouchTest, OpacityAndColourCascadeToTheParts)
{
    Button* button = addButton();
    button->setTitleText("OK");
    // Opacity and colour set on the button reach the title and the image as displayed values.
    button->setOpacity(128);
    button->setColor(Color3B(200, 100, 50));
    Node* title = button->getTitleRenderer();
    EXPECT_EQ(title->getDisplayedOpacity(), 128);
    EXPECT_EQ(button->getVirtualRenderer()->getDisplayedOpacity(), 128);
    EXPECT_EQ(button->getVirtualRenderer()->getDisplayedColor(), Color3B(200, 100, 50));

    Layout* group = Layout::create();
    scene->addChild(group);
    // Without cleanup the button moves intact; opacity 0 on the new Layout parent then reaches the
    // title through the button.
    button->removeFromParentAndCleanup(false);
    group->addChild(button);
    group->setOpacity(0);
    EXPECT_EQ(title->getDisplayedOpacity(), 0);
}
