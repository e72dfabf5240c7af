// Every widget in one scene on a real window: scissor clipping checked
// pixel by pixel, and the frame saved for looking at when
// TREVALO_TEST_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <string>

#include "WindowFixture.h"
#include "extensions/cocos-ext.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;
using namespace cocos2d::ui;

namespace {

const char* const REGULAR = "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf";
const char* const BOLD = "fonts/mplus-TESTFLIGHT-063/mplus-1c-bold.ttf";

class GalleryRows : public extension::TableViewDataSource {
public:
    // Every row is the view's full width and 28 points tall. With 30 cells the container is 840
    // points, against a 150-point view.
    Size cellSizeForTable(extension::TableView* table) override { return Size(table->getViewSize().width, 28); }
    ssize_t numberOfCellsInTableView(extension::TableView*) override { return 30; }
    extension::TableViewCell* tableCellAtIndex(extension::TableView* table, ssize_t idx) override
    {
        // A recycled cell already holds the label (tag 1) and the bar (tag 2). Only a fresh cell
        // builds them, and the code below always refreshes both for the new index.
        extension::TableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = extension::TableViewCell::create();
            Label* label = Label::createWithTTF("", REGULAR, 14);
            label->setAnchorPoint(Vec2(0, 0.5f));
            label->setPosition(Vec2(8, 14));
            label->setTag(1);
            cell->addChild(label);
            LoadingBar* bar = LoadingBar::create("sliderwhite.png");
            bar->setScale9Enabled(true);
            bar->setContentSize(Size(80, 10));
            bar->setPosition(Vec2(180, 14));
            bar->setTag(2);
            cell->addChild(bar);
        }
        // The static_casts rely on tags 1 and 2 being set only on the children built above.
        static_cast<Label*>(cell->getChildByTag(1))->setString("Network " + std::to_string(idx));
        auto* bar = static_cast<LoadingBar*>(cell->getChildByTag(2));
        // (idx*7)%90 stays in 0..89, so the percent lies in 11..100. For example, idx 0 gives 100,
        // idx 12 gives 100-84 = 16, and idx 13 gives 100-1 = 99.
        bar->setPercent(static_cast<float>(100 - (idx * 7) % 90));
        // Colours cycle green, yellow, red by idx%3.
        bar->setColor(idx % 3 == 0 ? Color3B::GREEN : (idx % 3 == 1 ? Color3B::YELLOW : Color3B::RED));
        return cell;
    }
};

class WidgetGalleryTest : public fwtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The current search paths are saved before replacing them, so TearDown can put them back
        // for later tests. "res" comes first, so resource names like "sliderwhite.png" resolve
        // there before the bare path.
        saved = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({"res", ""});
    }
    void TearDown() override
    {
        // The paths are restored before the base teardown, in the reverse order of SetUp.
        FileUtils::getInstance()->setSearchPaths(saved);
        WindowFixture::TearDown();
    }

    // Checks one pixel of the captured frame, allowing ±2 per channel. Each failure message
    // carries the coordinates, so a failing check points at the exact spot.
    void expectPixel(int x, int y, int r, int g, int b)
    {
        const fwtest::Pixel p = frame.at(x, y);
        EXPECT_NEAR(p.r, r, 2) << "at " << x << "," << y;
        EXPECT_NEAR(p.g, g, 2) << "at " << x << "," << y;
        EXPECT_NEAR(p.b, b, 2) << "at " << x << "," << y;
    }

    std::vector<std::string> saved;
};

Text* caption(const std::string& text, const Vec2& position)
{
    Text* label = Text::create(text, BOLD, 14);
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(position);
    label->setTextColor(Color4B(200, 200, 200, 255));
    return label;
}

Button* menuButton(const std::string& title)
{
    Button* button = Button::create("ButtonUnselected.png", "ButtonSelected.png", "ButtonDisabled.png");
    button->setScale9Enabled(true);
    button->setTitleFontName(BOLD);
    button->setTitleFontSize(16);
    button->setTitleText(title);
    button->setTitleColor(Color3B(127, 127, 127));
    // The button is sized from its rendered title plus 16 by 10 of padding. The title must
    // therefore be set before this line.
    button->setContentSize(button->getTitleRenderer()->getContentSize() + Size(16, 10));
    auto* parameter = LinearLayoutParameter::create();
    parameter->setGravity(LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
    // Margin takes left, top, right, bottom, so this leaves a 6-point gap after each button in the
    // horizontal row.
    parameter->setMargin(Margin(0, 0, 6, 0));
    button->setLayoutParameter(parameter);
    return button;
}

} // namespace

TEST_F(WidgetGalleryTest, EveryWidgetDrawsAndClippedViewsNest)
{
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(40, 40, 48, 255)));

    // Menu panel: nine-slice background, a row of buttons, a slider, a
    // text field, a loading bar.
    ImageView* panel = ImageView::create("MenuBackground.png");
    panel->setScale9Enabled(true);
    panel->setContentSize(Size(440, 300));
    panel->setPosition(Vec2(240, 460));
    scene->addChild(panel);

    Layout* row = Layout::create();
    row->setLayoutType(Layout::Type::HORIZONTAL);
    row->setContentSize(Size(420, 40));
    row->setPosition(Vec2(30, 560));
    Button* normal = menuButton("NORMAL");
    Button* selected = menuButton("SELECTED");
    // "SELECTED" is forced into its pressed look, so its blue image can be sampled later against
    // the greyed one.
    selected->setHighlighted(true);
    selected->setTitleColor(Color3B::WHITE);
    Button* disabled = menuButton("OFF");
    // "OFF" has a disabled texture, so setBright(false) shows that image rather than a tint.
    disabled->setBright(false);
    disabled->setEnabled(false);
    disabled->setTitleColor(Color3B(64, 64, 64));
    // Not bright without a disabled image: the pressed-blue image in grey.
    Button* grey = menuButton("GREY");
    grey->loadTextures("ButtonSelected.png", "");
    grey->setBright(false);
    Button* icon = Button::create("PlayIconUnselected.png");
    // The horizontal layout places the buttons left to right in this order, each centred in the
    // 40-point-high row.
    for (Button* button : {normal, selected, disabled, grey, icon})
        row->addChild(button);
    scene->addChild(row);

    // With no textures, only the title is drawn.
    Button* header = Button::create();
    header->setTitleFontName(BOLD);
    header->setTitleFontSize(16);
    header->setTitleText("SSID-");
    header->setPosition(Vec2(60, 530));
    scene->addChild(header);

    Slider* slider = Slider::create();
    slider->loadBarTexture("sliderwhite.png");
    slider->loadSlidBallTextures("balldarkblue.png");
    slider->loadProgressBarTexture("sliderlightblue.png");
    slider->setScale9Enabled(true);
    // Width becomes 200, while the height stays whatever the bar texture gave.
    slider->setContentSize(Size(200, slider->getContentSize().height));
    slider->setPercent(60);
    slider->setPosition(Vec2(140, 490));
    scene->addChild(slider);

    // The creation size is replaced by the setContentSize call below, which makes the field 260 by
    // 31.
    EditBox* field = EditBox::create(Size(16, 21), "sliderwhite.png");
    field->setFont(BOLD, 16);
    field->setFontColor(Color4B(0, 0, 0, 255));
    field->setPlaceholderFont(BOLD, 16);
    field->setPlaceholderFontColor(Color3B(166, 166, 166));
    field->setPlaceHolder("file name");
    field->setContentSize(Size(260, 31));
    field->setPosition(Vec2(170, 440));
    scene->addChild(field);
    EditBox* typed = EditBox::create(Size(16, 21), "sliderwhite.png");
    typed->setFont(BOLD, 16);
    typed->setFontColor(Color4B(0, 0, 0, 255));
    typed->setContentSize(Size(260, 31));
    typed->setPosition(Vec2(170, 400));
    typed->setText("Caf\xC3\xA9 \xCE\xBC\xE6\x97\xA5\xE6\x9C\xAC");
    scene->addChild(typed);
    // Opening the keyboard puts this box into editing, which the final expectation checks.
    typed->openKeyboard();

    for (int i = 0; i < 3; ++i) {
        LoadingBar* bar = LoadingBar::create("sliderwhite.png");
        bar->setScale9Enabled(true);
        bar->setContentSize(Size(120, 10));
        // The three bars read 30, 60 and 90 percent, stacked at y 480, 460 and 440.
        bar->setPercent(30.0f + 30.0f * i);
        bar->setColor(i == 0 ? Color3B::RED : (i == 1 ? Color3B::YELLOW : Color3B::GREEN));
        bar->setPosition(Vec2(370, 480 - 20.0f * i));
        scene->addChild(bar);
    }

    // Texts: plain, two lines, right-aligned in a fixed area.
    scene->addChild(caption("Text", Vec2(20, 350)));
    Text* twoLines = Text::create("T:20 Hz\nA:-20 dBm", REGULAR, 16);
    twoLines->setPosition(Vec2(60, 300));
    scene->addChild(twoLines);
    Text* right = Text::create("-85.5 dBm", REGULAR, 16);
    // Turning off content adaptation keeps the text in a fixed 150 by 24 box, so the right
    // alignment has room to act.
    right->ignoreContentAdaptWithSize(false);
    right->setContentSize(Size(150, 24));
    right->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    right->setPosition(Vec2(210, 300));
    scene->addChild(right);
    LayerColor* rightArea = LayerColor::create(Color4B(255, 255, 255, 40), 150, 24);
    // The text is centred at (210,300), so its box spans x 135..285 and y 288..312. The
    // translucent layer covers exactly that box to show where the text sits.
    rightArea->setPosition(Vec2(135, 288));
    scene->addChild(rightArea);

    // Rich text.
    RichText* rich = RichText::create();
    // The first element is bold and underlined at 24 points, followed by a larger green "A" on the
    // same line.
    rich->pushBackElement(RichElementText::create(0, Color3B::WHITE, 255, "Site Evaluation ", BOLD, 24,
                                                  RichElement::BOLD_FLAG | RichElement::UNDERLINE_FLAG));
    rich->pushBackElement(RichElementText::create(1, Color3B::GREEN, 255, "A", BOLD, 40));
    rich->setPosition(Vec2(200, 230));
    scene->addChild(rich);

    // A scroll view of rows, clipped, inside a clipping layout that cuts
    // off its left side: the scissor boxes nest.
    Layout* outer = Layout::create();
    outer->setClippingEnabled(true);
    outer->setClippingType(Layout::ClippingType::SCISSOR);
    outer->setContentSize(Size(250, 300));
    // The outer box covers x 500..750 and y 40..340 in the frame.
    outer->setPosition(Vec2(500, 40));
    scene->addChild(outer);
    ScrollView* scroll = ScrollView::create();
    scroll->setDirection(ScrollView::Direction::VERTICAL);
    scroll->setClippingType(Layout::ClippingType::SCISSOR);
    scroll->setBounceEnabled(true);
    scroll->setContentSize(Size(180, 200));
    scroll->setInnerContainerSize(Size(180, 500));
    scroll->setScrollBarWidth(2);
    scroll->setScrollBarPositionFromCorner(Vec2(2, 8));
    scroll->setScrollBarColor(Color3B(192, 192, 192));
    scroll->setScrollBarOpacity(255);
    // The scroll view sits 20 left of and 50 above the outer origin, so it covers x 480..660 and y
    // 90..290. Its left 20 points fall outside the outer box, and only x 500..660 can show.
    scroll->setPosition(Vec2(-20, 50));
    outer->addChild(scroll);
    LayerColor* tall = LayerColor::create(Color4B(200, 30, 30, 255), 400, 500);
    tall->setPosition(Vec2(-100, 0));
    // z -1 keeps the red sheet behind the row texts. At 400 wide from x -100, it overhangs the
    // scroll view on both sides, so only the scissor boxes limit it.
    scroll->addChild(tall, -1);
    for (int i = 0; i < 10; ++i) {
        Text* line = Text::create("Row " + std::to_string(i), REGULAR, 18);
        // Rows sit from y 475 down to 25, 50 apart, filling the 500-tall inner container.
        line->setPosition(Vec2(90, 475 - 50.0f * i));
        scroll->addChild(line);
    }
    // Drawn after the views, inside the outer box but outside the inner one,
    // and outside both: neither is clipped.
    LayerColor* insideOuter = LayerColor::create(Color4B(0, 0, 255, 255), 20, 20);
    // At x 700..720 and y 45..65, this square lies inside the outer box but right of the scroll
    // view's 660 edge.
    insideOuter->setPosition(Vec2(700, 45));
    scene->addChild(insideOuter);
    LayerColor* outside = LayerColor::create(Color4B(0, 0, 255, 255), 20, 20);
    // At x 470..490, this square lies left of both boxes.
    outside->setPosition(Vec2(470, 45));
    scene->addChild(outside);

    // A picker-like wheel: a list with a band across its middle.
    ListView* wheel = ListView::create();
    wheel->setDirection(ScrollView::Direction::VERTICAL);
    wheel->setBounceEnabled(true);
    wheel->setScrollBarEnabled(false);
    wheel->setMagneticType(ListView::MagneticType::CENTER);
    wheel->setItemsMargin(4);
    wheel->setClippingType(Layout::ClippingType::SCISSOR);
    wheel->setContentSize(Size(120, 135));
    wheel->setAnchorPoint(Vec2::ZERO);
    wheel->setPosition(Vec2(750, 440));
    for (int i = 0; i < 12; ++i) {
        Text* label = Text::create(std::to_string(2400 + 5 * i) + " MHz", REGULAR, 16);
        label->setAnchorPoint(Vec2::ZERO);
        label->ignoreContentAdaptWithSize(false);
        // Each label is widened to the list's 120 points, so centring the text centres it in the
        // wheel.
        label->setContentSize(Size(120, label->getContentSize().height));
        label->setTextHorizontalAlignment(TextHAlignment::CENTER);
        Widget* item = Widget::create();
        item->setContentSize(label->getContentSize());
        item->addChild(label);
        wheel->pushBackCustomItem(item);
    }
    scene->addChild(wheel);
    // Item 4 ("2420 MHz") has its centre placed at the view's centre. All items must already be
    // pushed for the jump to find it.
    wheel->jumpToItem(4, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    DrawNode* band = DrawNode::create(2);
    // The wheel's middle is 440 + 135/2 = 507.5. The band spans 12 points either side, from y
    // 495.5 to 519.5, across x 750..870.
    band->drawSolidRect(Vec2(750, 440 + 67.5f - 12), Vec2(870, 440 + 67.5f + 12), Color4F(0, 0.6f, 0.937f, 0.5f));
    // z 20 draws the translucent band over the wheel's text.
    scene->addChild(band, 20);

    // The table of networks.
    GalleryRows rows;
    Scale9Sprite* frameImage = Scale9Sprite::create("MenuBackground.png");
    frameImage->setContentSize(Size(290, 170));
    frameImage->setPosition(Vec2(810, 220));
    scene->addChild(frameImage);
    extension::TableView* table = extension::TableView::create(&rows, Size(280, 150));
    table->setDirection(extension::ScrollView::Direction::VERTICAL);
    table->setVerticalFillOrder(extension::TableView::VerticalFillOrder::TOP_DOWN);
    table->setPosition(Vec2(670, 145));
    table->reloadData();
    scene->addChild(table);
    // The minimum offset is 150 - 840 = -690, which with top-down fill shows row 0 at the top.
    // Adding 14, half a row, moves the content up so the top visible row is cut in half.
    table->setContentOffset(Vec2(0, table->minContainerOffset().y + 14));

    director->runWithScene(scene);
    renderFrame();
    renderFrame();
    // The pixel coordinates below assume a 960-wide frame. ASSERT stops the test here instead of
    // failing every check.
    ASSERT_EQ(frame.width(), 960);
    frame.saveIfRequested("widget_gallery");

    // Scissor: the red sheet shows inside both boxes only.
    expectPixel(505, 200, 200, 30, 30);
    expectPixel(640, 100, 200, 30, 30);
    expectPixel(495, 200, 40, 40, 48);
    expectPixel(665, 95, 40, 40, 48);
    expectPixel(600, 85, 40, 40, 48);
    expectPixel(600, 295, 40, 40, 48);
    // The squares drawn afterwards are not clipped by either box.
    expectPixel(702, 47, 0, 0, 255);
    expectPixel(472, 47, 0, 0, 255);
    // After nested scissor boxes, the scissor test must be switched off again for the rest of the
    // frame.
    EXPECT_FALSE(director->getRenderer()->getScissorTest());

    // The scroll bar at the right edge of the scroll view, at its top.
    const fwtest::Pixel bar = frame.at(660 - 3, 90 + 200 - 10);
    EXPECT_NEAR(bar.r, 192, 3);
    EXPECT_NEAR(bar.g, 192, 3);
    // The blue image drawn grey beside the blue one.
    auto sample = [this](Button* button) {
        // Samples 6 points in from the button's left edge at half its height, converted to world
        // space and truncated to whole pixels.
        const Vec2 p = button->convertToWorldSpace(Vec2(6, button->getContentSize().height / 2));
        return frame.at(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    const fwtest::Pixel blue = sample(selected);
    const fwtest::Pixel greyed = sample(grey);
    // The pressed image is clearly blue. Its greyed copy must have near-equal channels while
    // staying above the background's 40.
    EXPECT_GT(blue.b, blue.r + 60);
    EXPECT_NEAR(greyed.r, greyed.g, 2);
    EXPECT_NEAR(greyed.g, greyed.b, 2);
    EXPECT_GT(greyed.r, 40);

    // The field being edited shows its caret after the text.
    EXPECT_TRUE(typed->isEditing());
}
