#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MenuLayer.h"

class PickerViewDataSource;
class PickerViewDelegate;

// The wheel picker: one or more side-by-side wheels, each a vertically
// scrolling list of text rows, with a translucent blue band across the
// middle row. A wheel snaps the row nearest the middle into the band after
// a drag; a tap on another row scrolls that row in.
//
// Typical use by an owning menu:
//     PickerViewMenu::pushFor(this, this, {currentValueRow});
// (a picker with the menu as data source and delegate, pushed at the last
// anchor and turned to the row) and in PickerViewDelegate::pickerViewDidClose the owner reads
// selectedRows() and applies the choice. The picker reports whenever it
// leaves the screen, with the rows under the band at that moment, however
// it was closed.
//
// The rows come from the data source each time the wheels are built (the
// first layout, and after reloadData). Subclasses may add rows of their own
// above the wheels (wheelsRow() is the picker's own row) and lay them out in
// their layoutRow override, passing the wheels row on to this class.
//
// Main thread only.
class PickerViewMenu : public MenuLayer {
public:
    // Wall-clock milliseconds; tests replace the clock.
    using Clock = std::function<int64_t()>;

    static constexpr int kVisibleRows = 5;
    static constexpr int kDecorationZOrder = 10;
    static constexpr int kBandZOrder = 20;
    static constexpr int kWheelZOrder = 30;
    static constexpr float kBandLineWidth = 2.0f;
    static constexpr float kScrollTime = 0.5f;
    // A touch that moved counts as a tap while it is shorter than this and
    // moved the wheel less than kTapMaxTravel.
    static constexpr int64_t kTapMaxMilliseconds = 200;
    static constexpr float kTapMaxTravel = 4.0f;
    // The smallest a row's title is drawn for rowFits: 14 points of 16.
    static constexpr float kSmallestRowScale = 0.875f;
    static const cocos2d::Color4F kBandColor;

    // Autoreleased; null when init fails.
    static PickerViewMenu* create();
    // What an owning menu does to ask for a choice: a picker answering to
    // the owner, pushed over the open menus at the last anchor and turned
    // to `rows`. Null when it could not be made.
    static PickerViewMenu* pushFor(PickerViewDataSource* dataSource, PickerViewDelegate* delegate,
                                   const std::vector<unsigned>& rows);

    bool init() override;
    // Stores the row under the band of every wheel, then tells the delegate.
    void onExit() override;
    // 288 points for layout class 3; 0.6, 0.45 and 0.3 of the visible width
    // for classes 0, 1 and 2.
    float menuWidth(int layoutMode) const override;
    // Builds the wheels when given the wheels row; any other row is laid out
    // by the base.
    void layoutRow(cocos2d::ui::Layout* row) override;

    // Not owned; set before the picker is pushed.
    void setDataSource(PickerViewDataSource* dataSource) { _dataSource = dataSource; }
    void setDelegate(PickerViewDelegate* delegate) { _delegate = delegate; }
    PickerViewDelegate* delegate() const { return _delegate; }

    // The row each wheel should show. Before the wheels are built (a layout
    // is pending) the rows are kept and the build starts there, clamped to
    // each wheel's last row. Afterwards each wheel whose row differs scrolls
    // there over kScrollTime; a row beyond a wheel's last is ignored.
    void selectRows(const std::vector<unsigned>& rows);
    // The rows stored when the picker left the screen (before that, the
    // requested ones).
    std::vector<unsigned> selectedRows() const { return _selectedRows; }
    // The row under the band of each wheel now (0 for a wheel without rows).
    std::vector<unsigned> currentRows() const;
    // Rebuilds the wheels from the data source, every wheel at row 0.
    void reloadData();

    void setClock(Clock clock) { _clock = std::move(clock); }

    float rowHeight() const { return fontSize() * 1.5f; }
    float wheelHeight() const { return kVisibleRows * rowHeight() + kVisibleRows * 3.0f; }
    unsigned componentCount() const { return _componentCount; }
    // Whether a title fits a row of the wheels being built (or last
    // built): a row draws a title wider than itself smaller, on its one
    // line, and one that it would draw at less than kSmallestRowScale of
    // the font size does not fit. A data source asked for its titles while
    // the wheels are built may shorten those that do not.
    bool rowFits(const std::string& title) const;
    // The list of one wheel; null beyond the wheels.
    cocos2d::ui::ListView* wheel(unsigned component) const;
    cocos2d::ui::Layout* wheelsRow() const { return _wheelsRow; }
    cocos2d::DrawNode* selectionBand() const { return _selectionBand; }

protected:
    PickerViewMenu();
    ~PickerViewMenu() override;

    // For a subclass's init: puts `row` (normally a createRow of its own
    // buttons) above the wheels row.
    void addRowAboveWheels(cocos2d::ui::Layout* row);

private:
    // What a wheel remembers of the touch on it.
    struct WheelTouch {
        bool touching = false;
        bool moved = false;
        int64_t startMilliseconds = 0;
        float startY = 0;
    };

    void buildWheels(cocos2d::ui::Layout* row);
    void releaseWheels();
    cocos2d::ui::ImageView* makeDecoration(const std::string& image) const;
    // The width of each wheel's rows for the picker's size and wheels now
    // (the edges' images measured afresh).
    float wheelWidth() const;
    cocos2d::ui::ListView* makeWheel(unsigned component, float x, float width);
    void scrollWheelToRow(unsigned component, unsigned row, bool animated);
    unsigned rowUnderBand(unsigned component) const;
    static bool isRowCentred(cocos2d::ui::ListView* list, unsigned row);
    void onWheelTouch(cocos2d::ui::ListView* wheel, cocos2d::ui::Widget::TouchEventType type);
    void onWheelScroll(cocos2d::ui::ListView* wheel, cocos2d::ui::ScrollView::EventType type);

    unsigned _componentCount = 0;
    // wheelWidth() as the wheels were last built (rowFits).
    float _wheelWidth = 0.0f;
    cocos2d::ui::Layout* _wheelsRow = nullptr;
    cocos2d::DrawNode* _selectionBand = nullptr;
    bool _useDefaultSelection = true;
    std::vector<std::vector<std::string>> _titles;
    std::vector<std::vector<unsigned>> _colours;
    std::vector<cocos2d::ui::ListView*> _wheels;
    std::vector<unsigned> _selectedRows;
    std::vector<WheelTouch> _wheelTouches;
    PickerViewDataSource* _dataSource = nullptr;
    PickerViewDelegate* _delegate = nullptr;
    Clock _clock;
};
