#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cocos2d.h"
#include "extensions/cocos-ext.h"

#include "SSIDTableRow.h"

class SSIDTableViewCell;

namespace cocos2d {
namespace ui {
class Button;
class ImageView;
class Scale9Sprite;
} // namespace ui
} // namespace cocos2d

// What the access-point table and the channel-utilization table share: a
// full-screen panel over the graph area with a button at the top left, a
// close icon at the top right, one header button per column that chooses
// the sort, a line under the headers and the scrolling rows. The rows are
// a copy (SSIDTableRow) that numberOfCellsInTableView takes from the
// access-point list; every reload runs with the access-point mutex held,
// so cells that scroll into view read only the copy.
//
// Main thread only.
class AccessPointTableLayer : public cocos2d::Layer,
                              public cocos2d::extension::TableViewDataSource,
                              public cocos2d::extension::TableViewDelegate {
public:
    static constexpr int kZOrder = 60;
    // Measured for the room the level text keeps beside the signal bar.
    static constexpr const char* kLevelSample = " -XXX dBm";
    // The sort arrow (with its text-style selector) of the headers' width
    // samples, measured only, never shown.
    static constexpr const char* kSortArrow = "\u2B06\uFE0E";

    cocos2d::Size cellSizeForTable(cocos2d::extension::TableView* table) override;
    ssize_t numberOfCellsInTableView(cocos2d::extension::TableView* table) override;
    cocos2d::extension::TableViewCell* tableCellAtIndex(cocos2d::extension::TableView* table, ssize_t idx) override;

    // Reloads the rows (the caller holds the access-point mutex) and keeps
    // the rows on screen at their distance from the top of the list.
    void reloadKeepingOffset();
    // Header titles with the sort mark, and the table's own labels.
    virtual void updateLabels() = 0;

    const std::vector<SSIDTableRow>& rows() const { return _rows; }
    const std::vector<float>& columnWidths() const { return _columnWidths; }
    const std::vector<cocos2d::ui::Button*>& headerButtons() const { return _headerButtons; }
    cocos2d::ui::Button* topButton() const { return _topButton; }
    cocos2d::ui::Button* closeButton() const { return _closeButton; }
    cocos2d::extension::TableView* tableView() const { return _tableView; }
    bool isCompact() const { return _compact; }
    float rowHeight() const { return _rowHeight; }

    // "-" descending, "+" ascending, after the sorted column's title.
    static std::string sortMark(bool descending) { return descending ? "-" : "+"; }

protected:
    // The sizes of one size class.
    struct Metrics {
        float headerFontSize, rowFontSize, rowHeight;
        bool compact;
        float gap, closeSide;
    };
    // One column: its first header title and sort criterion.
    struct Column {
        std::string title;
        uint8_t criterion;
    };

    AccessPointTableLayer() = default;
    ~AccessPointTableLayer() override;

    // The panel, the top-left button (title in the bold font, grey) and the
    // close icon. False when an image is missing.
    bool buildFrame(const Metrics& metrics, const std::string& buttonTitle);
    // Headers for `columns` (widths in _columnWidths), the line under them
    // and the table, then the first reload under the access-point mutex.
    void buildHeadersAndTable(const std::vector<Column>& columns);
    // Width of a text in the regular font.
    static float measure(const std::string& text, float fontSize);
    // The room left for the SSID column after the others.
    float remainingWidth(float othersWidth) const;
    // Sets each header's title: its key's text and the sort mark on the
    // sorted column.
    void setHeaderTitles(const std::vector<std::string>& keys, uint8_t sortColumn, bool descending);

    // Left edge of each column, and the right edge of the last.
    std::vector<float> columnLefts() const;
    // A row text shown white, unshrunk, at a point of the cell.
    static void showText(cocos2d::Label* label, const std::string& text, const cocos2d::Vec2& anchor,
                         const cocos2d::Vec2& position);
    // The signal bar of a row from x, as wide as the column less the level
    // text's room, at height y.
    static void showBar(SSIDTableViewCell* cell, const SSIDTableRow& row, float x, float y, float width);
    // The sort choice of a header touch: the sorted column flips its
    // direction; another column becomes the sorted one, descending only
    // for the level, so that a new level sort starts with the strongest.
    static void toggleSortChoice(uint8_t& column, uint8_t& descending, uint8_t criterion);

    // Fills _rows from the access-point list (the caller holds its mutex).
    virtual void buildRows() = 0;
    // Lays a network row out in the cell.
    virtual void layoutNetworkRow(SSIDTableViewCell* cell, const SSIDTableRow& row, float levelRoom) = 0;
    // Background of empty and network rows.
    virtual cocos2d::Color4B rowBackground() const { return cocos2d::Color4B(0, 0, 0, 0); }
    virtual void onTopButton() = 0;
    virtual void onClose() = 0;
    virtual void onHeader(uint8_t criterion) = 0;

    float _margins[4] = {}; // left, top, right, bottom
    float _insets[4] = {};
    float _headerFontSize = 10.0f;
    float _rowFontSize = 5.0f;
    float _rowHeight = 20.0f;
    bool _compact = false;
    float _gap = 3.0f;
    cocos2d::Rect _panel; // x0, y0, W, H
    std::vector<float> _columnWidths;
    std::vector<SSIDTableRow> _rows;
    cocos2d::ui::Scale9Sprite* _background = nullptr;
    cocos2d::ui::Button* _topButton = nullptr;
    cocos2d::ui::Button* _closeButton = nullptr;
    cocos2d::extension::TableView* _tableView = nullptr;
    std::vector<cocos2d::ui::Button*> _headerButtons;
    std::vector<uint8_t> _headerCriteria;
    cocos2d::ui::ImageView* _headerLine = nullptr;
};
