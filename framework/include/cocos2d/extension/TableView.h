#pragma once
// A scrolling list of cells from a data source, vertical (the default) or
// horizontal. Only the cells in view exist; a cell that leaves the view
// goes to a reuse queue (dequeueCell) and the data source is asked for the
// cells that come into view.
//
// reloadData asks the data source for the count and the cell size (kept
// until the next reload, so scrolling asks only for cells), sends every
// cell to the reuse queue and shows the start of the list: with TOP_DOWN
// fill, row 0 at the top. A touch that begins and ends on a cell without
// the table having scrolled is reported to the delegate.
#include <set>

#include "cocos2d/Vector.h"
#include "cocos2d/extension/ScrollView.h"
#include "cocos2d/extension/TableViewCell.h"

namespace cocos2d {
namespace extension {

class TableViewDataSource;
class TableViewDelegate;

class TableView : public ScrollView {
public:
    enum class VerticalFillOrder { TOP_DOWN, BOTTOM_UP };

    static TableView* create(TableViewDataSource* dataSource, Size size);
    static TableView* create(TableViewDataSource* dataSource, Size size, Node* container);
    bool initWithViewSize(Size size, Node* container = nullptr) override;

    void setDataSource(TableViewDataSource* source) { _dataSource = source; }
    TableViewDataSource* getDataSource() const { return _dataSource; }
    void setDelegate(TableViewDelegate* delegate) { _tableViewDelegate = delegate; }
    TableViewDelegate* getDelegate() const { return _tableViewDelegate; }
    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return _vordering; }
    void setDirection(Direction direction) override;

    void reloadData();
    // Asks the data source again for a cell in view.
    void updateCellAtIndex(ssize_t idx);
    // A cell from the reuse queue (autoreleased), or null.
    TableViewCell* dequeueCell();
    // The cell shown for the row, or null.
    TableViewCell* cellAtIndex(ssize_t idx) const;
    ssize_t getNumberOfCells() const { return _cellCount; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    TableView() = default;
    ~TableView() override = default;

    void onContentOffsetChanged() override;
    float wheelStepLength() const override;

private:
    Vec2 offsetFromIndex(ssize_t idx) const;
    // The row at a point of the container, or INVALID_INDEX.
    ssize_t indexFromOffset(const Vec2& offset) const;
    void moveCellOutOfSight(TableViewCell* cell);
    void updateContentSize();

    TableViewDataSource* _dataSource = nullptr;
    TableViewDelegate* _tableViewDelegate = nullptr;
    VerticalFillOrder _vordering = VerticalFillOrder::BOTTOM_UP;
    ssize_t _cellCount = 0;
    Size _cellSize;
    Vector<TableViewCell*> _cellsUsed;
    Vector<TableViewCell*> _cellsFreed;
    std::set<ssize_t> _indices;
    TableViewCell* _touchedCell = nullptr;
};

} // namespace extension
} // namespace cocos2d
