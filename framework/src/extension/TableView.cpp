/*
 * Shows a scrolling list of equal-sized cells that a data source supplies, and keeps only the
 * cells whose slot overlaps the visible area attached to the container. reloadData asks the data
 * source for the count and cell size, moves every live cell to the free list, resizes the
 * container and fills the view. onContentOffsetChanged works out the visible index range, moves
 * cells outside it out of sight and asks for the missing ones through updateCellAtIndex. Live
 * cells are tracked twice, in _cellsUsed and in the index set _indices, which those two methods
 * keep in step. The touch handlers remember the cell under a touch and report it to the delegate
 * only when the touch ends without a drag.
 */
#include "cocos2d/extension/TableView.h"

#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Touch.h"
#include "cocos2d/extension/TableViewDataSource.h"
#include "cocos2d/extension/TableViewDelegate.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace cocos2d {
namespace extension {

TableView* TableView::create(TableViewDataSource* dataSource, Size size)
{
    return create(dataSource, size, nullptr);
}

TableView* TableView::create(TableViewDataSource* dataSource, Size size, Node* container)
{
    auto* table = new (std::nothrow) TableView();
    if (table)
        table->setDataSource(dataSource);
    // autoreleaseOnInit gets the init result; a failed allocation yields false without
    // initWithViewSize ever running.
    return autoreleaseOnInit(table, table && table->initWithViewSize(size, container));
}

bool TableView::initWithViewSize(Size size, Node* container)
{
    if (!ScrollView::initWithViewSize(size, container))
        return false;
    // The direction is written directly, so it does not go through the overridden setDirection.
    _direction = Direction::VERTICAL;
    updateContentSize();
    return true;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order)
{
    if (order == _vordering)
        return;
    _vordering = order;
    // With no live cells there is nothing to reposition; otherwise every row must move, because
    // both offsetFromIndex and the visible range depend on the fill order.
    if (!_cellsUsed.empty())
        reloadData();
}

void TableView::setDirection(Direction direction)
{
    // A table scrolls along one axis.
    ScrollView::setDirection(direction == Direction::HORIZONTAL ? Direction::HORIZONTAL : Direction::VERTICAL);
}

// --- cells ---------------------------------------------------------------------------------

void TableView::reloadData()
{
    // Each cell joins the free list before it leaves the container, so the list's reference keeps
    // it alive for dequeueCell.
    for (TableViewCell* cell : Vector<TableViewCell*>(_cellsUsed)) {
        _cellsFreed.pushBack(cell);
        cell->reset();
        if (cell->getParent() == _container)
            _container->removeChild(cell, true);
    }
    _cellsUsed.clear();
    _indices.clear();
    _touchedCell = nullptr;
    // A negative count from the data source is clamped to 0, and a missing data source means an
    // empty table.
    _cellCount = _dataSource ? std::max<ssize_t>(0, _dataSource->numberOfCellsInTableView(this)) : 0;
    _cellSize = _dataSource ? _dataSource->cellSizeForTable(this) : Size::ZERO;
    updateContentSize();
    // The fill is skipped for an empty table.
    if (_cellCount > 0)
        onContentOffsetChanged();
}

void TableView::updateContentSize()
{
    const float count = static_cast<float>(_cellCount);
    if (_direction == Direction::HORIZONTAL) {
        _container->setContentSize(Size(_cellSize.width * count, _cellSize.height));
        // Horizontal tables start at offset zero, which puts index 0 at the left edge.
        setContentOffset(Vec2::ZERO);
    } else {
        // For example, 10 cells of height 40 give a container 400 high.
        _container->setContentSize(Size(_cellSize.width, _cellSize.height * count));
        // The start of the list in view: row 0 at the top for TOP_DOWN.
        setContentOffset(_vordering == VerticalFillOrder::TOP_DOWN ? Vec2(0, minContainerOffset().y) : Vec2::ZERO);
    }
}

TableViewCell* TableView::dequeueCell()
{
    if (_cellsFreed.empty())
        return nullptr;
    TableViewCell* cell = _cellsFreed.front();
    // The retain plus autorelease keeps the cell alive after erase drops the free list's
    // reference, so the caller receives a live cell that it does not have to release.
    cell->retain();
    cell->autorelease();
    _cellsFreed.erase(0);
    return cell;
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) const
{
    // The index set is a quick rejection, and the linear scan runs only for indices that are known
    // to be live.
    if (_indices.count(idx) == 0)
        return nullptr;
    for (TableViewCell* cell : _cellsUsed)
        if (cell->getIdx() == idx)
            return cell;
    return nullptr;
}

void TableView::updateCellAtIndex(ssize_t idx)
{
    if (!_dataSource || idx < 0 || idx >= _cellCount)
        return;
    // Any cell already shown at this index is recycled first, so each index has at most one live
    // cell.
    if (TableViewCell* old = cellAtIndex(idx))
        moveCellOutOfSight(old);
    TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
    if (!cell)
        return;
    // A zero anchor makes the position the cell's lower-left corner, which is what offsetFromIndex
    // computes.
    cell->setAnchorPoint(Vec2::ZERO);
    cell->setPosition(offsetFromIndex(idx));
    cell->setIdx(idx);
    if (cell->getParent() != _container) {
        if (cell->getParent())
            cell->removeFromParentAndCleanup(false);
        _container->addChild(cell);
    }
    // A data source may hand back a freed cell without calling dequeueCell, so the cell is taken
    // off the free list here and is never in both lists.
    _cellsFreed.eraseObject(cell);
    if (!_cellsUsed.contains(cell))
        _cellsUsed.pushBack(cell);
    _indices.insert(idx);
}

void TableView::moveCellOutOfSight(TableViewCell* cell)
{
    if (_touchedCell == cell)
        _touchedCell = nullptr;
    // The extra retain keeps the cell alive while it leaves _cellsUsed and the container; after
    // that, the free list's reference is the one that remains.
    cell->retain();
    _cellsFreed.pushBack(cell);
    _cellsUsed.eraseObject(cell);
    // The index is read before reset runs on the next line.
    _indices.erase(cell->getIdx());
    cell->reset();
    if (cell->getParent() == _container)
        _container->removeChild(cell, true);
    cell->release();
}

// --- geometry -------------------------------------------------------------------------------

Vec2 TableView::offsetFromIndex(ssize_t idx) const
{
    const float i = static_cast<float>(idx);
    if (_direction == Direction::HORIZONTAL)
        return Vec2(_cellSize.width * i, 0.0f);
    if (_vordering == VerticalFillOrder::TOP_DOWN)
        return Vec2(0.0f, _container->getContentSize().height - _cellSize.height * (i + 1.0f));
    return Vec2(0.0f, _cellSize.height * i);
}

ssize_t TableView::indexFromOffset(const Vec2& offset) const
{
    const bool horizontal = _direction == Direction::HORIZONTAL;
    const float length = horizontal ? _cellSize.width : _cellSize.height;
    if (length <= 0)
        return TableViewCell::INVALID_INDEX;
    float position = horizontal ? offset.x : offset.y;
    if (!horizontal && _vordering == VerticalFillOrder::TOP_DOWN)
        position = _container->getContentSize().height - position;
    const auto idx = static_cast<ssize_t>(std::floor(position / length));
    // Positions beyond either end of the list give INVALID_INDEX rather than a clamped index.
    return idx < 0 || idx >= _cellCount ? TableViewCell::INVALID_INDEX : idx;
}

void TableView::onContentOffsetChanged()
{
    if (_cellCount == 0)
        return;
    const bool horizontal = _direction == Direction::HORIZONTAL;
    const float length = horizontal ? _cellSize.width : _cellSize.height;
    if (length <= 0)
        return;
    // The part of the container in view, along the table's axis.
    const Vec2 offset = getContentOffset();
    // The content offset is negative as the container scrolls, so negating it gives the visible
    // span: an offset of -100 with a view 200 high gives the span 100 to 300.
    const float low = horizontal ? -offset.x : -offset.y;
    const float high = low + (horizontal ? _viewSize.width : _viewSize.height);
    float first = std::floor(low / length);
    // With rows of 40, the span 100 to 300 gives rows floor(2.5)=2 to ceil(7.5)-1=7, because rows
    // 2 and 7 each overlap the span partly.
    float last = std::ceil(high / length) - 1.0f;
    if (!horizontal && _vordering == VerticalFillOrder::TOP_DOWN) {
        const float total = _container->getContentSize().height;
        first = std::floor((total - high) / length);
        // The span is measured from the top instead: with a total of 400, the span 0 to 200 gives
        // rows 5 to 9.
        last = std::ceil((total - low) / length) - 1.0f;
    }
    const ssize_t start = std::max<ssize_t>(0, static_cast<ssize_t>(first));
    // When the range is empty (end below start), the fill loop does nothing and every live cell is
    // moved out of sight.
    const ssize_t end = std::min<ssize_t>(_cellCount - 1, static_cast<ssize_t>(last));
    // The loop walks a copy, because moveCellOutOfSight erases from _cellsUsed.
    for (TableViewCell* cell : Vector<TableViewCell*>(_cellsUsed))
        if (cell->getIdx() < start || cell->getIdx() > end)
            moveCellOutOfSight(cell);
    for (ssize_t idx = start; idx <= end; ++idx)
        if (_indices.count(idx) == 0)
            updateCellAtIndex(idx);
}

// --- touch -------------------------------------------------------------------------------------

bool TableView::onTouchBegan(Touch* touch, Event* event)
{
    if (!ScrollView::onTouchBegan(touch, event))
        return false;
    const ssize_t idx = indexFromOffset(_container->convertToNodeSpace(touch->getLocation()));
    // A touch that falls outside every row, or on a row with no live cell, leaves no touched cell.
    _touchedCell = idx == TableViewCell::INVALID_INDEX ? nullptr : cellAtIndex(idx);
    // The touch is claimed whenever the scroll view accepts it, so a drag can still scroll even
    // when no cell is under the finger.
    return true;
}

void TableView::onTouchMoved(Touch* touch, Event* event)
{
    ScrollView::onTouchMoved(touch, event);
    // A drag turns the touch into a scroll, so no tap is reported for it.
    if (isTouchMoved())
        _touchedCell = nullptr;
}

void TableView::onTouchEnded(Touch* touch, Event* event)
{
    TableViewCell* cell = _touchedCell;
    // The touched cell is cleared before the delegate runs, so a reloadData inside the callback
    // finds nothing stale.
    _touchedCell = nullptr;
    // The tap counts only if the finger is lifted inside the view's rectangle.
    if (cell && _tableViewDelegate && getViewRect().containsPoint(touch->getLocation())) {
        // The retain keeps the table alive if the delegate removes it from the scene.
        retain();
        _tableViewDelegate->tableCellTouched(this, cell);
        release();
    }
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event)
{
    _touchedCell = nullptr;
    ScrollView::onTouchCancelled(touch, event);
}

float TableView::wheelStepLength() const
{
    // A row at a time.
    const float row = getDirection() == Direction::HORIZONTAL ? _cellSize.width : _cellSize.height;
    // With no cell size along the axis, the scroll view's own wheel step is used.
    return row > 0.0f ? row : ScrollView::wheelStepLength();
}

} // namespace extension
} // namespace cocos2d
