// The modal alert: its panel and button layout at the desktop's size class,
// answers by scripted clicks, modality and dismissal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlertViewLayer.h"
#include "HeadlessView.h"
#include "ui/CocosGUI.h"
#include "SceneFixture.h"

using namespace cocos2d;

namespace {

// Remembers every answer, and whether the alert was still on screen then.
class RecordingDelegate : public AlertViewDelegate {
public:
    // The click test uses stillShown to show that the delegate is told while the alert is still
    // attached and visible, before the fade-out removes it.
    void alertViewClickedButton(AlertViewLayer* alert, int index) override
    {
        answers.push_back(index);
        stillShown.push_back(alert->getParent() != nullptr && alert->getOpacity() > 0);
    }
    std::vector<int> answers;
    std::vector<bool> stillShown;
};

class AlertViewTest : public scenetest::SceneFixture {
protected:
    // The base fixture is set up first; each test then gets a fresh empty scene, which is the
    // parent its alerts attach to.
    void SetUp() override
    {
        SceneFixture::SetUp();
        scene = Scene::create();
        startScene(scene);
    }

    AlertViewLayer* show(const std::string& title, const std::string& message, const std::string& cancel,
                         const std::vector<std::string>& others)
    {
        AlertViewLayer* alert = AlertViewLayer::create(title, message, cancel, others);
        // The delegate is set before show, so every answer the alert gives is recorded.
        alert->setDelegate(&delegate);
        alert->show();
        return alert;
    }
    // Panel and background are found through the alert's own tags.
    static Node* panel(AlertViewLayer* alert) { return alert->getChildByTag(AlertViewLayer::kContentTag); }
    static Node* background(AlertViewLayer* alert) { return alert->getChildByTag(AlertViewLayer::kBackgroundTag); }
    // By scanning: the cancel button's tag -1 is the framework's "no tag".
    static ui::Button* button(AlertViewLayer* alert, int tag)
    {
        for (Node* child : panel(alert)->getChildren())
            if (auto* found = dynamic_cast<ui::Button*>(child); found && found->getTag() == tag)
                return found;
        return nullptr;
    }
    // The height of a label of the alert's texts, for expectations.
    static float textHeight(const std::string& text, const std::string& font, float size)
    {
        // Uses the same 354-wide centred box as the alert's texts; RESIZE_HEIGHT makes the content
        // height follow the wrapped text.
        Label* label = Label::createWithTTF(text, font, size, Size(354, 0), TextHAlignment::CENTER);
        label->setOverflow(Label::Overflow::RESIZE_HEIGHT);
        return label->getContentSize().height;
    }
    void click(ui::Button* target)
    {
        const Size size = target->getContentSize();
        // Clicks the button's centre, converted to world space for clickAt.
        clickAt(target->convertToWorldSpace(Vec2(size.width / 2, size.height / 2)));
    }

    Scene* scene = nullptr;
    RecordingDelegate delegate;
};

const std::string kBold = "fonts/mplus-TESTFLIGHT-063/mplus-1c-bold.ttf";
const std::string kRegular = "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf";

TEST_F(AlertViewTest, OneButtonFillsTheRow)
{
    AlertViewLayer* alert = show("Title", "A message", "", {"OK"});
    ASSERT_EQ(alert->getParent(), scene);
    // This layer order keeps the alert above the scene's other children.
    EXPECT_EQ(alert->getLocalZOrder(), 100);
    EXPECT_EQ(background(alert)->getContentSize().width, 384.0f);
    ui::Button* ok = button(alert, 0);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getContentSize(), Size(354, 32));
    EXPECT_EQ(ok->getAnchorPoint(), Vec2(0.5f, 1.0f));
    // The anchor is at the top centre, so x = 177 is half of the 354-wide row.
    EXPECT_FLOAT_EQ(ok->getPositionX(), 177.0f);
    EXPECT_EQ(ok->getTitleText(), "OK");
    // Title, gap 8, message, gap 8, one row of buttons.
    const float h = textHeight("Title", kBold, 18) + 8 + textHeight("A message", kRegular, 16) + 8 + 32;
    EXPECT_FLOAT_EQ(panel(alert)->getContentSize().height, h);
    EXPECT_FLOAT_EQ(background(alert)->getContentSize().height, h + 25);
    EXPECT_EQ(panel(alert)->getPosition(), Vec2(480, 320));
}

TEST_F(AlertViewTest, CancelSharesTheFirstRowWithTheFirstOtherButton)
{
    AlertViewLayer* alert = show("Title", "", "Cancel", {"Yes", "Later"});
    ui::Button* cancel = button(alert, -1);
    ui::Button* yes = button(alert, 0);
    ui::Button* later = button(alert, 1);
    ASSERT_TRUE(cancel && yes && later);
    // Two buttons share one row as 175 + 4 + 175 = 354, so the second starts at 179.
    EXPECT_EQ(cancel->getContentSize(), Size(175, 32));
    EXPECT_EQ(yes->getContentSize(), Size(175, 32));
    EXPECT_EQ(later->getContentSize(), Size(354, 32));
    EXPECT_FLOAT_EQ(cancel->getPositionX(), 0.0f);
    EXPECT_FLOAT_EQ(yes->getPositionX(), 179.0f);
    EXPECT_FLOAT_EQ(cancel->getPositionY(), yes->getPositionY());
    // The row pitch is 36: a button height of 32 plus a row gap of 4.
    EXPECT_FLOAT_EQ(later->getPositionY(), yes->getPositionY() - 36);
    // Title, gap 8, two rows with one row gap.
    EXPECT_FLOAT_EQ(panel(alert)->getContentSize().height, textHeight("Title", kBold, 18) + 8 + 2 * 32 + 4);
}

TEST_F(AlertViewTest, OnlyATitleAndAMessageTallerThanTheWindow)
{
    AlertViewLayer* titleOnly = show("Just a title", "", "", {});
    // With no message and no buttons, the panel is the title alone, and the background adds the
    // same 25 as in the other cases.
    EXPECT_FLOAT_EQ(background(titleOnly)->getContentSize().height, textHeight("Just a title", kBold, 18) + 25);

    std::string longText;
    // 80 lines outgrow the 640-high window, so the background is capped at the window height and
    // the message scrolls inside the panel.
    for (int i = 0; i < 80; ++i)
        longText += "A line of a very long message.\n";
    AlertViewLayer* tall = show("Title", longText, "", {"OK"});
    EXPECT_FLOAT_EQ(background(tall)->getContentSize().height, 640.0f);
    ui::ScrollView* scroller = nullptr;
    for (Node* child : panel(tall)->getChildren())
        if (auto* view = dynamic_cast<ui::ScrollView*>(child))
            scroller = view;
    ASSERT_NE(scroller, nullptr);
    EXPECT_LT(scroller->getContentSize().height, scroller->getInnerContainerSize().height);
    EXPECT_TRUE(scroller->isScrollBarEnabled());
    // The message reads from its first line.
    EXPECT_FLOAT_EQ(scroller->getInnerContainer()->getPositionY(),
                    scroller->getContentSize().height - scroller->getInnerContainerSize().height);
}

TEST_F(AlertViewTest, ClickReportsTheButtonBeforeTheFadeAndRemovesTheAlert)
{
    AlertViewLayer* alert = show("Title", "Message", "Cancel", {"First", "Second"});
    step(0.5f); // faded in
    click(button(alert, 1));
    ASSERT_EQ(delegate.answers, std::vector<int>{1});
    EXPECT_TRUE(delegate.stillShown[0]);
    // 0.2 s after the click the alert is still attached; after 0.4 s and one more zero-length
    // step, no alert is left on the scene.
    step(0.2f);
    EXPECT_EQ(alert->getParent(), scene) << "still fading out";
    step(0.2f);
    step(0.0f);
    for (Node* child : scene->getChildren())
        EXPECT_EQ(dynamic_cast<AlertViewLayer*>(child), nullptr);
}

TEST_F(AlertViewTest, CancelReportsMinusOneAndTouchesNeverReachTheScene)
{
    // Counts touch begins that reach the scene; with the alert up, there must be none, whether the
    // touch lands outside the panel or on a button.
    int sceneTouches = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&sceneTouches](Touch*, Event*) {
        ++sceneTouches;
        return true;
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);

    // An empty title is allowed; the cancel button is still found by its tag -1.
    AlertViewLayer* alert = show("", "Message", "Cancel", {"OK"});
    step(0.5f);
    clickAt(Vec2(10, 10)); // outside the panel
    EXPECT_EQ(sceneTouches, 0);
    EXPECT_TRUE(delegate.answers.empty());
    click(button(alert, -1));
    EXPECT_EQ(delegate.answers, std::vector<int>{-1});
    EXPECT_EQ(sceneTouches, 0);
}

TEST_F(AlertViewTest, ShowBuildsOnceAndEveryDismissalIsReported)
{
    AlertViewLayer* alert = show("Title", "Message", "", {"OK"});
    const size_t children = alert->getChildrenCount();
    // A second show must not build the panel again, so the child count stays at 3.
    alert->show();
    EXPECT_EQ(alert->getChildrenCount(), children);
    EXPECT_EQ(children, 3u);

    // Both dismissals are reported in order, -1 and then 0, with no guard against repeating.
    alert->dismissWithButton(-1);
    alert->dismissWithButton(0);
    EXPECT_EQ(delegate.answers, (std::vector<int>{-1, 0}));
}

TEST_F(AlertViewTest, NoRunningSceneShowsNothing)
{
    // Ending the director leaves no running scene; the headless view gives the director a view
    // without a window, so show has nothing to attach to and builds no children.
    director->end();
    director->setOpenGLView(fwtest::HeadlessView::create());
    AlertViewLayer* alert = AlertViewLayer::create("Title", "", "", {});
    alert->show();
    EXPECT_EQ(alert->getParent(), nullptr);
    EXPECT_EQ(alert->getChildrenCount(), 0u);
}

} // namespace
