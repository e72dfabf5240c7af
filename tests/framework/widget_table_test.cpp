// TableView: cells from a data source, reuse, offsets and touched cells.
#include <gtest/gtest.h>

#include <vector>

#include "extensions/cocos-ext.h"
#include "support/WidgetFixture.h"

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// Serves as both data source and delegate, so one object records every request the table makes:
// how often it asks for the row count, which indexes it asks cells for, how many cells had to be
// built and which rows were touched.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    // Every row is 40 high and as wide as the view, so the default 50 rows make a 2000-high
    // container in the 200-high view.
    Size cellSizeForTable(TableView* table) override { return Size(table->getViewSize().width, 40); }
    ssize_t numberOfCellsInTableView(TableView*) override
    {
        // Counted so a test can show that scrolling alone does not ask for the row count again.
        ++countQueries;
        return count;
    }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override
    {
        asked.push_back(idx);
        // Reuse comes first; created grows only when the table's queue is empty, so it measures
        // how many distinct cells the table ever needed.
        TableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = TableViewCell::create();
            ++created;
        }
        return cell;
    }
    void tableCellTouched(TableView*, TableViewCell* cell) override { touched.push_back(cell->getIdx()); }

    // Tests change count and then call reloadData; shownRows also reads it to bound its probe.
    ssize_t count = 50;
    int countQueries = 0;
    int created = 0;
    std::vector<ssize_t> asked;
    std::vector<ssize_t> touched;
};

// A 200 x 200 table at (100, 100): five rows of 40 in view.
class TableViewTest : public fwtest::WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        table = TableView::create(&rows, Size(200, 200));
        table->setDirection(ScrollView::Direction::VERTICAL);
        table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        table->setDelegate(&rows);
        table->setPosition(Vec2(100, 100));
        table->reloadData();
        scene->addChild(table);
    }

    // Probes each index below rows.count with cellAtIndex, which finds only rows that currently
    // hold a cell, so the result is the rows in view in ascending order.
    std::vector<ssize_t> shownRows() const
    {
        std::vector<ssize_t> shown;
        for (ssize_t i = 0; i < rows.count; ++i)
            if (table->cellAtIndex(i))
                shown.push_back(i);
        return shown;
    }

    Rows rows;
    TableView* table = nullptr;
};

} // namespace

TEST_F(TableViewTest, FillsTopDownWithOnlyTheRowsInView)
{
    // 50 rows of 40 give 2000; the lowest offset is 200 - 2000 = -1800, and top-down filling
    // starts there, putting row 0 at world y 100 + 200 - 40 = 260.
    EXPECT_EQ(table->getContainer()->getContentSize(), Size(200, 2000));
    EXPECT_EQ(table->minContainerOffset(), Vec2(0, -1800));
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -1800));
    EXPECT_EQ(shownRows(), (std::vector<ssize_t>{0, 1, 2, 3, 4}));
    // Row 0 at the top of the view.
    EXPECT_EQ(table->cellAtIndex(0)->convertToWorldSpace(Vec2::ZERO), Vec2(100, 260));

    // A list shorter than the view keeps its top at the top.
    rows.count = 2;
    table->reloadData();
    // Two rows are 80 high, so the offset becomes 200 - 80 = 120, which keeps row 0 at y 260.
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 120));
    EXPECT_EQ(table->cellAtIndex(0)->convertToWorldSpace(Vec2::ZERO), Vec2(100, 260));
}

TEST_F(TableViewTest, ScrollingReusesCellsAndAsksOnlyForCells)
{
    const int queries = rows.countQueries;
    // Raising the offset by 400 scrolls ten rows of 40, so rows 10 to 14 fill the view; 20 more
    // leaves row 10 half out and row 15 half in, six rows at once.
    table->setContentOffset(Vec2(0, -1800 + 400));
    EXPECT_EQ(shownRows(), (std::vector<ssize_t>{10, 11, 12, 13, 14}));
    table->setContentOffset(Vec2(0, -1800 + 420));
    EXPECT_EQ(shownRows(), (std::vector<ssize_t>{10, 11, 12, 13, 14, 15}));
    // Six built cells for sixteen distinct rows shown means cells leaving the view went back to
    // the reuse queue.
    EXPECT_EQ(rows.created, 6);
    EXPECT_EQ(rows.countQueries, queries);

    // Reload keeps the cells for reuse and goes back to the top.
    rows.asked.clear();
    // Reload asks again only for the rows in view, served from the queue, and resets to the lowest
    // offset.
    table->reloadData();
    EXPECT_EQ(rows.created, 6);
    EXPECT_EQ(rows.asked, (std::vector<ssize_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -1800));

    // Asked again for one row, from the reuse queue.
    table->updateCellAtIndex(2);
    // The dequeued cell comes from the queue, so the data source is asked for index 2 again while
    // created stays at 6.
    EXPECT_EQ(rows.asked.back(), 2);
    EXPECT_EQ(table->cellAtIndex(2)->getIdx(), 2);
    EXPECT_EQ(shownRows(), (std::vector<ssize_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(rows.created, 6);
}

TEST_F(TableViewTest, OnlyTouchesThatDidNotScrollReachTheDelegate)
{
    // Row 1 spans y 220..260 on the screen.
    tap(Vec2(150, 240));
    EXPECT_EQ(rows.touched, (std::vector<ssize_t>{1}));

    // A 60-point drag in 6 steps must not report a touch; the offset moves 50 of those points
    // while the pointer is down.
    drag(Vec2(150, 240), Vec2(150, 300), 6);
    EXPECT_EQ(rows.touched.size(), 1u);
    EXPECT_EQ(table->getContentOffset().y, -1800 + 50);
    // After release the offset keeps rising over later frames, so the drag left the content
    // moving.
    frames(120);
    EXPECT_GT(table->getContentOffset().y, -1800 + 50);

    // Outside the view: not claimed, nothing reported.
    tap(Vec2(150, 50));
    // The table spans y 100 to 300, so a tap at y 50 misses it.
    EXPECT_EQ(rows.touched.size(), 1u);
}

TEST_F(TableViewTest, DraggedPastTheTopItSpringsBackWithBounceAndStopsWithout)
{
    // Dragging down 60 points while already at the lowest offset pulls it 50 below -1800; 30
    // frames then bring it back to exactly -1800.
    dragAndHold(Vec2(150, 240), Vec2(150, 180), 6);
    EXPECT_EQ(table->getContentOffset().y, -1800 - 50);
    frames(30);
    EXPECT_EQ(table->getContentOffset().y, -1800);

    // Without bounce the same drag is held at the bound.
    table->setBounceable(false);
    dragAndHold(Vec2(150, 240), Vec2(150, 180), 6);
    EXPECT_EQ(table->getContentOffset().y, -1800);
}
