/*
 * Builds and runs the one-line text entry. init makes one retained row holding a title label and
 * an edit box, and layoutRow gives the box the room the title leaves. pushFromTopEdge creates an
 * entry for a delegate, pushes it and places it. The box takes the keyboard when the entry enters
 * the scene, and Enter pops the entry when it is the top menu. onExit reports to the delegate
 * before the base class leaves, so the delegate can still read text().
 */
#include "LabelInputMenu.h"

#include <cmath>
#include <new>

#include "LabelInputMenuDelegate.h"
#include "MenuController.h"

using namespace cocos2d;

namespace {

// The edit box ends this far before the menu's inner edge and is this much
// taller than its font.
constexpr float kBoxShortfall = 10.0f;
constexpr float kBoxExtraHeight = 15.0f;

} // namespace

// Each release matches a retain in init; CC_SAFE_RELEASE skips a field that a failed init left
// null.
LabelInputMenu::~LabelInputMenu()
{
    CC_SAFE_RELEASE(_row);
    CC_SAFE_RELEASE(_titleLabel);
    CC_SAFE_RELEASE(_editBox);
}

LabelInputMenu* LabelInputMenu::create()
{
    auto* menu = new (std::nothrow) LabelInputMenu();
    return autoreleaseOnInit(menu, menu && menu->init());
}

LabelInputMenu* LabelInputMenu::pushFromTopEdge(LabelInputMenuDelegate* delegate, const std::string& text,
                                                const std::string& title, const std::string& placeholder,
                                                float topInset)
{
    LabelInputMenu* entry = create();
    if (!entry)
        return nullptr;
    entry->setDelegate(delegate);
    MenuController::getInstance()->pushMenu(entry, Rect::ZERO);
    const Director* director = Director::getInstance();
    const Vec2 origin = director->getVisibleOrigin();
    const Size visible = director->getVisibleSize();
    // A layer places its corner, not its anchor, unless told otherwise.
    entry->setAnchorPoint(Vec2(0.5f, 1.0f));
    entry->setIgnoreAnchorPointForPosition(false);
    // With a visible area at origin (0, 0), 1024 wide and 768 tall, and a topInset of 20, the
    // entry's top centre lands at (512, 748).
    entry->setPosition(Vec2(origin.x + visible.width * 0.5f, origin.y + visible.height - topInset));
    entry->setText(text);
    entry->setTitle(title);
    entry->setPlaceholder(placeholder);
    return entry;
}

bool LabelInputMenu::init()
{
    // Every false return leaves the half-built menu to create, which does not autorelease it; each
    // field is either retained or null, so the destructor's releases stay balanced.
    if (!MenuLayer::init())
        return false;
    _row = createRow();
    if (!_row)
        return false;
    // The row is retained before it is added, and is kept for layoutRow to recognise.
    _row->retain();
    addRow(_row);
    _titleLabel = createLabel("LABEL: ", fontSize());
    _editBox = createTextField("", "", fontSize());
    if (!_titleLabel || !_editBox) {
        // Not retained yet: the destructor must not let them go.
        _titleLabel = nullptr;
        _editBox = nullptr;
        return false;
    }
    _titleLabel->retain();
    _editBox->retain();
    _editBox->setMaxLength(kMaxLength);
    // The menu is the box's delegate, so Enter reaches editBoxEditingDidEndWithAction.
    _editBox->setDelegate(this);
    _editBox->setInputMode(ui::EditBox::InputMode::SINGLE_LINE);
    _row->addChild(_titleLabel);
    _row->addChild(_editBox);
    return true;
}

float LabelInputMenu::menuWidth(int layoutMode) const
{
    return widthForLayout(layoutMode, 0.75f, 0.6f, 0.6f, 576.0f);
}

void LabelInputMenu::layoutRow(ui::Layout* row)
{
    MenuLayer::layoutRow(row);
    // Other rows, or a layout that comes before init has made both widgets, get only the base
    // layout.
    if (row != _row || !_editBox || !_titleLabel)
        return;
    const ui::Margin& pad = padding();
    // Example: a content width of 576, padding of 10 on each side, spacing of 8 and a title 80
    // wide give 576 - 20 - 8 - 80 = 468, and the box is 458 wide.
    const float width =
        getContentSize().width - pad.left - pad.right - itemSpacing() - _titleLabel->getContentSize().width;
    // The edit box takes an integer font size, so the menu's size is floored.
    _editBox->setFontSize(static_cast<int>(std::floor(fontSize())));
    _editBox->setContentSize(Size(width - kBoxShortfall, fontSize() + kBoxExtraHeight));
}

void LabelInputMenu::setTitle(const std::string& title)
{
    if (!_titleLabel)
        return;
    _titleLabel->setString(title);
    // The box takes the room the title leaves.
    setNeedsRefresh();
    setNeedsLayout();
}

void LabelInputMenu::setText(const std::string& text)
{
    if (_editBox)
        _editBox->setText(text);
}

void LabelInputMenu::setPlaceholder(const std::string& placeholder)
{
    if (_editBox)
        _editBox->setPlaceHolder(placeholder);
}

std::string LabelInputMenu::text() const
{
    return _editBox ? std::string(_editBox->getText()) : std::string();
}

void LabelInputMenu::onEnter()
{
    MenuLayer::onEnter();
    if (_editBox)
        _editBox->openKeyboard();
}

void LabelInputMenu::onExit()
{
    // The delegate hears of the close before the base onExit runs, while the entry and its edit
    // box are still in the scene.
    if (_delegate)
        _delegate->labelInputMenuDidClose(this);
    MenuLayer::onExit();
}

void LabelInputMenu::editBoxEditingDidEndWithAction(ui::EditBox* box, ui::EditBoxDelegate::EditBoxEndAction action)
{
    // A click on the entry's title ends the typing and leaves the entry
    // open, Escape too; Enter says the text is complete.
    if (box != _editBox || action != ui::EditBoxDelegate::EditBoxEndAction::RETURN)
        return;
    MenuController* controller = MenuController::getInstance();
    // The pop happens only when this entry is on top, so Enter never closes a menu pushed over it.
    if (controller->topMenu() == this)
        controller->popMenu(true);
}
