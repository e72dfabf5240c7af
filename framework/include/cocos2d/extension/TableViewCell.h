#pragma once
// One row (or column) of a TableView. The table sets its index and
// position; a cell that scrolls out of view goes to the table's reuse
// queue with its children intact.
#include <sys/types.h>

#include "cocos2d/Node.h"

namespace cocos2d {
namespace extension {

class TableViewCell : public Node {
public:
    static const ssize_t INVALID_INDEX = -1;

    static TableViewCell* create();

    ssize_t getIdx() const { return _idx; }
    void setIdx(ssize_t idx) { _idx = idx; }
    // Back to no index (the cell is queued for reuse).
    void reset() { _idx = INVALID_INDEX; }

protected:
    TableViewCell() = default;
    ~TableViewCell() override = default;

    ssize_t _idx = INVALID_INDEX;
};

} // namespace extension
} // namespace cocos2d
