#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cocos2d.h"
#include "ui/CocosGUI.h"

#include "SegmentPosition.h"

class AlertViewDelegate;
class AlertViewLayer;

// The base of every slide-in menu: a nine-slice background, a vertical
// scroll view, and in it a column of rows, each row a horizontal strip of
// widgets. All menus share one look and one layout rule through it.
//
// A subclass builds its rows in init() (createRow, the widget factories,
// addRow) and brings its widgets up to date with the application state in
// refresh(). It never places widgets itself: the base measures and places
// everything lazily, at most once a frame, from two flags:
//   - needsRefresh (setNeedsRefresh): the next visit calls refresh();
//   - needsLayout (setNeedsLayout, or a metric setter whose value changed,
//     or setContentSize): the next visit calls relayout(), which runs
//     layoutRow() on every row. refresh() runs first, so rows it adds or
//     changes are measured in the same frame.
// A subclass that needs other widths or states than the base gives them
// overrides layoutRow(): call the base first, then adjust (setWidgetWidth,
// setButtonSelected, ...).
//
// The menu controller sets the metrics (font size, padding, spacings) and
// the size before the menu is shown; the menu's height is contentHeight().
// Every factory widget cascades its opacity, so fading the menu fades
// everything in it. Main thread only.
class MenuLayer : public cocos2d::Layer {
public:
    static constexpr float kDefaultFontSize = 10.0f;
    static constexpr float kDefaultSpacing = 5.0f;
    // Button title colours: normal, selected and disabled.
    static const cocos2d::Color3B kTitleColor;
    static const cocos2d::Color3B kSelectedTitleColor;
    static const cocos2d::Color3B kDisabledTitleColor;

    // The widgets of a row with a title, a slider and its value.
    struct SliderRow {
        cocos2d::ui::Layout* row = nullptr;
        cocos2d::ui::Text* title = nullptr;
        cocos2d::ui::Slider* slider = nullptr;
        cocos2d::ui::Text* value = nullptr;
    };

    ~MenuLayer() override;

    // Builds background, scroll view and row container and raises both
    // flags; false only when the layer's own init fails. Subclasses call it
    // first and then add their rows.
    bool init() override;
    // The layer's size, then needsLayout.
    void setContentSize(const cocos2d::Size& size) override;
    // Runs the pending refresh, then the pending relayout, then draws.
    void visit(cocos2d::Renderer* renderer, const cocos2d::Mat4& parentTransform, uint32_t parentFlags) override;

    // The width in points the menu wants for a screen layout class: 0.75 of
    // the visible width for class 0, 0.4 of it for 1 and 2, 384 for 3.
    virtual float menuWidth(int layoutMode) const;
    // Spaces the row's widgets (itemSpacing after each but the last) and
    // gives each the menu's font size; a button is sized to its title plus
    // (fontSize, buttonExtraHeight).
    virtual void layoutRow(cocos2d::ui::Layout* row);
    // Sizes the scroll view inside the padding, lays out every row (and
    // fits its buttons' titles to their widths), hangs the rows from the
    // top of the view, and switches bounce and scroll bar
    // on only when the rows are taller than the view.
    virtual void relayout();
    // Brings the widgets up to date; empty in the base.
    virtual void refresh();

    // Appends a row (normally a createRow layout) to the column.
    void addRow(cocos2d::ui::Widget* row);
    // Removes every row, with cleanup; nothing before init.
    void removeAllRows();
    // The rows, top first.
    const cocos2d::Vector<cocos2d::Node*>& rows() const;

    // The metric setters raise needsLayout only when the value changes.
    void setFontSize(float size);
    float fontSize() const { return _fontSize; }
    void setItemSpacing(float spacing);
    float itemSpacing() const { return _itemSpacing; }
    void setRowSpacing(float spacing);
    float rowSpacing() const { return _rowSpacing; }
    // Inner margin between the menu's edge and its scroll view.
    void setPadding(const cocos2d::ui::Margin& padding);
    const cocos2d::ui::Margin& padding() const { return _padding; }

    // Both ask the director for a frame: the work is done in the next visit.
    void setNeedsRefresh()
    {
        _needsRefresh = true;
        noteChange();
    }
    void setNeedsLayout()
    {
        _needsLayout = true;
        noteChange();
    }
    bool needsRefresh() const { return _needsRefresh; }
    bool needsLayout() const { return _needsLayout; }

    // Bounce and scroll bar of the scroll view (relayout decides them again
    // from the sizes).
    void setScrollingEnabled(bool enabled);

    // The height the rows need: runs a pending refresh and lays out first
    // when either is pending, then the column's measured height plus top
    // and bottom padding.
    float contentHeight();

    // Shows a modal alert (texts already localized) whose answer goes to
    // `delegate`, normally this menu. The menu remembers the alert: when the
    // menu is destroyed before the alert is answered, the delegate is
    // cleared, so a late answer only closes the alert. Returns the alert,
    // or null when it could not be made.
    AlertViewLayer* showAlert(const std::string& title, const std::string& message, const std::string& cancelTitle,
                              const std::vector<std::string>& otherTitles, AlertViewDelegate* delegate);

    // The measured size of a row or column: the children's sizes (a layout
    // child's own measured size, else its content size) plus their linear
    // margins, added along the layout's direction and the largest across.
    // (0, 0) for a layout without children or of absolute type.
    static cocos2d::Size measureLayout(cocos2d::ui::Layout* layout);

    // --- widget factories -------------------------------------------------
    // Each returns an autoreleased widget that the caller adds to a row
    // (null only when an image is missing). Every factory widget cascades
    // its opacity and carries a linear layout parameter with vertical-centre
    // gravity and a zero margin. Titles and texts are shown as given: pass
    // localizedString(key).

    // A horizontal row.
    static cocos2d::ui::Layout* createRow();
    // A nine-slice button in the menu font, grey title, sized to its title
    // plus (fontSize, 5).
    static cocos2d::ui::Button* createButton(const std::string& title, float fontSize);
    // A button with the segmented-control images of its position.
    static cocos2d::ui::Button* createSegmentButton(const std::string& title, SegmentPosition position,
                                                    float fontSize);
    // Swaps the segment images for another position; the size is kept.
    static void setSegmentPosition(cocos2d::ui::Button* button, SegmentPosition position);
    // A text in the menu font.
    static cocos2d::ui::Text* createLabel(const std::string& text, float fontSize);
    // A one-line edit box on a white field: black text and grey placeholder
    // in the menu font, sized (2 × fontSize, fontSize + 10).
    static cocos2d::ui::EditBox* createTextField(const std::string& text, const std::string& placeholder,
                                                 float fontSize);
    // A 100-point slider at 50 percent.
    static cocos2d::ui::Slider* createSlider();

    // --- look operations ----------------------------------------------------
    // Bright and enabled; selected shows the highlighted look and a white
    // title, not selected the normal look and the grey title.
    static void setButtonSelected(cocos2d::ui::Button* button, bool selected);
    // The unselected look, then disabled (takes no touches) with a dark title.
    static void disableButton(cocos2d::ui::Button* button);
    // Dimmed: not bright, not enabled and drawn dark grey.
    static void setWidgetDimmed(cocos2d::ui::Widget* widget, bool dimmed);
    // Content size (width, current height).
    static void setWidgetWidth(cocos2d::ui::Widget* widget, float width);
    // Title font size; size = title plus (fontSize, buttonExtraHeight) when
    // padded, plus (fontSize, 0) otherwise.
    static void setButtonFontSize(cocos2d::ui::Button* button, float fontSize, bool padded);
    // Extra height of a padded button: 12 for layout class 2, else 10.
    static float buttonExtraHeight(int layoutMode);
    // A menu width by layout class: a fraction of the visible width for
    // classes 0, 1 and 2, fixed points for class 3 (the desktop).
    static float widthForLayout(int layoutMode, float fraction0, float fraction1, float fraction2, float points3);
    // The width a fresh label of `text` in the menu font takes.
    static float naturalTextWidth(const std::string& text, float fontSize);
    // A label that keeps `width` and its one line whatever its text (it
    // stops adapting its size to the text): a text that does not fit is
    // drawn smaller.
    static void setFixedLabelWidth(cocos2d::ui::Text* label, float width);
    // The button's title stays on one line inside the button (less the
    // room a button sized to its title adds): a title that does not fit is
    // drawn smaller, now and after any later change of text. relayout()
    // does it for every button of a row once the row is laid out.
    static void fitButtonTitle(cocos2d::ui::Button* button);
    // The margins of a factory widget in its row (layoutRow sets them to
    // the item spacing; segments of one control touch).
    static void setWidgetMargin(cocos2d::ui::Widget* widget, const cocos2d::ui::Margin& margin);
    // The width of the settings menu, which the trigger menu shares: 0.6 of
    // the visible width for class 0, 0.4 for 1 and 2, 384 points for 3.
    static float settingsMenuWidth(int layoutMode);
    // Runs `handler` when a touch ends on the widget (menu buttons act on
    // the touch-ended event only).
    static void addTapHandler(cocos2d::ui::Widget* widget, std::function<void()> handler);

protected:
    MenuLayer();

    // The screen layout class of the application state.
    static int currentLayoutMode();

    // Building rows in init(). Every node made here is retained by the menu
    // until it is destroyed (so a widget taken out of its row stays alive)
    // and released in the order it was made.
    // A new row, appended to the column.
    cocos2d::ui::Layout* addMenuRow();
    // A label, button or slider at the menu's font size, appended to `row`.
    cocos2d::ui::Text* addLabel(cocos2d::ui::Layout* row, const std::string& text);
    // The button acts on the touch-ended event only.
    cocos2d::ui::Button* addButton(cocos2d::ui::Layout* row, const std::string& title,
                                   std::function<void()> onTouchEnded);
    cocos2d::ui::Button* addSegment(cocos2d::ui::Layout* row, const std::string& title, SegmentPosition position,
                                    std::function<void()> onTouchEnded);
    cocos2d::ui::Slider* addSlider(cocos2d::ui::Layout* row, cocos2d::ui::Slider::ccSliderCallback onEvent);
    // A row of a title, a slider and the slider's value (right-aligned)
    // (addSliderRow).
    SliderRow addSliderRow(const std::string& title, const std::string& value,
                           cocos2d::ui::Slider::ccSliderCallback onEvent);
    // Title and value in columns of fixed widths; the slider takes the
    // rest of the menu's width.
    void layoutSliderRow(const SliderRow& row, float titleWidth, float valueWidth);
    // The menu's width inside its left and right padding.
    float innerWidth() const;
    // Retains a node until the menu is destroyed; returns it.
    template <class T>
    T* keepNode(T* node)
    {
        if (node) {
            node->retain();
            _keptNodes.push_back(node);
        }
        return node;
    }

    cocos2d::ui::ImageView* background() const { return _background; }
    cocos2d::ui::ScrollView* scrollView() const { return _scrollView; }
    cocos2d::ui::Layout* rowContainer() const { return _rowContainer; }

private:
    void forgetFinishedAlerts();
    float scrolledDistance() const;

    float _fontSize = kDefaultFontSize;
    cocos2d::ui::Margin _padding;
    float _itemSpacing = kDefaultSpacing;
    float _rowSpacing = kDefaultSpacing;
    cocos2d::ui::ImageView* _background = nullptr;
    cocos2d::ui::ScrollView* _scrollView = nullptr;
    cocos2d::ui::Layout* _rowContainer = nullptr;
    bool _needsLayout = true;
    bool _needsRefresh = true;
    // Alerts shown with a delegate, each retained with the delegate it was
    // given.
    std::vector<std::pair<AlertViewLayer*, AlertViewDelegate*>> _alerts;
    // Nodes a subclass built its rows from (keepNode).
    std::vector<cocos2d::Ref*> _keptNodes;
};
