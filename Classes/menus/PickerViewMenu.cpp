/*
 * Builds the picker's wheels and turns them. When the wheels row is laid out, buildWheels asks the
 * data source for components, titles and colours, lays a strip of edge, wheel and separator images
 * across the row, and draws the selection band over its middle. It then makes one retained
 * vertical ListView per component over the wheel images and jumps each to its stored row.
 * selectRows only stores rows while a layout is pending and scrolls built wheels otherwise. Each
 * list's touch and scroll callbacks tell taps from drags and settle short wheels, and onExit
 * stores the rows under the band before telling the delegate.
 */
#include "PickerViewMenu.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "MenuController.h"
#include "PickerViewDataSource.h"
#include "PickerViewDelegate.h"
#include "WallClock.h"

using namespace cocos2d;

const Color4F PickerViewMenu::kBandColor(0.0f, 0.6f, 0.937f, 0.5f);

namespace {

// Used as both the item anchor and the list anchor when scrolling or jumping, so a row's centre is
// brought to the list's centre, where the band lies.
const Vec2 kMiddle(0.5f, 0.5f);

// The width an edge or separator image of the wheels row is drawn at.
float decorationWidth(const char* image)
{
    // Made only to be measured and never added; an image that cannot be loaded measures 0, so it
    // takes no width.
    const ui::ImageView* view = ui::ImageView::create(image);
    return view ? view->getVirtualRendererSize().width : 0.0f;
}

Color4B rowColour(unsigned rgb)
{
    // Splits 0xRRGGBB into bytes, always opaque: 0x3366FF gives (0x33, 0x66, 0xFF, 255).
    return Color4B(static_cast<uint8_t>((rgb >> 16) & 0xFF), static_cast<uint8_t>((rgb >> 8) & 0xFF),
                   static_cast<uint8_t>(rgb & 0xFF), 255);
}

} // namespace

// The clock only times touches on the wheels (onWheelTouch); setClock replaces it.
PickerViewMenu::PickerViewMenu() : _clock(nowMilliseconds) {}

PickerViewMenu::~PickerViewMenu()
{
    // Balances the retains taken in init; releaseWheels balances those taken in buildWheels and
    // detaches the lists.
    CC_SAFE_RELEASE(_wheelsRow);
    CC_SAFE_RELEASE(_selectionBand);
    releaseWheels();
}

PickerViewMenu* PickerViewMenu::create()
{
    auto* picker = new (std::nothrow) PickerViewMenu();
    return autoreleaseOnInit(picker, picker && picker->init());
}

PickerViewMenu* PickerViewMenu::pushFor(PickerViewDataSource* dataSource, PickerViewDelegate* delegate,
                                        const std::vector<unsigned>& rows)
{
    PickerViewMenu* picker = create();
    if (!picker)
        return nullptr;
    picker->setDataSource(dataSource);
    picker->setDelegate(delegate);
    MenuController::getInstance()->pushMenu(picker, Rect::ZERO);
    // Selected after the push: if the wheels are not built yet, selectRows keeps the rows as the
    // build's starting rows instead of scrolling.
    picker->selectRows(rows);
    return picker;
}

bool PickerViewMenu::init()
{
    if (!MenuLayer::init())
        return false;
    setScrollingEnabled(false);
    _wheelsRow = createRow();
    // Retained so the row outlives removeAllRows in addRowAboveWheels; released in the destructor.
    _wheelsRow->retain();
    addRow(_wheelsRow);
    _selectionBand = DrawNode::create(kBandLineWidth);
    _selectionBand->retain();
    // Z order 20 puts the band over the decoration images (10) and under the wheels' rows (30).
    addChild(_selectionBand, kBandZOrder);
    return true;
}

void PickerViewMenu::addRowAboveWheels(ui::Layout* row)
{
    if (!row || !_wheelsRow)
        return;
    // The wheels row is retained by the picker: it survives leaving the
    // column for a moment.
    removeAllRows();
    // The new row goes in first, so the wheels row stays last in the column.
    addRow(row);
    addRow(_wheelsRow);
}

float PickerViewMenu::menuWidth(int layoutMode) const
{
    return widthForLayout(layoutMode, 0.6f, 0.45f, 0.3f, 288.0f);
}

void PickerViewMenu::layoutRow(ui::Layout* row)
{
    // buildWheels adds the decorations and then calls the base layoutRow itself.
    if (row && row == _wheelsRow)
        buildWheels(row);
    else
        MenuLayer::layoutRow(row);
}

void PickerViewMenu::reloadData()
{
    setNeedsLayout();
    // Makes the next buildWheels clear the stored rows; the resize there refills them with 0.
    _useDefaultSelection = true;
}

ui::ListView* PickerViewMenu::wheel(unsigned component) const
{
    return component < _wheels.size() ? _wheels[component] : nullptr;
}

// --- building ----------------------------------------------------------------------

void PickerViewMenu::releaseWheels()
{
    // The lists are children of the picker, not of the row, so they are removed here; release
    // balances the retain in buildWheels.
    for (ui::ListView* list : _wheels) {
        list->removeFromParentAndCleanup(true);
        list->release();
    }
    _wheels.clear();
}

ui::ImageView* PickerViewMenu::makeDecoration(const std::string& image) const
{
    ui::ImageView* view = ui::ImageView::create(image);
    if (!view)
        return nullptr;
    view->setScale9Enabled(true);
    view->setCascadeOpacityEnabled(true);
    view->setContentSize(Size(view->getVirtualRendererSize().width, wheelHeight()));
    return view;
}

void PickerViewMenu::buildWheels(ui::Layout* row)
{
    // Drops the images of the previous build.
    row->removeAllChildrenWithCleanup(true);
    _componentCount = 0;
    _titles.clear();
    _colours.clear();
    // Kept otherwise, so rows given to selectRows before the first layout survive into this build.
    if (_useDefaultSelection)
        _selectedRows.clear();
    releaseWheels();
    _wheelTouches.clear();

    if (_dataSource)
        _componentCount = _dataSource->numberOfComponents();
    // Before the titles are asked for: rowFits measures them against it.
    _wheelWidth = wheelWidth();
    if (_dataSource) {
        // New components start at row 0; entries beyond the component count are dropped.
        _selectedRows.resize(_componentCount, 0);
        for (unsigned c = 0; c < _componentCount; ++c) {
            const unsigned n = _dataSource->numberOfRows(c);
            std::vector<std::string> titles;
            std::vector<unsigned> colours;
            for (unsigned r = 0; r < n; ++r) {
                titles.push_back(_dataSource->titleForRow(c, r));
                colours.push_back(_dataSource->colorForRow(c, r));
            }
            _titles.push_back(std::move(titles));
            _colours.push_back(std::move(colours));
            _wheelTouches.emplace_back();
            // Clamped to the wheel: row 9 asked of a 4-row wheel becomes 3; a wheel with no rows
            // stays at 0.
            if (n == 0)
                _selectedRows[c] = 0;
            else if (_selectedRows[c] >= n)
                _selectedRows[c] = n - 1;
        }
    }

    // The decoration strip: left edge, the wheels with a separator between
    // neighbours, right edge. A picker without components shows one empty
    // wheel.
    const unsigned k = std::max(1u, _componentCount);
    auto add = [&](const char* image) {
        // An image that cannot be loaded is skipped.
        if (ui::ImageView* view = makeDecoration(image))
            row->addChild(view, kDecorationZOrder);
    };
    add("left-edge.png");
    for (unsigned i = 0; i < k; ++i) {
        add("wheel.png");
        if (i + 1 < k)
            add("middle-edge.png");
    }
    add("right-edge.png");

    // A DrawNode keeps what was drawn before, so the old band is cleared first.
    _selectionBand->clear();
    MenuLayer::layoutRow(row);

    const auto& parts = row->getChildren();
    const float leftWidth = decorationWidth("left-edge.png");
    // One wheel has no separator.
    const float middleWidth = k > 1 ? decorationWidth("middle-edge.png") : 0.0f;
    const ui::Margin& pad = padding();
    const float menuWidthNow = getContentSize().width;
    const float wheelWidth = _wheelWidth;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto* part = static_cast<ui::Widget*>(parts.at(i));
        if (auto* parameter = dynamic_cast<ui::LinearLayoutParameter*>(part->getLayoutParameter()))
            parameter->setMargin(ui::Margin::ZERO);
        // In the strip's order the wheel images sit at odd positions (left 0, wheel 1, separator
        // 2, wheel 3, right 4 for two wheels); only those are widened, while edges and separators
        // keep their images' widths.
        if (i % 2 == 1)
            setWidgetWidth(part, wheelWidth);
    }

    const float height = wheelHeight();
    const float band = rowHeight();
    // A band one row high, centred on the wheel height above the bottom padding and across the
    // padded width: at font size 16 a row is 24 and a wheel 5*24+15 = 135, so the band spans 55.5
    // to 79.5 over pad.bottom.
    _selectionBand->drawSolidRect(Vec2(pad.left, (height - band) * 0.5f + pad.bottom),
                                  Vec2(menuWidthNow - pad.right, (height + band) * 0.5f + pad.bottom), kBandColor);

    // Starts after the left edge and steps one wheel plus one separator, matching the image strip
    // so each list lies over its wheel image.
    float x = pad.left + leftWidth;
    for (unsigned c = 0; c < _componentCount; ++c) {
        ui::ListView* list = makeWheel(c, x, wheelWidth);
        addChild(list, kWheelZOrder);
        // Retained for _wheels; released in releaseWheels.
        list->retain();
        _wheels.push_back(list);
        x += wheelWidth + middleWidth;
        if (!_titles[c].empty()) {
            const auto last = static_cast<unsigned>(_titles[c].size() - 1);
            // Jumps without animation, clamped to the last row; a wheel without rows is left
            // alone.
            list->jumpToItem(std::min(_selectedRows[c], last), kMiddle, kMiddle);
        }
    }
    // Later builds keep the rows they find until reloadData sets the flag again.
    _useDefaultSelection = false;
}

float PickerViewMenu::wheelWidth() const
{
    // The edges and the separators between neighbouring wheels keep their
    // images' widths; the wheels share the rest.
    const unsigned k = std::max(1u, _componentCount);
    const float edges = decorationWidth("left-edge.png") + decorationWidth("right-edge.png") +
                        static_cast<float>(k - 1) * decorationWidth("middle-edge.png");
    const ui::Margin& pad = padding();
    // Example: width 300, padding 10 each side, edges 12 and 12, separator 6, two wheels:
    // (300-20-30)/2 = 125; never below 0.
    return std::max(0.0f, (getContentSize().width - pad.left - pad.right - edges) / static_cast<float>(k));
}

bool PickerViewMenu::rowFits(const std::string& title) const
{
    // Uses the width of the build in progress, set before titles are asked for: a title 140 wide
    // gives 140*0.875 = 122.5, which fits a 125 wheel.
    return naturalTextWidth(title, fontSize()) * kSmallestRowScale <= _wheelWidth;
}

ui::ListView* PickerViewMenu::makeWheel(unsigned component, float x, float width)
{
    ui::ListView* list = ui::ListView::create();
    list->setCascadeOpacityEnabled(true);
    list->setDirection(ui::ScrollView::Direction::VERTICAL);
    list->setPosition(Vec2(x, padding().bottom));
    list->setContentSize(Size(width, wheelHeight()));
    list->setAnchorPoint(Vec2::ZERO);
    list->setTouchEnabled(true);
    list->setBounceEnabled(true);
    list->setScrollBarEnabled(false);
    // The tag is the component index, which the touch and scroll callbacks use to find the wheel's
    // WheelTouch.
    list->setTag(static_cast<int>(component));
    // After a drag the list snaps the item nearest its centre into the middle, which is the band.
    list->setMagneticType(ui::ListView::MagneticType::CENTER);
    list->setItemsMargin(fontSize() * 0.25f);
    list->setClippingEnabled(true);
    // Scissor clipping keeps rows scrolled out of the wheel from drawing outside it.
    list->setClippingType(ui::Layout::ClippingType::SCISSOR);
    list->addEventListener([this, list](Ref*, ui::ScrollView::EventType type) { onWheelScroll(list, type); });
    list->addTouchEventListener([this, list](Ref*, ui::Widget::TouchEventType type) { onWheelTouch(list, type); });

    const std::vector<std::string>& titles = _titles[component];
    for (std::size_t r = 0; r < titles.size(); ++r) {
        ui::Text* label = createLabel(titles[r], fontSize());
        if (!label)
            continue;
        label->setCascadeOpacityEnabled(true);
        label->setTextColor(rowColour(_colours[component][r]));
        label->setAnchorPoint(Vec2::ZERO);
        // The label tag is the row; each item is pushed in row order, so a list index is a row
        // number.
        label->setTag(static_cast<int>(r));
        label->setTextHorizontalAlignment(TextHAlignment::CENTER);
        const float labelHeight = label->getContentSize().height;
        // A title wider than the wheel (long names in wide scripts) is
        // drawn smaller on its one line rather than wrapped over the next
        // row.
        setFixedLabelWidth(label, width);
        ui::Widget* item = ui::Widget::create();
        item->setCascadeOpacityEnabled(true);
        item->setContentSize(Size(width, labelHeight));
        item->addChild(label);
        list->pushBackCustomItem(item);
    }
    return list;
}

// --- rows ---------------------------------------------------------------------------------

unsigned PickerViewMenu::rowUnderBand(unsigned component) const
{
    ui::ListView* list = wheel(component);
    if (!list)
        return 0;
    // An index below 0 (no centre item found) reads as row 0.
    const ssize_t index = list->getIndex(list->getCenterItemInCurrentView());
    return index < 0 ? 0u : static_cast<unsigned>(index);
}

std::vector<unsigned> PickerViewMenu::currentRows() const
{
    // Sized by the wheels actually built.
    std::vector<unsigned> rows(_wheels.size(), 0);
    for (unsigned c = 0; c < rows.size(); ++c)
        rows[c] = rowUnderBand(c);
    return rows;
}

void PickerViewMenu::selectRows(const std::vector<unsigned>& rows)
{
    // While a layout is pending the rows overwrite the front of the stored ones: stored {2,5,1}
    // with rows {4} becomes {4,5,1}. Clearing the flag keeps them through the build even after
    // reloadData.
    if (needsLayout()) {
        _useDefaultSelection = false;
        if (_selectedRows.size() < rows.size())
            _selectedRows.resize(rows.size(), 0);
        std::copy(rows.begin(), rows.end(), _selectedRows.begin());
        return;
    }
    // Rows beyond the number of wheels are ignored.
    const std::size_t count = std::min<std::size_t>(rows.size(), _componentCount);
    for (std::size_t i = 0; i < count; ++i) {
        const auto c = static_cast<unsigned>(i);
        // Compared with the row under the band, so that a wheel the user
        // has turned comes back to a row requested again.
        if (rows[i] < _titles[c].size() && rows[i] != rowUnderBand(c)) {
            _selectedRows[i] = rows[i];
            scrollWheelToRow(c, rows[i], true);
        }
    }
}

void PickerViewMenu::scrollWheelToRow(unsigned component, unsigned row, bool animated)
{
    ui::ListView* list = wheel(component);
    if (!list || list->getItems().empty())
        return;
    // Clamped to the last item.
    const auto index = static_cast<ssize_t>(std::min<std::size_t>(row, list->getItems().size() - 1));
    if (animated)
        list->scrollToItem(index, kMiddle, kMiddle, kScrollTime);
    else
        list->jumpToItem(index, kMiddle, kMiddle);
}

// --- touches --------------------------------------------------------------------------------

void PickerViewMenu::onWheelTouch(ui::ListView* list, ui::Widget::TouchEventType type)
{
    const auto component = static_cast<unsigned>(list->getTag());
    if (component >= _wheelTouches.size())
        return;
    WheelTouch& touch = _wheelTouches[component];
    // Read on every event; BEGAN keeps it to measure travel at ENDED.
    const float y = list->getInnerContainerPosition().y;
    switch (type) {
    case ui::Widget::TouchEventType::BEGAN:
        touch.touching = true;
        touch.moved = false;
        touch.startMilliseconds = _clock();
        touch.startY = y;
        break;
    case ui::Widget::TouchEventType::MOVED:
        touch.touching = true;
        touch.moved = true;
        break;
    case ui::Widget::TouchEventType::CANCELED:
        touch.touching = false;
        break;
    case ui::Widget::TouchEventType::ENDED: {
        touch.touching = false;
        // A moved touch is a drag once it lasts 200 ms or moves the container 4 points: one of 150
        // ms and 3 points still counts as a tap.
        const bool longEnough = _clock() - touch.startMilliseconds >= kTapMaxMilliseconds;
        const bool farEnough = std::fabs(y - touch.startY) >= kTapMaxTravel;
        if (touch.moved && (longEnough || farEnough))
            break; // a drag: the list's snapping finishes it
        // The touch end is taken into the inner container's space to find the tapped row; a row
        // not already in the band is scrolled in.
        const Vec2 point = list->getInnerContainer()->convertToNodeSpace(list->getTouchEndPosition());
        ui::Widget* item = list->getClosestItemToPosition(point, kMiddle);
        if (item && item != list->getCenterItemInCurrentView())
            scrollWheelToRow(component, static_cast<unsigned>(list->getIndex(item)), true);
        break;
    }
    }
}

void PickerViewMenu::onWheelScroll(ui::ListView* list, ui::ScrollView::EventType type)
{
    const auto component = static_cast<unsigned>(list->getTag());
    if (component >= _wheelTouches.size())
        return;
    // Totals row heights plus one margin each; a wheel whose rows overflow it is left to magnetic
    // snapping.
    const float margin = list->getItemsMargin();
    float sum = 0;
    for (ui::Widget* item : list->getItems())
        sum += item->getContentSize().height + margin;
    if (list->getItems().empty() || sum > list->getContentSize().height)
        return;
    // All rows fit the wheel: a motion that ends past the last row, or a
    // bounce below it once the finger is up, settles on the last row.
    const float y = list->getInnerContainerPosition().y;
    // Past the last row once the container's y reaches the total less half the inner container's
    // height and one margin.
    const bool pastLast = y >= sum - list->getInnerContainerSize().height * 0.5f - margin;
    const bool settle = (type == ui::ScrollView::EventType::AUTOSCROLL_ENDED && pastLast) ||
                        (type == ui::ScrollView::EventType::BOUNCE_BOTTOM && !_wheelTouches[component].touching);
    const auto last = static_cast<unsigned>(list->getItems().size() - 1);
    // A wheel already resting on the last row is not scrolled again.
    if (settle && !isRowCentred(list, last))
        scrollWheelToRow(component, last, true);
}

bool PickerViewMenu::isRowCentred(ui::ListView* list, unsigned row)
{
    ui::Widget* item = list->getItem(static_cast<ssize_t>(row));
    if (!item)
        return false;
    const float middle = list->getContentSize().height * 0.5f;
    const float centre = item->getBoundingBox().getMidY() + list->getInnerContainerPosition().y;
    // Within half a point of the wheel's middle.
    return std::fabs(centre - middle) < 0.5f;
}

// --- closing --------------------------------------------------------------------------------

void PickerViewMenu::onExit()
{
    // Taken before the base onExit, while the wheels still exist, so the delegate reads the rows
    // under the band through selectedRows.
    _selectedRows = currentRows();
    if (_delegate)
        _delegate->pickerViewDidClose(this);
    MenuLayer::onExit();
}
