/*
 * Shows the access-point list: a panel with a top button and a close button, one sorting header
 * per column, and a TableView that uses this layer as both data source and delegate. buildFrame
 * must run before buildHeadersAndTable, because the headers and the table are placed from _panel,
 * _gap, the insets and the top button's bounds. Every node the layer keeps is retained on creation
 * and released in the destructor. _headerButtons and _headerCriteria are filled in parallel, so
 * index i in one matches index i in the other. Each time the table reloads, it asks
 * numberOfCellsInTableView, which rebuilds _rows before any cell is requested.
 */
#include "AccessPointTableLayer.h"

#include <algorithm>

#include "AppConstants.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "Localization.h"
#include "MainScene.h"
#include "MenuController.h"
#include "RetryLock.h"
#include "SSIDTableViewCell.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

const Color3B kButtonTitleGrey(127, 127, 127);

} // namespace

AccessPointTableLayer::~AccessPointTableLayer()
{
    CC_SAFE_RELEASE_NULL(_background);
    CC_SAFE_RELEASE_NULL(_topButton);
    CC_SAFE_RELEASE_NULL(_closeButton);
    CC_SAFE_RELEASE_NULL(_tableView);
    CC_SAFE_RELEASE_NULL(_headerLine);
    // Each header button was retained once when it was created in buildHeadersAndTable.
    for (ui::Button* button : _headerButtons)
        button->release();
}

float AccessPointTableLayer::measure(const std::string& text, float fontSize)
{
    // A new label is built for each measurement. If the label cannot be created, the width reads
    // as 0.
    Label* label = Label::createWithTTF(text, AppConstants::kRegularFontPath, fontSize);
    return label ? label->getContentSize().width : 0.0f;
}

float AccessPointTableLayer::remainingWidth(float othersWidth) const
{
    // This is the panel's width inside its left and right insets, minus the space other columns
    // already take.
    return _panel.size.width - _insets[0] - _insets[2] - othersWidth;
}

bool AccessPointTableLayer::buildFrame(const Metrics& m, const std::string& buttonTitle)
{
    _headerFontSize = m.headerFontSize;
    _rowFontSize = m.rowFontSize;
    _rowHeight = m.rowHeight;
    _compact = m.compact;
    _gap = m.gap;
    std::fill(std::begin(_margins), std::end(_margins), 5.0f);
    std::fill(std::begin(_insets), std::end(_insets), 10.0f);
    // The bottom margin also leaves room for the menu bar. With a visible area of 800x600 and a
    // 20-point bar, the panel is 790x570, and its bottom edge sits 25 points above the origin.
    _margins[3] += MenuController::getInstance()->menuBarHeight();

    const Vec2 o = Director::getInstance()->getVisibleOrigin();
    const Size s = Director::getInstance()->getVisibleSize();
    _panel = Rect(o.x + _margins[0], o.y + _margins[3], s.width - _margins[0] - _margins[2],
                  s.height - _margins[1] - _margins[3]);
    const float x0 = _panel.origin.x, y0 = _panel.origin.y, W = _panel.size.width, H = _panel.size.height;

    _topButton = ui::Button::create("ButtonUnselected.png", "ButtonSelected.png", "ButtonDisabled.png");
    _closeButton = ui::Button::create("close_icon.png");
    if (!_topButton || !_closeButton) {
        // Not retained yet: the destructor must not let them go.
        _topButton = nullptr;
        _closeButton = nullptr;
        return false;
    }
    _topButton->retain();
    _closeButton->retain();

    // The background is an image only the tables show, which the start
    // does not check: without it the panel opens without a background.
    _background = ui::Scale9Sprite::create("MenuBackground.png");
    if (_background) {
        _background->retain();
        _background->setContentSize(Size(W, H));
        _background->setPosition(x0 + W / 2, y0 + H / 2);
        addChild(_background);
    }

    _topButton->setScale9Enabled(true);
    _topButton->setTitleFontName(AppConstants::kBoldFontPath);
    _topButton->setTitleFontSize(_headerFontSize);
    _topButton->setTitleColor(kButtonTitleGrey);
    _topButton->setTitleText(buttonTitle);
    const Size title = _topButton->getTitleRenderer()->getContentSize();
    // The button is 10 points wider than its title, and one font size taller.
    _topButton->setContentSize(Size(title.width + 10, title.height + _headerFontSize));
    _topButton->setAnchorPoint(Vec2(0, 1));
    _topButton->setPosition(Vec2(x0 + _insets[0], y0 + H - _insets[1]));
    _topButton->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
        if (type == ui::Widget::TouchEventType::ENDED)
            onTopButton();
    });
    addChild(_topButton);

    _closeButton->ignoreContentAdaptWithSize(false);
    _closeButton->setContentSize(Size(m.closeSide, m.closeSide));
    _closeButton->setAnchorPoint(Vec2(1, 1));
    _closeButton->setPosition(Vec2(x0 + W - _insets[2], y0 + H - _insets[1]));
    _closeButton->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
        if (type == ui::Widget::TouchEventType::ENDED)
            onClose();
    });
    addChild(_closeButton);
    return true;
}

void AccessPointTableLayer::buildHeadersAndTable(const std::vector<Column>& columns)
{
    const Rect top = _topButton->getBoundingBox();
    // Headers hang two gaps below the top button and start at its left edge, so column 0 lines up
    // with the button.
    const float headerY = top.getMinY() - 2 * _gap;
    float x = top.getMinX();
    // Only as many headers are made as there are both columns and column widths.
    for (std::size_t i = 0; i < columns.size() && i < _columnWidths.size(); ++i) {
        ui::Button* header = ui::Button::create();
        header->retain();
        header->setTitleFontName(AppConstants::kRegularFontPath);
        header->setTitleFontSize(_headerFontSize);
        header->setTitleText(columns[i].title);
        header->setAnchorPoint(Vec2(0.5f, 1));
        header->setPosition(Vec2(x + _columnWidths[i] / 2, headerY));
        // The criterion is copied into the lambda, so each header reports its own column even
        // after the loop moves on.
        const uint8_t criterion = columns[i].criterion;
        header->addTouchEventListener([this, criterion](Ref*, ui::Widget::TouchEventType type) {
            if (type == ui::Widget::TouchEventType::ENDED)
                onHeader(criterion);
        });
        addChild(header);
        _headerButtons.push_back(header);
        _headerCriteria.push_back(criterion);
        x += _columnWidths[i];
    }
    const float headerHeight = _headerButtons.empty() ? 0.0f : _headerButtons.front()->getBoundingBox().size.height;
    const float x0 = _panel.origin.x, y0 = _panel.origin.y, W = _panel.size.width, H = _panel.size.height;
    const float topHeight = top.size.height;

    _headerLine = ui::ImageView::create("LineBar-grey.png");
    if (_headerLine) {
        _headerLine->retain();
        _headerLine->ignoreContentAdaptWithSize(false);
        // The line is two device pixels thick, converted to points.
        _headerLine->setContentSize(Size(W - _insets[0] - _insets[2], 2 * SSIDTableViewCell::pixelInPoints()));
        _headerLine->setAnchorPoint(Vec2(0, 1));
        _headerLine->setPosition(Vec2(x0 + _insets[0], y0 + H - _insets[1] - topHeight - headerHeight - 3 * _gap));
        addChild(_headerLine);
    }

    // The table fills what is left of the panel: the height minus the top and bottom insets, the
    // top button, the header row and three gaps.
    const Size tableSize(W - _insets[0] - _insets[2],
                         H - _insets[1] - _insets[3] - topHeight - headerHeight - 3 * _gap);
    _tableView = TableView::create(this, tableSize);
    _tableView->retain();
    _tableView->setDirection(ScrollView::Direction::VERTICAL);
    _tableView->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    _tableView->setDelegate(this);
    _tableView->setPosition(Vec2(x0 + _insets[0], y0 + _insets[3]));
    _tableView->setContentOffset(Vec2::ZERO, false);
    {
        AppState* state = AppState::getInstance();
        RetryLock lock(state->accessPointMutex);
        // The reload calls numberOfCellsInTableView and tableCellAtIndex, and here it runs while
        // accessPointMutex is held.
        _tableView->reloadData();
    }
    addChild(_tableView);
}

void AccessPointTableLayer::setHeaderTitles(const std::vector<std::string>& keys, uint8_t sortColumn,
                                            bool descending)
{
    // The loop stops at the shortest of the three lists. Only the header whose criterion equals
    // sortColumn gets the sort mark.
    for (std::size_t i = 0; i < _headerButtons.size() && i < keys.size() && i < _headerCriteria.size(); ++i)
        _headerButtons[i]->setTitleText(localizedString(keys[i]) +
                                        (_headerCriteria[i] == sortColumn ? sortMark(descending) : ""));
}

Size AccessPointTableLayer::cellSizeForTable(TableView* table)
{
    return Size(table->getViewSize().width, _rowHeight);
}

ssize_t AccessPointTableLayer::numberOfCellsInTableView(TableView* /*table*/)
{
    // Rebuilding here makes the count and the rows that tableCellAtIndex reads come from the same
    // pass.
    buildRows();
    return static_cast<ssize_t>(_rows.size());
}

TableViewCell* AccessPointTableLayer::tableCellAtIndex(TableView* table, ssize_t idx)
{
    auto* cell = static_cast<SSIDTableViewCell*>(table->dequeueCell());
    if (!cell) {
        cell = SSIDTableViewCell::create();
        cell->setCellSize(cellSizeForTable(table));
    }
    cell->setFontSize(_rowFontSize);
    cell->setFontName(AppConstants::kRegularFontPath);
    const float levelRoom = measure(kLevelSample, _rowFontSize);
    // Cells are recycled, so everything a previous row showed is hidden before this row is laid
    // out. An index outside _rows returns the blank cell.
    cell->hideAll();
    if (idx < 0 || static_cast<std::size_t>(idx) >= _rows.size())
        return cell;
    const SSIDTableRow& row = _rows[static_cast<std::size_t>(idx)];
    if (row.kind == SSIDTableRow::Kind::Network) {
        cell->setBackgroundColor(rowBackground());
        layoutNetworkRow(cell, row, levelRoom);
        return cell;
    }
    const bool title = row.kind == SSIDTableRow::Kind::Title;
    cell->setColumnWidths({});
    // Title rows are black text on white. Every other non-network row is white text on the row
    // background, in one label that spans the row without columns.
    cell->setBackgroundColor(title ? Color4B(255, 255, 255, 255) : rowBackground());
    Label* label = cell->ssidLabel();
    label->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    label->setDimensions(0, 0);
    label->setAnchorPoint(Vec2(0, 0.5f));
    label->setPosition(Vec2(5, _rowHeight / 2));
    label->setTextColor(title ? Color4B(0, 0, 0, 255) : Color4B(255, 255, 255, 255));
    label->setString(row.title);
    label->setOpacity(255);
    return cell;
}

void AccessPointTableLayer::reloadKeepingOffset()
{
    const Vec2 offset = _tableView->getContentOffset();
    const Vec2 minimum = _tableView->minContainerOffset();
    _tableView->reloadData();
    updateLabels();
    const Vec2 newMinimum = _tableView->minContainerOffset();
    // offset minus minimum is the distance scrolled from the top. For example, an offset of -200
    // with a minimum of -500 is 300; with a new minimum of -600 the offset becomes -300, so the
    // same rows stay in view. A result above 0 is clamped to 0.
    if (_tableView->getContainer()->getContentSize().height > 0 && offset.y <= 0 && newMinimum.y < 0) {
        float y = offset.y - minimum.y + newMinimum.y;
        if (y > 0 && y >= newMinimum.y)
            y = 0;
        _tableView->setContentOffset(Vec2(offset.x, y), false);
    }
}

std::vector<float> AccessPointTableLayer::columnLefts() const
{
    // There is one more entry than there are columns, and the last entry is the total width.
    // Widths {100, 50} give {0, 100, 150}.
    std::vector<float> x(_columnWidths.size() + 1, 0.0f);
    for (std::size_t i = 0; i < _columnWidths.size(); ++i)
        x[i + 1] = x[i] + _columnWidths[i];
    return x;
}

void AccessPointTableLayer::showText(Label* label, const std::string& text, const Vec2& anchor, const Vec2& position)
{
    // Overflow and dimensions are reset because a recycled label may still carry the RESIZE_HEIGHT
    // setting from a title row.
    label->setOverflow(Label::Overflow::NONE);
    label->setDimensions(0, 0);
    label->setTextColor(Color4B(255, 255, 255, 255));
    label->setString(text);
    label->setAnchorPoint(anchor);
    label->setPosition(position);
    label->setOpacity(255);
}

void AccessPointTableLayer::showBar(SSIDTableViewCell* cell, const SSIDTableRow& row, float x, float y, float width)
{
    ui::LoadingBar* bar = cell->rssiBar();
    bar->setPercent(row.barPercent);
    bar->setColor(row.barColour);
    bar->setAnchorPoint(Vec2(0, 0.5f));
    bar->setPosition(Vec2(x, y));
    // Only the width is changed; the bar keeps its own height.
    bar->setContentSize(Size(width, bar->getContentSize().height));
    bar->setOpacity(255);
}

void AccessPointTableLayer::toggleSortChoice(uint8_t& column, uint8_t& descending, uint8_t criterion)
{
    // Choosing the current column again flips the direction. A new column starts descending for
    // RSSI and ascending for any other criterion. Both values are read and written through
    // atomicLoad and atomicStore.
    if (atomicLoad(column) == criterion) {
        atomicStore(descending, static_cast<uint8_t>(atomicLoad(descending) ? 0 : 1));
    } else {
        atomicStore(column, criterion);
        atomicStore(descending, static_cast<uint8_t>(criterion == SpectrumSettings::RSSI ? 1 : 0));
    }
}
