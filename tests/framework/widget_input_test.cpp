// Slider and EditBox: what the user changes is reported, what code sets is
// not; typed text arrives through the window's character input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WidgetFixture.h"

using namespace cocos2d;
using namespace cocos2d::ui;

namespace {

// Builds one 200-point-wide nine-slice slider at 50 % and records in reported the percent carried
// by each change event. The listener also fails the test if any event type other than a percentage
// change arrives.
class SliderTest : public fwtest::WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        slider = Slider::create();
        slider->loadBarTexture("sliderwhite.png");
        slider->loadSlidBallTextures("balldarkblue.png");
        slider->loadProgressBarTexture("sliderlightblue.png");
        slider->setScale9Enabled(true);
        // Keeps the texture's height and sets only the width, so with the centre at x 300 the bar
        // spans x 200 to 400.
        slider->setContentSize(Size(200, slider->getContentSize().height));
        slider->setPosition(Vec2(300, 300));
        // Set before the listener is attached, so this starting value is never recorded.
        slider->setPercent(50);
        slider->addEventListener([this](Ref* sender, Slider::EventType type) {
            EXPECT_EQ(type, Slider::EventType::ON_PERCENTAGE_CHANGED);
            reported.push_back(static_cast<Slider*>(sender)->getPercent());
        });
        scene->addChild(slider);
    }

    Slider* slider = nullptr;
    std::vector<int> reported;
};

} // namespace

TEST_F(SliderTest, UserDragsAreReportedSetPercentIsNot)
{
    // Values set from code must leave reported empty, including -5, which clamps to 0.
    slider->setPercent(80);
    slider->setPercent(-5);
    EXPECT_EQ(slider->getPercent(), 0);
    slider->setPercent(50);
    EXPECT_TRUE(reported.empty());

    // The bar runs from x 200 to 400; the 22-point ball keeps inside it,
    // its centre going from x 211 (0 %) to 389 (100 %).
    press(Vec2(255.5f, 300));
    // The press at 255.5 gives (255.5 - 211) / 178 = 0.25, so 25. This move to x 300 gives 89 /
    // 178 = 0.5, so 50.
    moveTo(Vec2(300, 301));
    // Same x as the previous move, so the percent stays 50 and no second entry is expected.
    moveTo(Vec2(300, 302));
    // x 500 is past the bar's end, so the percent clamps at 100; the release at the same point
    // adds nothing more.
    moveTo(Vec2(500, 300));
    release(Vec2(500, 300));
    EXPECT_EQ(reported, (std::vector<int>{25, 50, 100}));
    EXPECT_EQ(slider->getPercent(), 100);

    // Ball and progress follow the percent; at either end the ball's edge
    // meets the bar's.
    slider->setPercent(30);
    // setPercent(30) must not add a fourth entry.
    EXPECT_EQ(reported.size(), 3u);
    // Children 1 and 2 are taken to be the progress bar and the ball. 11 + 0.3 × 178 = 64.4, so
    // the progress ends at the ball's centre in the slider's own coordinates.
    Node* progress = slider->getChildren().at(1);
    EXPECT_FLOAT_EQ(progress->getContentSize().width, 64.4f);
    Node* ball = slider->getChildren().at(2);
    EXPECT_FLOAT_EQ(ball->getPosition().x, 64.4f);
    slider->setPercent(0);
    EXPECT_FLOAT_EQ(ball->getPosition().x, 11);
    slider->setPercent(100);
    EXPECT_FLOAT_EQ(ball->getPosition().x, 189);

    // Off the bar nothing happens.
    tap(Vec2(250, 400));
    EXPECT_EQ(reported.size(), 3u);
}

TEST_F(SliderTest, TintAndFadeReachEveryPartTheBallIncluded)
{
    const Color3B dim(64, 64, 64);
    slider->setColor(dim);
    slider->setOpacity(128);
    // Walks every descendant depth-first with an explicit stack, so parts nested below direct
    // children are reached too; only visible sprites are checked.
    std::vector<Node*> parts(slider->getChildren().begin(), slider->getChildren().end());
    int sprites = 0;
    while (!parts.empty()) {
        Node* part = parts.back();
        parts.pop_back();
        for (Node* child : part->getChildren())
            parts.push_back(child);
        if (!dynamic_cast<Sprite*>(part) || !part->isVisible())
            continue;
        ++sprites;
        // Displayed colour and opacity are what cascade down from the slider, so a match means the
        // tint and fade reached this part.
        EXPECT_EQ(part->getDisplayedColor(), dim);
        EXPECT_EQ(part->getDisplayedOpacity(), 128);
    }
    EXPECT_GE(sprites, 3) << "bar, progress and ball";
}

TEST_F(SliderTest, ADragOnASliderInAScrollViewMovesOnlyTheSlider)
{
    ScrollView* scroll = ScrollView::create();
    scroll->setContentSize(Size(400, 200));
    scroll->setInnerContainerSize(Size(400, 600));
    scene->addChild(scroll);
    // The retain keeps the slider alive from removeFromParent, which drops the scene's reference,
    // until addChild takes it again; release then leaves the container's hold alone.
    slider->retain();
    slider->removeFromParent();
    // At (200, 100) on the screen, with the container at its top.
    slider->setPosition(Vec2(200, 500));
    scroll->addChild(slider);
    slider->release();
    const float before = scroll->getInnerContainerPosition().y;
    // The bar now runs x 100 to 300, with the ball centre from 111 to 289. Ending at 244.5 gives
    // (244.5 - 111) / 178 = 0.75. The 40 points of vertical travel would scroll the view if the
    // view took the touch.
    drag(Vec2(150, 100), Vec2(244.5f, 140), 5);
    EXPECT_EQ(scroll->getInnerContainerPosition().y, before);
    EXPECT_EQ(slider->getPercent(), 75);
}

namespace {

// Logs each delegate callback as a short string in call order, so tests can check both which
// callbacks came and in what sequence.
class Recorder : public EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox*) override { log.push_back("begin"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { log.push_back("text " + text); }
    void editBoxEditingDidEndWithAction(EditBox*, EditBoxEndAction action) override
    {
        // Only RETURN gets a distinct entry; every other end action logs a plain "end".
        log.push_back(action == EditBoxEndAction::RETURN ? "end return" : "end");
    }
    void editBoxReturn(EditBox*) override { log.push_back("return"); }
    std::vector<std::string> log;
};

class EditBoxTest : public fwtest::WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Created at 16 × 21 and then resized, so the box is 300 × 31 centred on (480, 320), where
        // the tests tap.
        box = EditBox::create(Size(16, 21), "sliderwhite.png");
        box->setContentSize(Size(300, 31));
        box->setPosition(Vec2(480, 320));
        box->setFont("fonts/mplus-TESTFLIGHT-063/mplus-1c-bold.ttf", 16);
        box->setFontColor(Color4B(0, 0, 0, 255));
        box->setPlaceHolder("name");
        box->setInputMode(EditBox::InputMode::SINGLE_LINE);
        box->setDelegate(&recorder);
        scene->addChild(box);
    }

    EditBox* box = nullptr;
    Recorder recorder;
};

} // namespace

TEST_F(EditBoxTest, TakesTypedUtf8AndBackspaceOnlyWhileFocused)
{
    // Nothing has focus yet, so the window's character input goes nowhere.
    type("ignored");
    EXPECT_STREQ(box->getText(), "");

    tap(Vec2(480, 320));
    ASSERT_TRUE(box->isEditing());
    // Multi-byte UTF-8 text. For the expected strings below to match, each backspace must remove a
    // whole character, not a single byte.
    type("Caf\xC3\xA9 \xCE\xBC");
    EXPECT_STREQ(box->getText(), "Caf\xC3\xA9 \xCE\xBC");
    key(EventKeyboard::KeyCode::KEY_BACKSPACE);
    EXPECT_STREQ(box->getText(), "Caf\xC3\xA9 ");
    key(EventKeyboard::KeyCode::KEY_BACKSPACE);
    key(EventKeyboard::KeyCode::KEY_BACKSPACE);
    EXPECT_STREQ(box->getText(), "Caf");
    // Line breaks and tabs are not text in a one-line box.
    view->handleCharInput('\n');
    view->handleCharInput('\t');
    EXPECT_STREQ(box->getText(), "Caf");

    // Return ends editing; after that, typed text is ignored again.
    key(EventKeyboard::KeyCode::KEY_RETURN);
    EXPECT_FALSE(box->isEditing());
    type("x");
    EXPECT_STREQ(box->getText(), "Caf");
    EXPECT_EQ(recorder.log.front(), "begin");
    // Each typed character reports the text so far, so the first change carries only the first
    // letter.
    EXPECT_EQ(recorder.log[1], "text C");
    // The end callback with the RETURN action comes before editBoxReturn, so they are the last two
    // entries in that order.
    EXPECT_EQ(recorder.log[recorder.log.size() - 2], "end return");
    EXPECT_EQ(recorder.log.back(), "return");
}

TEST_F(EditBoxTest, MaximumLengthCountsCharacters)
{
    // The limit counts characters, not bytes: typed characters past the fifth are dropped, and
    // after one backspace only the first of "!?" fits.
    box->setMaxLength(5);
    tap(Vec2(480, 320));
    type("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99\xE3\x82\x88");
    EXPECT_STREQ(box->getText(), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99");
    key(EventKeyboard::KeyCode::KEY_BACKSPACE);
    type("!?");
    EXPECT_STREQ(box->getText(), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7!");
}

TEST_F(EditBoxTest, FocusMovesWithTouchesAndEndsWhenTheBoxLeaves)
{
    EditBox* other = EditBox::create(Size(100, 30), "sliderwhite.png");
    other->setPosition(Vec2(480, 200));
    scene->addChild(other);

    tap(Vec2(480, 320));
    EXPECT_TRUE(box->isEditing());
    tap(Vec2(480, 200));
    EXPECT_FALSE(box->isEditing());
    EXPECT_TRUE(other->isEditing());
    type("b");
    EXPECT_STREQ(other->getText(), "b");
    EXPECT_STREQ(box->getText(), "");

    // (50, 50) hits neither box, and a tap on empty space ends editing.
    tap(Vec2(50, 50));
    EXPECT_FALSE(other->isEditing());

    tap(Vec2(480, 320));
    type("a");
    // Held so the box survives removal and can still be read. Removal with cleanup ends editing
    // but keeps the text, and later typing no longer reaches it.
    box->retain();
    box->removeFromParentAndCleanup(true);
    EXPECT_FALSE(box->isEditing());
    EXPECT_STREQ(box->getText(), "a");
    type("z");
    EXPECT_STREQ(box->getText(), "a");
    box->release();

    // A disabled box takes no focus.
    other->setEnabled(false);
    tap(Vec2(480, 200));
    EXPECT_FALSE(other->isEditing());
}

TEST_F(EditBoxTest, ADragThatScrollsAViewGivesNoFocus)
{
    ScrollView* scroll = ScrollView::create();
    scroll->setContentSize(Size(960, 640));
    scroll->setInnerContainerSize(Size(960, 1000));
    scene->addChild(scroll);
    box->retain();
    box->removeFromParent();
    // The container is 1000 tall in a 640-tall view and starts at y -360, so 680 in it puts the
    // box at (480, 320) on screen, under the drag's start.
    box->setPosition(Vec2(480, 320 + 360));
    scroll->addChild(box);
    box->release();
    // The drag begins on the box and scrolls the container 40 points, so the box has moved and the
    // next tap must aim at its new centre.
    drag(Vec2(480, 320), Vec2(480, 360), 4);
    EXPECT_FALSE(box->isEditing());
    tap(fwtest::WidgetFixture::centreOf(box));
    EXPECT_TRUE(box->isEditing());
}

TEST_F(EditBoxTest, PlaceholderShowsOnlyWhenEmptyAndIdle)
{
    // Children 1 and 2 are taken to be the text label and the placeholder label.
    auto* placeholder = static_cast<Label*>(box->getChildren().at(2));
    auto* text = static_cast<Label*>(box->getChildren().at(1));
    ASSERT_EQ(placeholder->getString(), "name");
    EXPECT_TRUE(placeholder->isVisible());
    tap(Vec2(480, 320));
    EXPECT_FALSE(placeholder->isVisible());
    type("abc");
    EXPECT_EQ(text->getString(), "abc");
    EXPECT_EQ(text->getTextColor(), Color4B(0, 0, 0, 255));
    // Escape ends editing without clearing, so with text present the placeholder stays hidden
    // until setText empties the box.
    key(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_FALSE(placeholder->isVisible());
    box->setText("");
    EXPECT_TRUE(placeholder->isVisible());
}
