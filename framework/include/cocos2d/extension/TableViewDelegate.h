#pragma once
// Told about touches on the cells of a TableView.
namespace cocos2d {
namespace extension {

class TableView;
class TableViewCell;

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;

    // A touch began and ended on the cell without scrolling the table.
    virtual void tableCellTouched(TableView* /*table*/, TableViewCell* /*cell*/) {}
};

} // namespace extension
} // namespace cocos2d
