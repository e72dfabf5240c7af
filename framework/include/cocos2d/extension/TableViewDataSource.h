#pragma once
// Supplies a TableView with its cells. The table asks for the count and
// the cell size when it reloads, and for a cell whenever a row comes into
// view (while the user scrolls, too).
#include <sys/types.h>

#include "cocos2d/Size.h"

namespace cocos2d {
namespace extension {

class TableView;
class TableViewCell;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    // The size of every cell.
    virtual Size cellSizeForTable(TableView* /*table*/) { return Size::ZERO; }
    // A cell for the row: normally one from table->dequeueCell(), set up
    // for the row, or a new one.
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

} // namespace extension
} // namespace cocos2d
