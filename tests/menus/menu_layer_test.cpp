// The menu base: measuring, layout rules, the two flags, and the widget
// factories and looks every menu relies on.
#include <gtest/gtest.h>

#include <functional>

#include "AppState.h"
#include "MenuFixture.h"
#include "MenuLayer.h"
#include "TestMenus.h"

using namespace cocos2d;
using menutest::RowsMenu;

namespace {

// Fixture for testing the menu base directly through RowsMenu; MenuFixture supplies the scene and
// the frame stepping.
class MenuLayerTest : public menutest::MenuFixture {
protected:
    // A menu with the controller's desktop metrics, not yet laid out.
    RowsMenu* makeMenu(int rows, int buttonsPerRow = 1)
    {
        RowsMenu* menu = RowsMenu::create(rows, buttonsPerRow);
        // Later tests depend on these exact metrics: the 16-point font, 2.5 between widgets in a
        // row, 8 between rows, and 5 of padding on each side, which is where the +10 heights and
        // the 374 width come from.
        menu->setFontSize(16);
        menu->setItemSpacing(2.5f);
        menu->setRowSpacing(8);
        menu->setPadding(ui::Margin(5, 5, 5, 5));
        return menu;
    }
};

// Shorthand for a node's content size, which is what measureLayout and the layout work with.
Size sizeOf(Node* node)
{
    return node->getContentSize();
}

TEST_F(MenuLayerTest, RowsMeasureTheirWidgetsWithSpacingBetweenButNotAfter)
{
    struct Case {
        ui::Layout::Type type;
        int widgets;
    };
    // One widget and several widgets in each direction, so the spacing term is checked both when
    // it is zero and when it is not.
    for (const Case& c : {Case{ui::Layout::Type::HORIZONTAL, 1}, Case{ui::Layout::Type::HORIZONTAL, 3},
                          Case{ui::Layout::Type::VERTICAL, 1}, Case{ui::Layout::Type::VERTICAL, 2}}) {
        SCOPED_TRACE(testing::Message() << "vertical " << (c.type == ui::Layout::Type::VERTICAL) << ", widgets "
                                        << c.widgets);
        RowsMenu* menu = makeMenu(1, c.widgets);
        ui::Layout* row = menu->row(0);
        row->setLayoutType(c.type);
        // Sizes the row's widgets first; otherwise their content sizes would not be final when the
        // row is measured.
        menu->layoutRow(row);

        float along = 0, across = 0;
        // Expected size: widget lengths added up along the layout axis, and the largest widget
        // across it.
        for (Node* child : row->getChildren()) {
            const Size size = sizeOf(child);
            along += c.type == ui::Layout::Type::HORIZONTAL ? size.width : size.height;
            across = std::max(across, c.type == ui::Layout::Type::HORIZONTAL ? size.height : size.width);
        }
        // Spacing goes only between widgets: three horizontal widgets get two gaps of 2.5, so 5 is
        // added, and a single widget gets none.
        along += 2.5f * (c.widgets - 1);
        const Size measured = MenuLayer::measureLayout(row);
        if (c.type == ui::Layout::Type::HORIZONTAL) {
            EXPECT_FLOAT_EQ(measured.width, along);
            EXPECT_FLOAT_EQ(measured.height, across);
        } else {
            EXPECT_FLOAT_EQ(measured.height, along);
            EXPECT_FLOAT_EQ(measured.width, across);
        }
        // With one widget and no gaps, the measured size must be exactly that widget's size.
        if (c.widgets == 1) {
            EXPECT_TRUE(measured.equals(sizeOf(row->getChildren().at(0)))) << "one widget is exactly the widget";
        }
    }
}

TEST_F(MenuLayerTest, LayoutsWithoutChildrenOrOfAbsoluteTypeMeasureZero)
{
    // A row with no children measures zero.
    ui::Layout* empty = MenuLayer::createRow();
    EXPECT_TRUE(MenuLayer::measureLayout(empty).equals(Size::ZERO));
    ui::Layout* absolute = MenuLayer::createRow();
    // An ABSOLUTE layout also measures zero, even with a button in it.
    absolute->setLayoutType(ui::Layout::Type::ABSOLUTE);
    absolute->addChild(MenuLayer::createButton("A", 16));
    EXPECT_TRUE(MenuLayer::measureLayout(absolute).equals(Size::ZERO));
}

TEST_F(MenuLayerTest, ContentHeightLaysOutFirstAndIsTheRowsPlusPadding)
{
    RowsMenu* menu = makeMenu(3);
    // A new content size marks the menu for layout, even with a zero height, before anything has
    // been laid out.
    menu->setContentSize(Size(384, 0));
    ASSERT_TRUE(menu->needsLayout());
    // contentHeight lays out first, so the result reflects the current rows and clears the layout
    // flag.
    const float height = menu->contentHeight();
    EXPECT_FALSE(menu->needsLayout());
    // A pending refresh first: it may change the rows' texts and heights.
    EXPECT_FALSE(menu->needsRefresh());
    // The recorded order is refresh before relayout, so the layout sees the refreshed texts.
    ASSERT_EQ(menu->calls, std::vector<std::string>({"refresh", "relayout"}));

    float rows = 0;
    for (int r = 0; r < 3; ++r)
        rows += sizeOf(menu->row(r)).height;
    // Three rows have two gaps of 8, so 16; then 10 is added for 5 padding at the top and 5 at the
    // bottom.
    rows += 2 * 8; // between rows only
    EXPECT_FLOAT_EQ(height, rows + 10);
    // A 16-point button on the desktop is its title plus (16, 10).
    ui::Button* button = menu->button(0, 0);
    const Size title = button->getTitleRenderer()->getContentSize();
    // A 16-point button is 16 wider and 10 taller than its title.
    EXPECT_FLOAT_EQ(button->getContentSize().width, title.width + 16);
    EXPECT_FLOAT_EQ(button->getContentSize().height, title.height + 10);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 16);
}

TEST_F(MenuLayerTest, OnlyChangedMetricsRaiseNeedsLayoutButContentSizeAlwaysDoes)
{
    struct Case {
        const char* name;
        std::function<void(MenuLayer*)> set;
        bool raises;
    };
    // Setters raise the flag only when the value differs, but setContentSize raises it even when
    // the size is unchanged.
    const std::vector<Case> cases = {
        {"same font size", [](MenuLayer* m) { m->setFontSize(16); }, false},
        {"new font size", [](MenuLayer* m) { m->setFontSize(14); }, true},
        {"same item spacing", [](MenuLayer* m) { m->setItemSpacing(2.5f); }, false},
        {"new item spacing", [](MenuLayer* m) { m->setItemSpacing(3); }, true},
        {"same row spacing", [](MenuLayer* m) { m->setRowSpacing(8); }, false},
        {"new row spacing", [](MenuLayer* m) { m->setRowSpacing(6); }, true},
        {"same padding", [](MenuLayer* m) { m->setPadding(ui::Margin(5, 5, 5, 5)); }, false},
        {"new bottom padding", [](MenuLayer* m) { m->setPadding(ui::Margin(5, 5, 5, 6)); }, true},
        {"same content size", [](MenuLayer* m) { m->setContentSize(m->getContentSize()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowsMenu* menu = makeMenu(1);
        menu->setContentSize(Size(384, 100));
        // Lays out once so the flag starts clear and each case sees only its own setter's effect.
        menu->contentHeight();
        ASSERT_FALSE(menu->needsLayout());
        c.set(menu);
        EXPECT_EQ(menu->needsLayout(), c.raises);
    }
}

TEST_F(MenuLayerTest, OneVisitRefreshesBeforeItRelayoutsAndClearsBothFlags)
{
    RowsMenu* menu = makeMenu(2);
    menu->setContentSize(Size(384, 200));
    scene->addChild(menu);
    // One frame with zero time: the visit runs a pending refresh and then the relayout.
    step(0.0f);
    EXPECT_EQ(menu->calls, std::vector<std::string>({"refresh", "relayout"}));
    EXPECT_FALSE(menu->needsRefresh());
    EXPECT_FALSE(menu->needsLayout());

    step(0.0f);
    // A second frame with no flag set adds no calls.
    EXPECT_EQ(menu->calls.size(), 2u) << "nothing pending, nothing runs";
    // With only the refresh flag set, the last call is a refresh and no relayout follows it.
    menu->setNeedsRefresh();
    step(0.0f);
    EXPECT_EQ(menu->calls.back(), "refresh");
}

TEST_F(MenuLayerTest, ScrollingTurnsOnOnlyWhenTheRowsAreTallerThanTheView)
{
    RowsMenu* menu = makeMenu(4);
    menu->setContentSize(Size(384, 0));
    const float fitting = menu->contentHeight();
    // The view is given exactly the height the rows need, so nothing overflows.
    menu->setContentSize(Size(384, fitting));
    menu->relayout();
    ui::ScrollView* view = menu->scrollView();
    EXPECT_FALSE(view->isBounceEnabled());
    EXPECT_FALSE(view->isScrollBarEnabled());
    // The scroll view is the menu's size less the padding: 384 - 10 = 374 wide and fitting - 10
    // high, placed at the (5, 5) padding corner.
    EXPECT_TRUE(view->getContentSize().equals(Size(374, fitting - 10)));
    EXPECT_TRUE(view->getPosition().equals(Vec2(5, 5)));

    // A fifth row makes the rows taller than the view, which turns on bounce and a 2-wide grey
    // scroll bar inset by (2, 8).
    menu->appendRow();
    menu->relayout();
    EXPECT_TRUE(view->isBounceEnabled());
    EXPECT_TRUE(view->isScrollBarEnabled());
    EXPECT_FLOAT_EQ(view->getScrollBarWidth(), 2);
    EXPECT_TRUE(view->getScrollBarPositionFromCorner().equals(Vec2(2, 8)));
    EXPECT_EQ(view->getScrollBarColor(), Color3B(192, 192, 192));
    // The rows hang from the top of the view: the first row at its top edge.
    const Vec2 top = menu->row(0)->convertToWorldSpace(Vec2(0, sizeOf(menu->row(0)).height));
    const Vec2 viewTop = view->convertToWorldSpace(Vec2(0, view->getContentSize().height));
    EXPECT_NEAR(top.y, viewTop.y, 0.01f);
}

TEST_F(MenuLayerTest, ARelayoutKeepsWhereTheUserScrolledTo)
{
    // Twenty rows overflow a 200-high menu, so the inner container can be moved.
    RowsMenu* menu = makeMenu(20);
    menu->setContentSize(Size(384, 200));
    menu->relayout();
    ui::ScrollView* view = menu->scrollView();
    const float top = view->getInnerContainerPosition().y;
    // Scrolls 120 up from the initial position, then forces a full relayout.
    view->setInnerContainerPosition(Vec2(0, top + 120));
    menu->setNeedsLayout();
    menu->relayout();
    EXPECT_NEAR(view->getInnerContainerPosition().y, top + 120, 0.01f);
}

TEST_F(MenuLayerTest, FactoryWidgetsCascadeOpacityAndCentreInTheirRow)
{
    // Every factory widget must cascade opacity, carry a linear parameter centred vertically with
    // no margin, and be returned without a parent.
    std::vector<ui::Widget*> widgets = {
        MenuLayer::createRow(),
        MenuLayer::createButton("Title", 16),
        MenuLayer::createSegmentButton("S", SegmentPosition::Start, 16),
        MenuLayer::createSegmentButton("M", SegmentPosition::Middle, 16),
        MenuLayer::createSegmentButton("E", SegmentPosition::End, 16),
        MenuLayer::createSegmentButton("1", SegmentPosition::Single, 16),
        MenuLayer::createLabel("Label", 16),
        MenuLayer::createTextField("text", "placeholder", 16),
        MenuLayer::createSlider(),
    };
    for (ui::Widget* widget : widgets) {
        ASSERT_NE(widget, nullptr) << "every image the factories load is shipped";
        EXPECT_TRUE(widget->isCascadeOpacityEnabled());
        auto* parameter = dynamic_cast<ui::LinearLayoutParameter*>(widget->getLayoutParameter());
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getGravity(), ui::LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
        EXPECT_EQ(parameter->getMargin(), ui::Margin::ZERO);
        EXPECT_EQ(widget->getParent(), nullptr);
    }
}

TEST_F(MenuLayerTest, FactorySizesFollowTheirText)
{
    ui::Button* button = MenuLayer::createButton("Title", 12);
    const Size title = button->getTitleRenderer()->getContentSize();
    // At 12 points a button is 12 wider and 5 taller than its title, unlike the +16 and +10
    // padding at 16 points.
    EXPECT_TRUE(button->getContentSize().equals(Size(title.width + 12, title.height + 5)));
    EXPECT_EQ(button->getTitleColor(), MenuLayer::kTitleColor);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 12);

    ui::EditBox* field = MenuLayer::createTextField("abc", "name", 12);
    // A text field for "abc" at 12 points is 24 by 22, with black text.
    EXPECT_TRUE(field->getContentSize().equals(Size(24, 22)));
    EXPECT_STREQ(field->getText(), "abc");
    EXPECT_STREQ(field->getPlaceHolder(), "name");
    EXPECT_EQ(field->getFontColor(), Color4B::BLACK);

    ui::Slider* slider = MenuLayer::createSlider();
    // A new slider is 100 wide and starts at 50 percent.
    EXPECT_FLOAT_EQ(slider->getContentSize().width, 100);
    EXPECT_EQ(slider->getPercent(), 50);

    // A new segment position keeps the size the layout gave the segment.
    ui::Button* segment = MenuLayer::createSegmentButton("s", SegmentPosition::Start, 12);
    // Stands in for a size the layout gives the segment; changing the position must keep it and
    // leave scale9 on.
    segment->setContentSize(Size(150, 30));
    MenuLayer::setSegmentPosition(segment, SegmentPosition::Single);
    EXPECT_TRUE(segment->getContentSize().equals(Size(150, 30)));
    EXPECT_TRUE(segment->isScale9Enabled());
}

TEST_F(MenuLayerTest, LookOperationsSetStateAndTitleColour)
{
    struct Expect {
        bool bright, enabled, highlighted;
        Color3B title;
    };
    struct Case {
        const char* name;
        std::function<void(ui::Button*)> apply;
        Expect expect;
    };
    // Each case starts from a fresh button: selected gives a white title, unselected 127 grey, and
    // disabled 64 grey with bright, enabled and highlighted all off. Selecting again after
    // disabling restores the full selected state.
    const std::vector<Case> cases = {
        {"selected", [](ui::Button* b) { MenuLayer::setButtonSelected(b, true); }, {true, true, true, {255, 255, 255}}},
        {"unselected",
         [](ui::Button* b) {
             MenuLayer::setButtonSelected(b, true);
             MenuLayer::setButtonSelected(b, false);
         },
         {true, true, false, {127, 127, 127}}},
        {"disabled from selected",
         [](ui::Button* b) {
             MenuLayer::setButtonSelected(b, true);
             MenuLayer::disableButton(b);
         },
         {false, false, false, {64, 64, 64}}},
        {"selected again after disabling",
         [](ui::Button* b) {
             MenuLayer::disableButton(b);
             MenuLayer::setButtonSelected(b, true);
         },
         {true, true, true, {255, 255, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Button* button = MenuLayer::createButton("B", 16);
        c.apply(button);
        EXPECT_EQ(button->isBright(), c.expect.bright);
        EXPECT_EQ(button->isEnabled(), c.expect.enabled);
        EXPECT_EQ(button->isHighlighted(), c.expect.highlighted);
        EXPECT_EQ(button->getTitleColor(), c.expect.title);
    }

    ui::Slider* slider = MenuLayer::createSlider();
    // Dimming disables the slider, clears bright and tints it 64 grey; undimming re-enables it and
    // restores white.
    MenuLayer::setWidgetDimmed(slider, true);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(slider->isBright());
    EXPECT_EQ(slider->getColor(), Color3B(64, 64, 64));
    MenuLayer::setWidgetDimmed(slider, false);
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(slider->getColor(), Color3B::WHITE);

    ui::Button* button = MenuLayer::createButton("Wide", 16);
    // Sets an explicit 200 width, overriding the width taken from the title.
    MenuLayer::setWidgetWidth(button, 200);
    EXPECT_FLOAT_EQ(button->getContentSize().width, 200);
    // With false the height is just the title's, while the width still adds 20 to the title's
    // width.
    MenuLayer::setButtonFontSize(button, 20, false);
    const Size title = button->getTitleRenderer()->getContentSize();
    EXPECT_TRUE(button->getContentSize().equals(Size(title.width + 20, title.height)));
    // With true and size class 2, the button gets 12 added to the title's height.
    AppState::getInstance()->sizeClass = 2;
    MenuLayer::setButtonFontSize(button, 20, true);
    EXPECT_FLOAT_EQ(button->getContentSize().height, title.height + 12);
    // AppState is a shared singleton, so the size class is set to 3 before the test ends rather
    // than left at 2.
    AppState::getInstance()->sizeClass = 3;
}

TEST_F(MenuLayerTest, RemovingAllRowsEmptiesTheColumn)
{
    RowsMenu* menu = makeMenu(3);
    // Removing all rows empties the list and marks the menu for layout.
    menu->removeAllRows();
    EXPECT_TRUE(menu->rows().empty());
    EXPECT_TRUE(menu->needsLayout());
    // With no rows and no gaps, the content height is only the 5 + 5 padding.
    EXPECT_FLOAT_EQ(menu->contentHeight(), 10);
}

} // namespace
