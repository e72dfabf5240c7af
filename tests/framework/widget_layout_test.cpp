// Layouts and the widgets that only show something: sizes and placement.
#include <gtest/gtest.h>

#include "support/WidgetFixture.h"

using namespace cocos2d;
using namespace cocos2d::ui;

namespace {

class WidgetLayoutTest : public fwtest::WidgetFixture {
protected:
    // Makes a bare widget of the given size carrying a linear layout parameter. Margin takes left,
    // top, right and bottom; gravity defaults to NONE, which the vertical test shows lands at the
    // left edge.
    static Widget* box(float width, float height, const Margin& margin,
                       LinearLayoutParameter::LinearGravity gravity = LinearLayoutParameter::LinearGravity::NONE)
    {
        Widget* widget = Widget::create();
        widget->setContentSize(Size(width, height));
        auto* parameter = LinearLayoutParameter::create();
        parameter->setMargin(margin);
        parameter->setGravity(gravity);
        widget->setLayoutParameter(parameter);
        return widget;
    }
};

// Bottom-left corner of a child in its parent.
Vec2 corner(const Node* node)
{
    // The bounding box applies the node's scale, so a scaled child reports its scaled extent from
    // this origin.
    return node->getBoundingBox().origin;
}

} // namespace

TEST_F(WidgetLayoutTest, HorizontalRowPlacesFromTheLeftWithMarginsAndGravity)
{
    using Gravity = LinearLayoutParameter::LinearGravity;
    Layout* row = Layout::create();
    row->setLayoutType(Layout::Type::HORIZONTAL);
    row->setContentSize(Size(300, 40));
    Widget* a = box(50, 20, Margin(0, 0, 5, 0), Gravity::CENTER_VERTICAL);
    Widget* b = box(30, 10, Margin(2, 0, 0, 0), Gravity::BOTTOM);
    Widget* c = box(40, 30, Margin::ZERO, Gravity::TOP);
    Widget* scaled = box(20, 20, Margin::ZERO, Gravity::CENTER_VERTICAL);
    scaled->setScale(0.5f);
    for (Widget* child : {a, b, c, scaled})
        row->addChild(child);
    // Row height 40. a is 50 × 20 centred, so y = (40 - 20) / 2 = 10. b starts after a's 50 and
    // 5-point right margin plus its own 2-point left margin, at x 57, at the bottom. c follows b's
    // 30 at x 87, top-aligned at 40 - 30 = 10. scaled is 20 × 20 at half scale, so 10 × 10: x 87 +
    // 40 = 127, y (40 - 10) / 2 = 15.
    row->forceDoLayout();
    EXPECT_EQ(corner(a), Vec2(0, 10));
    EXPECT_EQ(corner(b), Vec2(57, 0));
    EXPECT_EQ(corner(c), Vec2(87, 10));
    // A scaled child takes its scaled room.
    EXPECT_EQ(corner(scaled), Vec2(127, 15));

    // Taken out and put back: it goes to the end.
    a->retain();
    // removeChild drops the row's reference, so the retain above keeps a alive until addChild
    // takes it back.
    row->removeChild(a);
    row->addChild(a);
    a->release();
    row->forceDoLayout();
    // b now leads at its 2-point left margin, c follows at 32, scaled (10 wide) at 72, and a at
    // 82.
    EXPECT_EQ(corner(b).x, 2);
    EXPECT_EQ(corner(a).x, 2 + 30 + 40 + 10);
}

TEST_F(WidgetLayoutTest, VerticalColumnHangsFromTheTopAndRunsBeforeTheNextVisit)
{
    using Gravity = LinearLayoutParameter::LinearGravity;
    Layout* column = Layout::create();
    column->setLayoutType(Layout::Type::VERTICAL);
    column->setContentSize(Size(100, 200));
    Widget* a = box(40, 30, Margin(0, 5, 0, 10));
    Widget* b = box(20, 20, Margin(0, 0, 4, 0), Gravity::RIGHT);
    Widget* c = box(60, 10, Margin::ZERO, Gravity::CENTER_HORIZONTAL);
    column->addChild(a);
    column->addChild(b);
    column->addChild(c);
    scene->addChild(column);
    // No forceDoLayout: one frame must be enough for the column to place its children before they
    // are drawn.
    frames(1);
    // Column height 200. a's top is 5 below the top, at 195, so its bottom is at 165. b starts 10
    // lower for a's bottom margin, spanning 155 to 135, and RIGHT with a 4-point margin gives x
    // 100 - 4 - 20 = 76. c hangs directly below at 125, centred at (100 - 60) / 2 = 20.
    EXPECT_EQ(corner(a), Vec2(0, 165));
    EXPECT_EQ(corner(b), Vec2(76, 135));
    EXPECT_EQ(corner(c), Vec2(20, 125));
    EXPECT_EQ(column->getAnchorPoint(), Vec2::ZERO);
}

TEST_F(WidgetLayoutTest, ImageViewSizesTextureRectAndNineSlice)
{
    ImageView* image = ImageView::create("MenuBackground.png");
    // The texture's own size, read before any resizing.
    const Size natural = image->getContentSize();
    ASSERT_GT(natural.width, 0);
    EXPECT_EQ(image->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(image->isTouchEnabled());

    // Stretched when adaptation is off.
    image->ignoreContentAdaptWithSize(false);
    image->setContentSize(Size(20, 2));
    EXPECT_EQ(image->getVirtualRenderer()->getContentSize(), Size(20, 2));

    // A quarter of the image with nine-slice, stretched to a panel.
    ImageView* quarter = ImageView::create("MenuBackground.png");
    // Half the width and half the height: a quarter of the image's area.
    quarter->setTextureRect(Rect(0, 0, natural.width / 2, natural.height / 2));
    EXPECT_EQ(quarter->getContentSize(), Size(natural.width / 2, natural.height / 2));
    quarter->setScale9Enabled(true);
    quarter->setContentSize(Size(300, 200));
    auto* sprite = static_cast<Sprite*>(quarter->getVirtualRenderer());
    EXPECT_EQ(sprite->getContentSize(), Size(300, 200));
    EXPECT_EQ(sprite->getTextureRect(), Rect(0, 0, natural.width / 2, natural.height / 2));
    // Nine parts, each drawn from inside the quarter.
    EXPECT_EQ(sprite->getVertices().size(), 9u * 4u);
    for (const V3F_C4B_T2F& vertex : sprite->getVertices()) {
        EXPECT_LE(vertex.texCoords.u, 0.5f + 1e-4f);
        EXPECT_LE(vertex.texCoords.v, 0.5f + 1e-4f);
    }
}

TEST_F(WidgetLayoutTest, TextNaturalSizeFixedAreaAndAlignment)
{
    const std::string font = "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf";
    Text* one = Text::create("T:20 Hz", font, 16);
    Text* two = Text::create("T:20 Hz\nV:1", font, 16);
    ASSERT_GT(one->getContentSize().width, 0);
    // The second line is shorter than the first, so the two-line text is as wide as the one-line
    // text and more than 1.8 times as tall.
    EXPECT_EQ(two->getContentSize().width, one->getContentSize().width);
    EXPECT_GT(two->getContentSize().height, 1.8f * one->getContentSize().height);
    EXPECT_EQ(one->getFontSize(), 16);

    one->setFontSize(32);
    // Doubling the font size should nearly double the width; two still has the 16-point width one
    // started with.
    EXPECT_GT(one->getContentSize().width, 1.8f * two->getContentSize().width);

    // A fixed area: the size stays, the text is centred in it.
    Text* fixed = Text::create("ab", font, 16);
    const float textWidth = fixed->getContentSize().width;
    fixed->ignoreContentAdaptWithSize(false);
    fixed->setContentSize(Size(200, 30));
    fixed->setTextHorizontalAlignment(TextHAlignment::CENTER);
    // Setting the string again must not shrink the widget back to the text's natural size.
    fixed->setString("ab");
    EXPECT_EQ(fixed->getContentSize(), Size(200, 30));
    auto* label = static_cast<Label*>(fixed->getVirtualRenderer());
    EXPECT_EQ(label->getDimensions(), Size(200, 30));
    ASSERT_FALSE(label->getTextLayout().getGlyphs().empty());
    const float firstX = label->getTextLayout().getGlyphs().front().x;
    // Centred in 200 points, the first glyph starts about (200 - textWidth) / 2 in, checked to
    // within 2 points.
    EXPECT_NEAR(firstX, (200 - textWidth) / 2, 2.0f);
    fixed->ignoreContentAdaptWithSize(true);
    // Turning adaptation back on restores the text's natural width.
    EXPECT_EQ(fixed->getContentSize().width, textWidth);
}

TEST_F(WidgetLayoutTest, LoadingBarFillsItsPercentOfTheWidth)
{
    LoadingBar* bar = LoadingBar::create("sliderwhite.png");
    bar->setScale9Enabled(true);
    bar->setContentSize(Size(100, 10));
    bar->setPercent(50);
    Node* fill = bar->getVirtualRenderer();
    // 50 % of 100 gives a 50 × 10 fill whose box starts at the bar's origin, so the fill grows
    // from the left.
    EXPECT_EQ(fill->getContentSize(), Size(50, 10));
    EXPECT_EQ(fill->getBoundingBox().origin, Vec2(0, 0));
    bar->setPercent(150);
    EXPECT_EQ(bar->getPercent(), 100);
    EXPECT_EQ(fill->getContentSize(), Size(100, 10));
    bar->setPercent(0);
    // At 0 % the fill is not shown at all.
    EXPECT_FALSE(fill->isVisible());

    // Without nine-slice the left part of the image is shown.
    LoadingBar* plain = LoadingBar::create("sliderwhite.png", 25);
    // The second argument is the starting percent.
    auto* sprite = static_cast<Sprite*>(plain->getVirtualRenderer());
    const Size image = plain->getContentSize();
    // Without nine-slice the fill crops the texture instead of stretching it. At 25 %, the left
    // quarter of the image shows at its natural height, while the bar itself keeps the full image
    // size.
    EXPECT_EQ(sprite->getTextureRect(), Rect(0, 0, image.width / 4, image.height));
    EXPECT_EQ(sprite->getContentSize(), Size(image.width / 4, image.height));

    bar->setColor(Color3B::RED);
    // The colour set on the bar reaches the fill's displayed colour.
    EXPECT_EQ(fill->getDisplayedColor(), Color3B::RED);
}

TEST_F(WidgetLayoutTest, RichTextBoldAndUnderlinedElements)
{
    const std::string font = "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf";
    RichText* plain = RichText::create();
    plain->pushBackElement(RichElementText::create(0, Color3B::BLACK, 255, "Grade", font, 24));
    RichText* styled = RichText::create();
    styled->pushBackElement(RichElementText::create(
        0, Color3B::BLACK, 255, "Grade", font, 24, RichElement::BOLD_FLAG | RichElement::UNDERLINE_FLAG));
    styled->pushBackElement(RichElementText::create(1, Color3B::RED, 255, " A", font, 48));
    ASSERT_GT(plain->getContentSize().width, 0);
    EXPECT_EQ(styled->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_GT(styled->getContentSize().width, plain->getContentSize().width);
    // The second element is 48 points against 24, hence more than 1.8 times the height.
    EXPECT_GT(styled->getContentSize().height, 1.8f * plain->getContentSize().height);

    // The bold run: the text twice and an underline as wide as the run.
    Node* text = styled->getChildren().at(0);
    // The first child is taken to hold the two elements' nodes, with the bold run first.
    ASSERT_EQ(text->getChildrenCount(), 2u);
    Node* run = text->getChildren().at(0);
    int labels = 0;
    LayerColor* underline = nullptr;
    // Bold is drawn as two labels and the underline as a LayerColor, all children of the run node.
    // The loop counts the labels and keeps the LayerColor it finds.
    for (Node* part : run->getChildren()) {
        labels += dynamic_cast<Label*>(part) ? 1 : 0;
        if (auto* line = dynamic_cast<LayerColor*>(part))
            underline = line;
    }
    EXPECT_EQ(labels, 2);
    ASSERT_NE(underline, nullptr);
    // The underline spans the run's full width and takes the element's black colour.
    EXPECT_EQ(underline->getContentSize().width, run->getContentSize().width);
    EXPECT_EQ(underline->getDisplayedColor(), Color3B::BLACK);
}
