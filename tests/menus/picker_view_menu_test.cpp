// The wheel picker on the headless view: building the wheels from the data
// source, rows requested before and after the build, taps, drags and
// flicks by scripted mouse input, and what it reports when it closes.
#include <gtest/gtest.h>

#include <cmath>

#include "MenuController.h"
#include "MenuFixture.h"
#include "PickerViewMenu.h"
#include "TestMenus.h"

using namespace cocos2d;
using menutest::clickAt;
using menutest::moveTo;
using menutest::pressAt;
using menutest::RecordingOwner;
using menutest::releaseAt;

namespace {

// The log belongs to the RecordingOwner class rather than to any one owner, and it is returned by
// reference. Each test clears it before the steps it checks, then reads the entries back in order,
// such as "picker closed [0,1]" and then "owner destroyed".
std::vector<std::string>& ownerLog()
{
    return RecordingOwner::log();
}

// Every test starts with a RecordingOwner pushed as the bottom menu, so each picker opened later
// sits on top of it and reports to it. The 0.6 s run lets the opening fade finish before the test
// acts.
class PickerTest : public menutest::MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        ownerLog().clear();
        owner = RecordingOwner::create();
        // The owner opens from a rect 80 by 75 at the bottom edge, the way a bar button would open
        // it.
        controller->pushMenu(owner, Rect(440, 0, 80, 75));
        run(0.6f);
    }

    // A picker over the owner, with `rowCounts` rows per wheel, after the
    // fades; `rows` requested right after the push, as menus do.
    PickerViewMenu* open(std::vector<unsigned> rowCounts, std::vector<unsigned> rows = {})
    {
        // The counts go in before the owner becomes the data source. That way the wheels find them
        // when they are built.
        owner->rowCounts = std::move(rowCounts);
        picker = PickerViewMenu::create();
        picker->setDataSource(owner);
        picker->setDelegate(owner);
        // The picker's clock reads `now` instead of real time. Press-to-release times therefore
        // come only from what a test adds to `now`, not from how long frames take to render.
        picker->setClock([this] { return now; });
        controller->pushMenu(picker, Rect::ZERO);
        // With no rows requested the picker keeps the rows it builds with, which are 0 on every
        // wheel, as the first test checks.
        if (!rows.empty())
            picker->selectRows(rows);
        run(0.6f);
        return picker;
    }

    // The world point at the middle of a row of a wheel.
    Vec2 rowPoint(unsigned component, unsigned row) const
    {
        // The row's centre is converted from its own space to world space. This follows the
        // wheel's current scroll, so a click there hits that row wherever it has moved.
        ui::Widget* item = picker->wheel(component)->getItem(row);
        return item->convertToWorldSpace(Vec2(item->getContentSize().width / 2, item->getContentSize().height / 2));
    }

    // Distance of a row's middle from the wheel's middle.
    float offCentre(unsigned component, unsigned row) const
    {
        ui::ListView* list = picker->wheel(component);
        const Vec2 middle = list->convertToWorldSpace(Vec2(0, list->getContentSize().height / 2));
        // Only the vertical distance counts. The tests treat a row as sitting in the band when
        // this is under 0.5 points.
        return std::fabs(rowPoint(component, row).y - middle.y);
    }

    RecordingOwner* owner = nullptr;
    PickerViewMenu* picker = nullptr;
    // These are milliseconds on the picker's clock. Tests add to it between press and release, so
    // only the differences matter.
    int64_t now = 1'000'000;
};

TEST_F(PickerTest, WheelsAbutBetweenTheEdgesWithTheBandAcrossTheMiddleRow)
{
    // Only wheel 0 gets colours, for its rows 0 and 1. Every other row, such as row 4 of wheel 1,
    // falls back to white.
    owner->colours = {{0xFF0000, 0x00FF80}};
    open({2, 5, 3});
    ASSERT_EQ(picker->componentCount(), 3u);
    // The picker is the wheel height plus 5 points of padding above and below: 135 + 2·5 = 145.
    // The 288 width also leaves 5 points on each side, for a strip from x 5 to 283.
    EXPECT_FLOAT_EQ(picker->wheelHeight(), 135);
    EXPECT_FLOAT_EQ(picker->getContentSize().width, 288);
    EXPECT_FLOAT_EQ(picker->getContentSize().height, 145);

    // left edge, wheel, separator, wheel, separator, wheel, right edge
    const auto& parts = picker->wheelsRow()->getChildren();
    // There are 7 parts: 3 wheels, 2 separators between them and 2 edges.
    ASSERT_EQ(parts.size(), 7u);
    // x of a part's left edge in the picker's space.
    auto left = [&](Node* part) { return picker->convertToNodeSpace(part->convertToWorldSpace(Vec2::ZERO)).x; };
    // The strip starts at the padding (x 5). Each part must begin where the previous one ended, so
    // there are no gaps. Odd indices 1, 3 and 5 are the wheels 0, 1 and 2.
    float x = 5;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_NEAR(left(parts.at(i)), x, 0.01f) << "part " << i;
        EXPECT_FLOAT_EQ(parts.at(i)->getContentSize().height, 135);
        x += parts.at(i)->getContentSize().width;
        if (i % 2 == 1) {
            ui::ListView* list = picker->wheel(static_cast<unsigned>(i / 2));
            EXPECT_NEAR(list->getPosition().x, left(parts.at(i)), 0.01f);
            EXPECT_FLOAT_EQ(list->getPosition().y, 5);
            EXPECT_FLOAT_EQ(list->getContentSize().width, parts.at(i)->getContentSize().width);
            EXPECT_FLOAT_EQ(list->getItemsMargin(), 4);
            EXPECT_EQ(list->getLocalZOrder(), 30);
        }
    }
    // The strip ends at 288 − 5 = 283, so it fills the width inside the padding.
    EXPECT_NEAR(x, 283, 0.01f) << "the strip fills the menu inside its padding";

    const auto& fills = picker->selectionBand()->getFills();
    ASSERT_EQ(fills.size(), 1u);
    // The band runs from y 60.5 to 84.5. That is 24 points high, centred on 72.5 = 5 + 135/2, the
    // middle of the wheels.
    EXPECT_TRUE(fills[0].origin.equals(Vec2(5, 55.5f + 5)));
    EXPECT_TRUE(fills[0].destination.equals(Vec2(283, 79.5f + 5)));
    EXPECT_EQ(fills[0].color, PickerViewMenu::kBandColor);

    // Row texts and colours; rows without a colour are white.
    auto label = [&](unsigned c, unsigned r) {
        return static_cast<ui::Text*>(picker->wheel(c)->getItem(r)->getChildren().at(0));
    };
    EXPECT_EQ(label(0, 1)->getString(), "c0r1");
    EXPECT_EQ(label(0, 0)->getTextColor(), Color4B(255, 0, 0, 255));
    EXPECT_EQ(label(0, 1)->getTextColor(), Color4B(0, 255, 128, 255));
    EXPECT_EQ(label(1, 4)->getTextColor(), Color4B::WHITE);
    EXPECT_EQ(picker->currentRows(), (std::vector<unsigned>{0, 0, 0}));
    // Row 0 of a freshly built wheel is already centred in the band.
    EXPECT_LT(offCentre(1, 0), 0.5f);
}

TEST_F(PickerTest, WithoutComponentsOneEmptyWheelShowsAndNothingIsReported)
{
    open({});
    // With no components the row still holds 3 parts, but there is no wheel 0 to reach. On close
    // the picker reports an empty list of rows.
    EXPECT_EQ(picker->wheelsRow()->getChildren().size(), 3u);
    EXPECT_EQ(picker->wheel(0), nullptr);
    controller->popMenu(true);
    run(0.6f);
    EXPECT_EQ(ownerLog(), (std::vector<std::string>{"picker closed []"}));
}

TEST_F(PickerTest, AWheelWithoutRowsReportsRowZero)
{
    // Wheel 0 has no rows, so its requested row 4 comes out as 0. Wheel 1 has 3 rows, so its
    // requested row 1 is kept.
    open({0, 3}, {4, 1});
    EXPECT_EQ(picker->currentRows(), (std::vector<unsigned>{0, 1}));
    controller->closeAllMenus();
    // No run is needed between the close and the check. The picker's report is already logged, and
    // it comes before the owner's destruction.
    EXPECT_EQ(ownerLog(), (std::vector<std::string>{"picker closed [0,1]", "owner destroyed"}));
}

TEST_F(PickerTest, RowsRequestedBeyondTheLastAreClampedAtBuildAndIgnoredAfterIt)
{
    // Row 9 on a 5-row wheel is clamped to the last row, 4, when the wheels are built.
    open({5}, {9});
    EXPECT_EQ(picker->currentRows(), (std::vector<unsigned>{4}));
    EXPECT_LT(offCentre(0, 4), 0.5f);

    // The same request after the build changes nothing: the row stays 4.
    picker->selectRows({9});
    run(0.6f);
    EXPECT_EQ(picker->currentRows(), (std::vector<unsigned>{4}));

    picker->reloadData();
    run(0.1f);
    EXPECT_EQ(picker->currentRows(), (std::vector<unsigned>{0})) << "a reload starts at row 0";
}

TEST_F(PickerTest, RowsSelectedAfterTheBuildScrollInOverHalfASecond)
{
    open({8, 8});
    ui::ListView* wheel = picker->wheel(1);
    const float start = wheel->getInnerContainerPosition().y;
    // Selecting after the build animates the scroll. After one 1/60 s frame the container has
    // moved, but row 5 is still more than 10 points off centre. After another 0.5 s it sits in the
    // band.
    picker->selectRows({0, 5});
    step(1.0f / 60);
    const float early = wheel->getInnerContainerPosition().y;
    EXPECT_GT(early, start) << "moving";
    EXPECT_GT(offCentre(1, 5), 10.0f) << "not a jump";
    run(0.5f);
    EXPECT_EQ(picker->currentRows(), (std::vector<unsigned>{0, 5}));
    EXPECT_LT(offCentre(1, 5), 0.5f);
}

// The cases split taps from drags. A 3-point move within 150 ms still counts as a tap. Waiting 250
// ms, or moving 8 points, makes it a drag, and a drag springs back to row 0.
TEST_F(PickerTest, TapsAndShortDragsScrollTheTouchedRowInButDragsSnapBack)
{
    struct Case {
        const char* name;
        float travel;    // points the pointer moves down (past the top row)
        int64_t elapsed; // milliseconds from press to release
        unsigned row;    // under the band afterwards
    };
    // A drag ends where the list springs back to: row 0 in the band.
    for (const Case& c : {Case{"tap", 0, 50, 1}, Case{"quick short drag", 3, 150, 1}, Case{"slow drag", 3, 250, 0},
                          Case{"long drag", 8, 100, 0}}) {
        SCOPED_TRACE(c.name);
        ownerLog().clear();
        open({6});
        // Row 1 is the row just below the band on a new wheel, the target of the tap.
        const Vec2 below = rowPoint(0, 1);
        pressAt(below);
        if (c.travel > 0)
            moveTo(below - Vec2(0, c.travel));
        run(c.elapsed / 1000.0f);
        // The clock is advanced after the frames have run, so the picker measures exactly
        // `elapsed` between press and release.
        now += c.elapsed;
        releaseAt(below - Vec2(0, c.travel));
        run(0.6f);
        EXPECT_EQ(picker->currentRows(), (std::vector<unsigned>{c.row}));
        EXPECT_LT(offCentre(0, c.row), 0.5f);
        // Each case closes its picker and opens a fresh one over the same owner, so no scroll
        // carries over between cases.
        controller->popMenu(false);
        run(0.1f);
    }
}

TEST_F(PickerTest, AFlickOnAShortWheelEndsWithTheLastRowInTheBand)
{
    open({3});
    Vec2 point = rowPoint(0, 0);
    pressAt(point);
    // Three moves of 25 points, one per frame, make a quick 75-point flick. With 3 rows the wheel
    // must stop with its last row in the band.
    for (int i = 0; i < 3; ++i) {
        step(1.0f / 60);
        point.y += 25;
        moveTo(point);
    }
    releaseAt(point);
    run(2.0f);
    EXPECT_EQ(picker->currentRows(), (std::vector<unsigned>{2}));
    EXPECT_LT(offCentre(0, 2), 0.5f);
}

TEST_F(PickerTest, TheRowsUnderTheBandAreReportedHoweverThePickerCloses)
{
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const std::vector<Case> cases = {
        {"pop", [this] { controller->popMenu(true); }},
        {"backdrop touch", [] { clickAt(Vec2(100, 600)); }},
        {"dismissal", [this] { controller->dismissMenus(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A backdrop touch or a dismissal may close the owner as well. When the stack is empty a
        // new owner is pushed first, so the picker always has an owner to report to.
        if (controller->menus().empty()) {
            owner = RecordingOwner::create();
            controller->pushMenu(owner, Rect(440, 0, 80, 75));
            run(0.6f);
        }
        ownerLog().clear();
        open({6, 4}, {1, 0});
        // A tap on row 3 scrolls it into the band, just as the tap case does with row 1. So the
        // report should read [3,0].
        clickAt(rowPoint(0, 3)); // the user turns the first wheel
        run(0.6f);
        c.close();
        run(0.6f);
        // Only the first entry is checked. The picker's report must come first, whatever else the
        // close logs afterwards.
        ASSERT_FALSE(ownerLog().empty());
        EXPECT_EQ(ownerLog().front(), "picker closed [3,0]");
    }
}

} // namespace
