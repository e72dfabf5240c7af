/*
 * Base layer for menus: a scale-9 background, a vertically scrolling, scissor-clipped view, and
 * inside it a vertical layout holding the rows. Subclasses build rows with addMenuRow and add
 * labels, buttons, segments and sliders to them through the factory helpers. Changes to size,
 * spacing, padding or rows only raise flags. visit, or contentHeight, which the controller calls
 * before sizing a menu, then runs refresh and afterwards relayout. relayout fits the scroll view
 * inside the padding, gives children their spacing as linear margins, measures rows by summing
 * their children and keeps the scroll position. Alerts with a delegate are retained until they
 * leave the scene, so the destructor can detach the delegate.
 */
#include "MenuLayer.h"

#include <algorithm>

#include "AlertViewLayer.h"
#include "AppConstants.h"
#include "AppState.h"

using namespace cocos2d;

// The three title colours setButtonSelected and disableButton switch between; makeButton starts
// every button at kTitleColor.
const Color3B MenuLayer::kTitleColor(127, 127, 127);
const Color3B MenuLayer::kSelectedTitleColor(255, 255, 255);
const Color3B MenuLayer::kDisabledTitleColor(64, 64, 64);

namespace {

// setWidgetDimmed tints a widget with this colour and restores white when undimmed.
const Color3B kDimmedColor(64, 64, 64);
const Color3B kPlaceholderColor(166, 166, 166);
const Color3B kScrollBarColor(192, 192, 192);
constexpr float kScrollBarWidth = 2.0f;
const Vec2 kScrollBarCorner(2.0f, 8.0f);
// createSlider's starting width and percent; layoutSliderRow later replaces the width.
constexpr float kSliderWidth = 100.0f;
constexpr int kSliderPercent = 50;
// Height a factory button or text field gets above its text.
constexpr float kWidgetExtraHeight = 5.0f;
// Below this difference the rows count as fitting the view: the menu's
// height is the rows plus padding, and taking the padding off again may
// leave a rounding step.
constexpr float kFitTolerance = 0.01f;

const char* segmentWord(SegmentPosition position)
{
    // Single falls out of the switch to the final return, which also serves any value outside the
    // enum.
    switch (position) {
    case SegmentPosition::Start:
        return "Start";
    case SegmentPosition::Middle:
        return "Middle";
    case SegmentPosition::End:
        return "End";
    case SegmentPosition::Single:
        break;
    }
    return "Single";
}

std::string segmentImage(SegmentPosition position, const char* state)
{
    // Example: End with "Selected" gives "SegmentedControlEndSelected.png".
    return std::string("SegmentedControl") + segmentWord(position) + state + ".png";
}

// Cascading opacity and a centred, zero-margin place in a row.
void styleFactoryWidget(ui::Widget* widget)
{
    // Cascading lets the menu's fades reach the widget. The zero margin is a placeholder that
    // layoutRow and relayout overwrite with the real spacing.
    widget->setCascadeOpacityEnabled(true);
    auto* parameter = ui::LinearLayoutParameter::create();
    parameter->setGravity(ui::LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
    parameter->setMargin(ui::Margin::ZERO);
    widget->setLayoutParameter(parameter);
}

ui::LinearLayoutParameter* linearParameter(Node* node)
{
    auto* widget = dynamic_cast<ui::Widget*>(node);
    // Null for a node that is not a widget or has no linear parameter; setMargin then does
    // nothing.
    return widget ? dynamic_cast<ui::LinearLayoutParameter*>(widget->getLayoutParameter()) : nullptr;
}

void setMargin(Node* node, const ui::Margin& margin)
{
    if (ui::LinearLayoutParameter* parameter = linearParameter(node))
        parameter->setMargin(margin);
}

ui::Button* makeButton(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       const std::string& title, float fontSize)
{
    ui::Button* button = ui::Button::create(normal, pressed, disabled);
    if (!button)
        return nullptr;
    // Scale-9 lets the button stretch to sizes that setButtonFontSize and setWidgetWidth give it.
    button->setScale9Enabled(true);
    button->setTitleText(title);
    button->setTitleFontName(AppConstants::kBoldFontPath);
    button->setTitleFontSize(fontSize);
    button->setTitleColor(MenuLayer::kTitleColor);
    styleFactoryWidget(button);
    const Size label = button->getTitleRenderer()->getContentSize();
    // Example: a 60x20 title at font 16 gives a 76x25 button. The extra font-size width is the
    // room fitButtonTitle later gives back to the title.
    button->setContentSize(Size(label.width + fontSize, label.height + kWidgetExtraHeight));
    return button;
}

} // namespace

MenuLayer::MenuLayer() = default;

MenuLayer::~MenuLayer()
{
    // The delegate is cleared only if the alert still holds the one registered here; an alert
    // given another delegate keeps it.
    for (auto& [alert, delegate] : _alerts) {
        if (alert->getDelegate() == delegate)
            alert->setDelegate(nullptr);
        alert->release();
    }
    for (Ref* node : _keptNodes)
        node->release();
    // These three were retained in init.
    CC_SAFE_RELEASE(_background);
    CC_SAFE_RELEASE(_rowContainer);
    CC_SAFE_RELEASE(_scrollView);
}

bool MenuLayer::init()
{
    if (!Layer::init())
        return false;
    setCascadeOpacityEnabled(true);
    // The null checks let init run more than once without adding a second background, scroll view
    // or container.
    if (!_background) {
        // If the image fails to load, _background stays null and relayout skips it.
        _background = ui::ImageView::create("MenuBackground.png");
        if (_background) {
            _background->setScale9Enabled(true);
            _background->retain();
            addChild(_background);
        }
    }
    if (!_scrollView) {
        _scrollView = ui::ScrollView::create();
        _scrollView->setDirection(ui::ScrollView::Direction::VERTICAL);
        _scrollView->setBounceEnabled(true);
        _scrollView->setCascadeOpacityEnabled(true);
        _scrollView->setClippingEnabled(true);
        _scrollView->setClippingType(ui::Layout::ClippingType::SCISSOR);
        _scrollView->retain();
        addChild(_scrollView);
    }
    if (!_rowContainer) {
        _rowContainer = ui::Layout::create();
        _rowContainer->setLayoutType(ui::Layout::Type::VERTICAL);
        // With touch off, the container does not take touches itself.
        _rowContainer->setTouchEnabled(false);
        _rowContainer->setCascadeOpacityEnabled(true);
        _rowContainer->retain();
        _scrollView->addChild(_rowContainer);
    }
    // Both flags are set, so the first visit fills the rows and lays them out.
    _needsLayout = true;
    _needsRefresh = true;
    return true;
}

void MenuLayer::setContentSize(const Size& size)
{
    // Every resize, including the controller's two-step sizing, calls setNeedsLayout.
    Layer::setContentSize(size);
    setNeedsLayout();
}

void MenuLayer::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Refresh comes first because it may change texts and rows; relayout then measures the result
    // in the same visit.
    if (_needsRefresh) {
        refresh();
        _needsRefresh = false;
    }
    if (_needsLayout) {
        relayout();
        _needsLayout = false;
    }
    Layer::visit(renderer, parentTransform, parentFlags);
}

int MenuLayer::currentLayoutMode()
{
    return AppState::getInstance()->sizeClass.load();
}

float MenuLayer::widthForLayout(int layoutMode, float fraction0, float fraction1, float fraction2, float points3)
{
    const float visibleWidth = Director::getInstance()->getVisibleSize().width;
    switch (layoutMode) {
    case 0:
        // Example: layout 0 on a 320-point-wide screen with fraction 0.75 gives 240. Layout 3 and
        // any unknown value use the fixed points.
        return visibleWidth * fraction0;
    case 1:
        return visibleWidth * fraction1;
    case 2:
        return visibleWidth * fraction2;
    default:
        return points3;
    }
}

float MenuLayer::naturalTextWidth(const std::string& text, float fontSize)
{
    // Measured on a fresh label at the given size; 0 if the label cannot be created.
    ui::Text* label = createLabel(text, fontSize);
    return label ? label->getContentSize().width : 0.0f;
}

void MenuLayer::setFixedLabelWidth(ui::Text* label, float width)
{
    if (!label)
        return;
    // One line as tall as the text's own: a text wider than its column
    // (long titles, wide scripts) is drawn smaller rather than broken over
    // a second line, which in scripts without spaces would split a word.
    const float height = label->getVirtualRendererSize().height;
    // If the renderer is not a Label, only the text area is set.
    if (auto* renderer = dynamic_cast<Label*>(label->getVirtualRenderer())) {
        renderer->setOverflow(Label::Overflow::SHRINK);
        renderer->setVerticalAlignment(TextVAlignment::CENTER);
    }
    label->setTextAreaSize(Size(width, height));
}

void MenuLayer::fitButtonTitle(ui::Button* button)
{
    Label* title = button ? button->getTitleRenderer() : nullptr;
    if (!title)
        return;
    // The room a title has is what a button sized to it adds around it; a
    // longer title is drawn smaller on its one line, centred.
    title->setOverflow(Label::Overflow::SHRINK);
    title->setHorizontalAlignment(TextHAlignment::CENTER);
    // Example: a 76-point button with font 16 leaves the title 60 points. The max keeps a button
    // narrower than its font size from getting a negative width.
    title->setDimensions(std::max(0.0f, button->getContentSize().width - button->getTitleFontSize()), 0.0f);
}

void MenuLayer::setWidgetMargin(ui::Widget* widget, const ui::Margin& margin)
{
    setMargin(widget, margin);
}

float MenuLayer::settingsMenuWidth(int layoutMode)
{
    // Settings menus take 0.6 of the width on layout 0 where menuWidth takes 0.75; the other
    // layouts match menuWidth.
    return widthForLayout(layoutMode, 0.6f, 0.4f, 0.4f, 384.0f);
}

void MenuLayer::addTapHandler(ui::Widget* widget, std::function<void()> handler)
{
    // A null widget or empty handler registers nothing.
    if (!widget || !handler)
        return;
    widget->addTouchEventListener([handler = std::move(handler)](Ref*, ui::Widget::TouchEventType type) {
        // Only ENDED fires the handler, so a touch cancelled by sliding off the widget does
        // nothing.
        if (type == ui::Widget::TouchEventType::ENDED)
            handler();
    });
}

float MenuLayer::menuWidth(int layoutMode) const
{
    return widthForLayout(layoutMode, 0.75f, 0.4f, 0.4f, 384.0f);
}

float MenuLayer::buttonExtraHeight(int layoutMode)
{
    // Only layout 2 gets the taller padding.
    return layoutMode == 2 ? 12.0f : 10.0f;
}

// --- rows -------------------------------------------------------------------

void MenuLayer::addRow(ui::Widget* row)
{
    // Before init there is no container, and rows are dropped.
    if (_rowContainer && row) {
        _rowContainer->addChild(row);
        setNeedsLayout();
    }
}

void MenuLayer::removeAllRows()
{
    if (!_rowContainer)
        return;
    // Cleanup stops the removed rows' actions and listeners.
    _rowContainer->removeAllChildrenWithCleanup(true);
    setNeedsLayout();
}

const Vector<Node*>& MenuLayer::rows() const
{
    // Before init this returns a shared empty vector instead of null.
    static const Vector<Node*> kNone;
    return _rowContainer ? _rowContainer->getChildren() : kNone;
}

void MenuLayer::setFontSize(float size)
{
    // The equality checks matter because the controller sets all metrics on every push; unchanged
    // values cause no relayout.
    if (size == _fontSize)
        return;
    _fontSize = size;
    setNeedsLayout();
}

void MenuLayer::setItemSpacing(float spacing)
{
    if (spacing == _itemSpacing)
        return;
    _itemSpacing = spacing;
    setNeedsLayout();
}

void MenuLayer::setRowSpacing(float spacing)
{
    if (spacing == _rowSpacing)
        return;
    _rowSpacing = spacing;
    setNeedsLayout();
}

void MenuLayer::setPadding(const ui::Margin& padding)
{
    if (padding == _padding)
        return;
    _padding = padding;
    setNeedsLayout();
}

void MenuLayer::setScrollingEnabled(bool enabled)
{
    if (!_scrollView)
        return;
    // relayout sets bounce and the scroll bar again from whether the rows fit, so this holds only
    // until the next layout.
    _scrollView->setBounceEnabled(enabled);
    _scrollView->setScrollBarEnabled(enabled);
}

// Does nothing here. Subclasses rebuild rows from their state, and it runs from visit or
// contentHeight while _needsRefresh is set.
void MenuLayer::refresh() {}

// --- building rows ----------------------------------------------------------------

ui::Layout* MenuLayer::addMenuRow()
{
    // A row that fails to create is null, and addRow ignores it.
    ui::Layout* row = keepNode(createRow());
    addRow(row);
    return row;
}

ui::Text* MenuLayer::addLabel(ui::Layout* row, const std::string& text)
{
    // The current font size is only a start; layoutRow applies _fontSize to every label again on
    // each relayout.
    ui::Text* label = keepNode(createLabel(text, _fontSize));
    if (label && row)
        row->addChild(label);
    return label;
}

ui::Button* MenuLayer::addButton(ui::Layout* row, const std::string& title, std::function<void()> handler)
{
    ui::Button* button = keepNode(createButton(title, _fontSize));
    // The handler is attached before the button enters the row. A null button leaves both steps
    // doing nothing.
    addTapHandler(button, std::move(handler));
    if (button && row)
        row->addChild(button);
    return button;
}

ui::Button* MenuLayer::addSegment(ui::Layout* row, const std::string& title, SegmentPosition position,
                                  std::function<void()> handler)
{
    ui::Button* segment = keepNode(createSegmentButton(title, position, _fontSize));
    addTapHandler(segment, std::move(handler));
    if (segment && row)
        row->addChild(segment);
    return segment;
}

ui::Slider* MenuLayer::addSlider(ui::Layout* row, ui::Slider::ccSliderCallback onEvent)
{
    ui::Slider* slider = keepNode(createSlider());
    if (slider) {
        // The listener is only added when the slider was created.
        slider->addEventListener(onEvent);
        if (row)
            row->addChild(slider);
    }
    return slider;
}

MenuLayer::SliderRow MenuLayer::addSliderRow(const std::string& title, const std::string& value,
                                             ui::Slider::ccSliderCallback onEvent)
{
    SliderRow slider;
    slider.row = addMenuRow();
    slider.title = addLabel(slider.row, title);
    slider.slider = addSlider(slider.row, std::move(onEvent));
    // The value label is right-aligned so its text sits against the row's right edge.
    slider.value = addLabel(slider.row, value);
    if (slider.value)
        slider.value->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    return slider;
}

void MenuLayer::layoutSliderRow(const SliderRow& row, float titleWidth, float valueWidth)
{
    setFixedLabelWidth(row.title, titleWidth);
    setFixedLabelWidth(row.value, valueWidth);
    // The slider takes what is left after both labels and the two item gaps layoutRow puts between
    // three widgets. Example: inner 230, title 80, value 50, spacing 2.5 gives 95.
    setWidgetWidth(row.slider, innerWidth() - (titleWidth + valueWidth + 2 * _itemSpacing));
}

float MenuLayer::innerWidth() const
{
    // Example: a 240-point menu with padding 5 each side has 230.
    return getContentSize().width - _padding.left - _padding.right;
}

// --- measuring and placing -------------------------------------------------------

Size MenuLayer::measureLayout(ui::Layout* layout)
{
    Size result;
    if (!layout)
        return result;
    const ui::Layout::Type type = layout->getLayoutType();
    // Layouts of other types measure as zero.
    if (type != ui::Layout::Type::HORIZONTAL && type != ui::Layout::Type::VERTICAL)
        return result;
    for (Node* child : layout->getChildren()) {
        Size size = child->getContentSize();
        // Nested layouts are measured from their children rather than from a content size that may
        // be out of date.
        if (auto* inner = dynamic_cast<ui::Layout*>(child))
            size = measureLayout(inner);
        if (ui::LinearLayoutParameter* parameter = linearParameter(child)) {
            const ui::Margin& margin = parameter->getMargin();
            size.width += margin.left + margin.right;
            size.height += margin.top + margin.bottom;
        }
        // Example: a horizontal row of 60x20 with a 2.5 right margin and 40x25 measures 102.5x25.
        if (type == ui::Layout::Type::HORIZONTAL) {
            result.width += size.width;
            result.height = std::max(result.height, size.height);
        } else {
            result.height += size.height;
            result.width = std::max(result.width, size.width);
        }
    }
    return result;
}

void MenuLayer::layoutRow(ui::Layout* row)
{
    if (!row)
        return;
    const auto& children = row->getChildren();
    // ui::Margin takes left, top, right, bottom. A horizontal row spaces items by a right margin,
    // a vertical one by a bottom margin. The last child gets zero, so there is no trailing gap.
    ui::Margin spacing(0, 0, _itemSpacing, 0);
    if (row->getLayoutType() == ui::Layout::Type::VERTICAL)
        spacing = ui::Margin(0, 0, 0, _itemSpacing);
    for (std::size_t i = 0; i < children.size(); ++i)
        setMargin(children.at(i), i + 1 < children.size() ? spacing : ui::Margin::ZERO);

    for (Node* child : children) {
        if (auto* field = dynamic_cast<ui::EditBox*>(child)) {
            // EditBox font sizes are integers, so a fractional size is truncated.
            field->setFontSize(static_cast<int>(_fontSize));
            field->setPlaceholderFontSize(static_cast<int>(_fontSize));
        } else if (auto* button = dynamic_cast<ui::Button*>(child)) {
            // Resizing resets each button's width to its title plus the font size, ready for
            // fitButtonTitle.
            setButtonFontSize(button, _fontSize, true);
        } else if (auto* label = dynamic_cast<ui::Text*>(child)) {
            // The comparison avoids rebuilding a label whose size has not changed.
            if (label->getFontSize() != _fontSize)
                label->setFontSize(_fontSize);
        }
    }
}

void MenuLayer::relayout()
{
    if (!_scrollView || !_rowContainer)
        return;
    // How far the user has scrolled down from the top; resizing the view
    // or its container would put it back at the top.
    const float scrolled = scrolledDistance();
    const Size menu = getContentSize();
    const Size view(std::max(0.0f, menu.width - _padding.left - _padding.right),
                    std::max(0.0f, menu.height - _padding.top - _padding.bottom));
    _scrollView->setContentSize(view);
    // The view sits inside the padding; its size is clamped at zero for a menu smaller than its
    // padding.
    _scrollView->setPosition(Vec2(_padding.left, _padding.bottom));

    const auto& rowNodes = _rowContainer->getChildren();
    for (std::size_t i = 0; i < rowNodes.size(); ++i) {
        Node* child = rowNodes.at(i);
        if (auto* row = dynamic_cast<ui::Layout*>(child)) {
            layoutRow(row);
            for (Node* widget : row->getChildren())
                if (auto* button = dynamic_cast<ui::Button*>(widget))
                    fitButtonTitle(button);
            row->setContentSize(measureLayout(row));
            row->forceDoLayout();
        }
        if (ui::LinearLayoutParameter* parameter = linearParameter(child)) {
            ui::Margin margin = parameter->getMargin();
            // Only the bottom margin is replaced, with the row spacing for every row but the last.
            margin.bottom = i + 1 < rowNodes.size() ? _rowSpacing : 0.0f;
            parameter->setMargin(margin);
        }
    }

    const Size rows = measureLayout(_rowContainer);
    // The container hangs from its top-left corner at the greater of view and rows height, so
    // short content starts at the top of the view.
    _rowContainer->setAnchorPoint(Vec2(0.0f, 1.0f));
    _rowContainer->setContentSize(rows);
    _rowContainer->forceDoLayout();
    _rowContainer->setPosition(Vec2(0.0f, std::max(view.height, rows.height)));

    _scrollView->setInnerContainerSize(rows);
    // The size is read back because the scroll view may enlarge the inner container to fill the
    // view.
    const Size inner = _scrollView->getInnerContainerSize();
    const float top = view.height - inner.height;
    // Example: view 200, inner 500, so top is -300; having scrolled 100 puts y at -200. If the
    // rows shrink to 250, top is -50 and min(100, 50) = 50 puts y at 0, the bottom.
    _scrollView->setInnerContainerPosition(Vec2(0.0f, top + std::min(scrolled, -top)));
    // When the rows fit, bounce and the scroll bar are turned off.
    const bool fits = view.height + kFitTolerance >= rows.height;
    _scrollView->setBounceEnabled(!fits);
    _scrollView->setScrollBarEnabled(!fits);
    if (!fits) {
        _scrollView->setScrollBarWidth(kScrollBarWidth);
        _scrollView->setScrollBarPositionFromCorner(kScrollBarCorner);
        _scrollView->setScrollBarColor(kScrollBarColor);
    }

    if (_background) {
        // The background fills the whole menu, padding included, centred because the image view is
        // placed by its centre.
        _background->setContentSize(menu);
        _background->setPosition(Vec2(menu.width * 0.5f, menu.height * 0.5f));
    }
}

float MenuLayer::scrolledDistance() const
{
    if (!_scrollView)
        return 0.0f;
    // top is the container's y when showing the first row; the distance is how far above that it
    // now sits. It is clamped at 0 during an overscroll bounce.
    const float top = _scrollView->getContentSize().height - _scrollView->getInnerContainerSize().height;
    return std::max(0.0f, _scrollView->getInnerContainerPosition().y - top);
}

float MenuLayer::contentHeight()
{
    // Measured as the menu will first be drawn: brought up to date, then
    // laid out (a refresh may change texts and with them row heights).
    if (_needsRefresh) {
        refresh();
        _needsRefresh = false;
        // A refresh may change rows, so layout is forced after it.
        _needsLayout = true;
    }
    if (_needsLayout) {
        relayout();
        _needsLayout = false;
    }
    // Rows plus vertical padding, regardless of the current height. The controller caps it to the
    // room on screen.
    return measureLayout(_rowContainer).height + _padding.top + _padding.bottom;
}

// --- alerts ------------------------------------------------------------------------

AlertViewLayer* MenuLayer::showAlert(const std::string& title, const std::string& message,
                                     const std::string& cancelTitle, const std::vector<std::string>& otherTitles,
                                     AlertViewDelegate* delegate)
{
    AlertViewLayer* alert = AlertViewLayer::create(title, message, cancelTitle, otherTitles);
    if (!alert)
        return nullptr;
    alert->setDelegate(delegate);
    // Only alerts with a delegate are kept; without one nothing could call a freed delegate.
    if (delegate) {
        // Finished alerts are pruned before each addition, so the list does not grow with every
        // alert shown.
        forgetFinishedAlerts();
        // The retain keeps the pointer valid for the destructor and the prune, even after the
        // alert leaves the scene.
        alert->retain();
        _alerts.emplace_back(alert, delegate);
    }
    alert->show();
    return alert;
}

void MenuLayer::forgetFinishedAlerts()
{
    // An alert that has left the scene (answered, or never shown) can no
    // longer call anyone.
    auto finished = [](const std::pair<AlertViewLayer*, AlertViewDelegate*>& entry) {
        if (entry.first->getParent())
            return false;
        entry.first->release();
        return true;
    };
    // remove_if calls the predicate once per entry, so each removed alert is released exactly
    // once.
    _alerts.erase(std::remove_if(_alerts.begin(), _alerts.end(), finished), _alerts.end());
}

// --- factories ---------------------------------------------------------------------

ui::Layout* MenuLayer::createRow()
{
    ui::Layout* row = ui::Layout::create();
    if (!row)
        return nullptr;
    // Rows lay out left to right; relayout stacks them vertically in the container.
    row->setLayoutType(ui::Layout::Type::HORIZONTAL);
    styleFactoryWidget(row);
    return row;
}

ui::Button* MenuLayer::createButton(const std::string& title, float fontSize)
{
    return makeButton("ButtonUnselected.png", "ButtonSelected.png", "ButtonDisabled.png", title, fontSize);
}

ui::Button* MenuLayer::createSegmentButton(const std::string& title, SegmentPosition position, float fontSize)
{
    return makeButton(segmentImage(position, "Unselected"), segmentImage(position, "Selected"),
                      segmentImage(position, "Disabled"), title, fontSize);
}

void MenuLayer::setSegmentPosition(ui::Button* button, SegmentPosition position)
{
    if (!button)
        return;
    // The size is saved and restored, so the new textures take the button's current size rather
    // than their own.
    const Size size = button->getContentSize();
    button->setScale9Enabled(false);
    button->loadTextures(segmentImage(position, "Unselected"), segmentImage(position, "Selected"),
                         segmentImage(position, "Disabled"));
    button->setScale9Enabled(true);
    button->setContentSize(size);
}

ui::Text* MenuLayer::createLabel(const std::string& text, float fontSize)
{
    ui::Text* label = ui::Text::create(text, AppConstants::kBoldFontPath, fontSize);
    if (label)
        styleFactoryWidget(label);
    return label;
}

ui::EditBox* MenuLayer::createTextField(const std::string& text, const std::string& placeholder, float fontSize)
{
    // The field starts one font size wide and the text height plus 5 tall, then gains a font size
    // of width and 5 more height. Example at font 16, if the field keeps the size it was given:
    // 16x21 becomes 32x26.
    ui::EditBox* field = ui::EditBox::create(Size(fontSize, fontSize + kWidgetExtraHeight), "sliderwhite.png");
    if (!field)
        return nullptr;
    field->setText(text);
    field->setPlaceHolder(placeholder);
    field->setPlaceholderFont(AppConstants::kBoldFontPath, static_cast<int>(fontSize));
    field->setPlaceholderFontColor(kPlaceholderColor);
    field->setFont(AppConstants::kBoldFontPath, static_cast<int>(fontSize));
    field->setFontColor(Color4B::BLACK);
    styleFactoryWidget(field);
    const Size size = field->getContentSize();
    field->setContentSize(Size(size.width + fontSize, size.height + kWidgetExtraHeight));
    return field;
}

ui::Slider* MenuLayer::createSlider()
{
    ui::Slider* slider = ui::Slider::create("sliderwhite.png", "balldarkblue.png");
    if (!slider)
        return nullptr;
    slider->loadProgressBarTexture("sliderlightblue.png");
    slider->setScale9Enabled(true);
    styleFactoryWidget(slider);
    // The width is fixed at 100 and the texture's height is kept.
    slider->setContentSize(Size(kSliderWidth, slider->getContentSize().height));
    slider->setPercent(kSliderPercent);
    return slider;
}

// --- looks ---------------------------------------------------------------------------

void MenuLayer::setButtonSelected(ui::Button* button, bool selected)
{
    if (!button)
        return;
    // The button is re-enabled first, so one that disableButton greyed out can be selected again.
    button->setBright(true);
    button->setEnabled(true);
    button->setHighlighted(selected);
    button->setTitleColor(selected ? kSelectedTitleColor : kTitleColor);
}

void MenuLayer::disableButton(ui::Button* button)
{
    if (!button)
        return;
    // Resetting through setButtonSelected first clears any selected state before the button is
    // greyed and disabled.
    setButtonSelected(button, false);
    button->setBright(false);
    button->setEnabled(false);
    button->setHighlighted(false);
    button->setTitleColor(kDisabledTitleColor);
}

void MenuLayer::setWidgetDimmed(ui::Widget* widget, bool dimmed)
{
    if (!widget)
        return;
    // Dimming disables the widget as well as tinting it; undimming restores white and input.
    widget->setBright(!dimmed);
    widget->setEnabled(!dimmed);
    widget->setColor(dimmed ? kDimmedColor : Color3B::WHITE);
}

void MenuLayer::setWidgetWidth(ui::Widget* widget, float width)
{
    // Only the width changes; the height is kept.
    if (widget)
        widget->setContentSize(Size(width, widget->getContentSize().height));
}

void MenuLayer::setButtonFontSize(ui::Button* button, float fontSize, bool padded)
{
    if (!button)
        return;
    button->setTitleFontSize(fontSize);
    // Measured at its natural size, not in the room an earlier width left.
    button->getTitleRenderer()->setDimensions(0.0f, 0.0f);
    const Size label = button->getTitleRenderer()->getContentSize();
    // Unpadded buttons get exactly the title's height. Example at font 18 in layout 2: a 50x22
    // title gives a 68x34 button.
    const float extra = padded ? buttonExtraHeight(currentLayoutMode()) : 0.0f;
    button->setContentSize(Size(label.width + fontSize, label.height + extra));
}
