/*
 * A one-line text field drawn inside the engine: a nine-slice background, a text label, a
 * placeholder label and a caret, all clipped to the box by ScissorClip in visit. A touch released
 * on the box calls openKeyboard, which makes this box the single focused one (closing any other),
 * registers keyboard, text-input and outside-touch listeners, and tells the delegate. endEditing
 * drops those listeners and tells the delegate again. insertText and deleteBackward edit _text as
 * UTF-8 and pass through textChanged. refreshLabels lays out the labels and the caret after every
 * change of text, font, size or editing state.
 */
#include "cocos2d/ui/EditBox.h"

#include "LabelFont.h"
#include "NineSliceImage.h"
#include "ScissorClip.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/EventCustom.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventListenerCustom.h"
#include "cocos2d/EventListenerKeyboard.h"
#include "cocos2d/EventListenerTouchOneByOne.h"
#include "cocos2d/GLView.h"
#include "cocos2d/Label.h"
#include "cocos2d/LayerColor.h"
#include "cocos2d/Touch.h"
#include "cocos2d/ui/Scale9Sprite.h"

#include <algorithm>
#include <new>

namespace cocos2d {
namespace ui {

namespace {

// PADDING is the inset of both labels from the left edge, and it also sets how far a long text may
// reach on the right.
const float PADDING = 5.0f;
const float CARET_WIDTH = 2.0f;

// The box holding the keyboard focus.
EditBox* s_focusedBox = nullptr;

// The listener is removed from the dispatcher if it is registered, the box's own retain is
// dropped, and the pointer is set to null, so a second call does nothing.
template <class T>
void dropListener(EventDispatcher* dispatcher, T*& listener)
{
    if (!listener)
        return;
    if (listener->isRegistered())
        dispatcher->removeEventListener(listener);
    listener->release();
    listener = nullptr;
}

} // namespace

EditBox::EditBox() : _background(new NineSliceImage()), _clip(new ScissorClip()) {}

EditBox::~EditBox()
{
    // Clears the focus pointer so it never refers to a destroyed box.
    if (s_focusedBox == this)
        s_focusedBox = nullptr;
    // The listeners' callbacks capture this, so they must be gone before the box is destroyed.
    dropListener(_eventDispatcher, _keyboardListener);
    dropListener(_eventDispatcher, _textListener);
    dropListener(_eventDispatcher, _outsideTouchListener);
    CC_SAFE_RELEASE(_textLabel);
    CC_SAFE_RELEASE(_placeholderLabel);
    CC_SAFE_RELEASE(_caret);
}

EditBox* EditBox::create(const Size& size, const std::string& normalImage, TextureResType texType)
{
    auto* box = new (std::nothrow) EditBox();
    return autoreleaseOnInit(box, box && box->initWithSizeAndBackgroundSprite(size, normalImage, texType));
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalImage, TextureResType)
{
    if (!Widget::init())
        return false;
    // The background is nine-sliced so that it stretches to any box size.
    _background->setScale9Enabled(true);
    _background->load(normalImage);
    // The background sits at z -3, below the labels and the caret at -1.
    addChild(_background->sprite(), -3);
    _textLabel = Label::create();
    _placeholderLabel = Label::create();
    // The caret starts with zero height; refreshLabels gives it its real height.
    _caret = LayerColor::create(Color4B::WHITE, CARET_WIDTH, 0);
    if (!_textLabel || !_placeholderLabel || !_caret)
        return false;
    for (Node* part : {static_cast<Node*>(_textLabel), static_cast<Node*>(_placeholderLabel),
                       static_cast<Node*>(_caret)})
        part->retain();
    for (Label* label : {_textLabel, _placeholderLabel}) {
        // The anchor (0, 0.5) makes a label's x its left edge and its y its vertical centre.
        label->setAnchorPoint(Vec2(0.0f, 0.5f));
        addChild(label, -1);
    }
    addChild(_caret, -1);
    applyLabelFont(_textLabel, _fontName, static_cast<float>(_fontSize));
    applyLabelFont(_placeholderLabel, _placeholderFontName, static_cast<float>(_placeholderFontSize));
    _placeholderLabel->setTextColor(Color4B(Color3B::GRAY));
    setTouchEnabled(true);
    setContentSize(size);
    return true;
}

// --- text and fonts ---------------------------------------------------------------

void EditBox::setText(const std::string& text)
{
    _text = text;
    refreshLabels();
}

void EditBox::setPlaceHolder(const std::string& placeholder)
{
    _placeholder = placeholder;
    // The placeholder string is set here, while the text label gets its string in refreshLabels.
    _placeholderLabel->setString(placeholder);
    refreshLabels();
}

void EditBox::setFont(const std::string& fontName, int fontSize)
{
    _fontName = fontName;
    _fontSize = fontSize;
    applyLabelFont(_textLabel, fontName, static_cast<float>(fontSize));
    refreshLabels();
}

void EditBox::setFontName(const std::string& fontName)
{
    setFont(fontName, _fontSize);
}

void EditBox::setFontSize(int fontSize)
{
    setFont(_fontName, fontSize);
}

void EditBox::setFontColor(const Color3B& color)
{
    setFontColor(Color4B(color));
}

void EditBox::setFontColor(const Color4B& color)
{
    _fontColor = color;
    _textLabel->setTextColor(color);
    // The caret takes the text's colour, without alpha.
    _caret->setColor(Color3B(color.r, color.g, color.b));
}

void EditBox::setPlaceholderFont(const std::string& fontName, int fontSize)
{
    _placeholderFontName = fontName;
    _placeholderFontSize = fontSize;
    applyLabelFont(_placeholderLabel, fontName, static_cast<float>(fontSize));
    refreshLabels();
}

void EditBox::setPlaceholderFontName(const std::string& fontName)
{
    setPlaceholderFont(fontName, _placeholderFontSize);
}

void EditBox::setPlaceholderFontSize(int fontSize)
{
    setPlaceholderFont(_placeholderFontName, fontSize);
}

void EditBox::setPlaceholderFontColor(const Color3B& color)
{
    setPlaceholderFontColor(Color4B(color));
}

void EditBox::setPlaceholderFontColor(const Color4B& color)
{
    _placeholderLabel->setTextColor(color);
}

// --- editing ----------------------------------------------------------------------------

void EditBox::onTouchEnded(Touch* touch, Event* event)
{
    // The retain keeps the box alive while widget callbacks run, since they may remove it.
    retain();
    Widget::onTouchEnded(touch, event);
    // Released on the box (not dragged off it, nor scrolled away).
    if (_lastTouchEvent == TouchEventType::ENDED && _enabled && isRunning())
        openKeyboard();
    release();
}

void EditBox::openKeyboard()
{
    // Opening an already open box would register the listeners a second time, so it returns early.
    if (_editing)
        return;
    // Only one box edits at a time; the earlier box ends with UNKNOWN.
    if (s_focusedBox && s_focusedBox != this)
        s_focusedBox->closeKeyboard();
    s_focusedBox = this;
    _editing = true;

    _keyboardListener = EventListenerKeyboard::create();
    _keyboardListener->retain();
    // Backspace deletes one character, Return and keypad Enter end editing with RETURN, and Escape
    // ends it with UNKNOWN; other keys are ignored here because typed characters arrive through
    // the text-input event.
    _keyboardListener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event*) {
        switch (key) {
        case EventKeyboard::KeyCode::KEY_BACKSPACE:
            deleteBackward();
            break;
        case EventKeyboard::KeyCode::KEY_RETURN:
        case EventKeyboard::KeyCode::KEY_KP_ENTER:
            endEditing(EditBoxDelegate::EditBoxEndAction::RETURN);
            break;
        case EventKeyboard::KeyCode::KEY_ESCAPE:
            endEditing(EditBoxDelegate::EditBoxEndAction::UNKNOWN);
            break;
        default:
            break;
        }
    };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_keyboardListener, this);

    _textListener = EventListenerCustom::create(GLView::EVENT_TEXT_INPUT, [this](EventCustom* event) {
        // The event's user data is read as a pointer to std::string, and a null pointer is
        // ignored.
        if (auto* text = static_cast<const std::string*>(event->getUserData()))
            insertText(*text);
    });
    _textListener->retain();
    // Bound to the box, so that typed text, like the keys, stops at a
    // modal node (an alert) over it.
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_textListener, this);

    // Sees every touch first, claims none: a touch off the box ends editing.
    // One on what covers the box (an alert that came up over it, answered
    // with its own button) is not off the box: the box keeps the keyboard
    // for when the cover goes.
    _outsideTouchListener = EventListenerTouchOneByOne::create();
    _outsideTouchListener->retain();
    _outsideTouchListener->onTouchBegan = [this](Touch* touch, Event*) {
        if (!hitTest(touch->getLocation()) && !_eventDispatcher->isCoveredByModal(this))
            closeKeyboard();
        // Returning false leaves the touch to the other listeners, so the touch that ends editing
        // can still press whatever it lands on.
        return false;
    };
    _eventDispatcher->addEventListenerWithFixedPriority(_outsideTouchListener, -1);

    // The refresh shows the caret and hides the placeholder.
    refreshLabels();
    if (_delegate)
        _delegate->editBoxEditingDidBegin(this);
}

void EditBox::closeKeyboard()
{
    endEditing(EditBoxDelegate::EditBoxEndAction::UNKNOWN);
}

void EditBox::endEditing(EditBoxDelegate::EditBoxEndAction action)
{
    if (!_editing)
        return;
    // The flag is cleared first, so an endEditing reached again from the delegate returns at once.
    _editing = false;
    if (s_focusedBox == this)
        s_focusedBox = nullptr;
    dropListener(_eventDispatcher, _keyboardListener);
    dropListener(_eventDispatcher, _textListener);
    dropListener(_eventDispatcher, _outsideTouchListener);
    refreshLabels();
    if (_delegate) {
        // The retain keeps the box alive if the delegate removes it.
        retain();
        _delegate->editBoxEditingDidEndWithAction(this, action);
        // editBoxReturn runs for every end action, UNKNOWN included.
        _delegate->editBoxReturn(this);
        release();
    }
}

void EditBox::onExit()
{
    // Leaving the scene ends editing, which removes the listeners that point at this box.
    closeKeyboard();
    Widget::onExit();
}

void EditBox::insertText(const std::string& text)
{
    if (!_editing || text.empty())
        return;
    // One line: control characters (line breaks, tabs) are not text.
    const unsigned char first = static_cast<unsigned char>(text[0]);
    // Only the first byte is checked: a chunk starting with "\n" (0x0A) or DEL (0x7F) is dropped
    // whole.
    if (first < 0x20 || first == 0x7F)
        return;
    // The limit counts code points, and a chunk that would pass it is rejected entirely rather
    // than cut: with a limit of 5, "abcd" plus "é" is allowed (4+1), but "abcd" plus "éé" is not.
    if (_maxLength > 0 && utf8Length(_text) + utf8Length(text) > static_cast<std::size_t>(_maxLength))
        return;
    _text += text;
    textChanged();
}

void EditBox::deleteBackward()
{
    if (!_editing || _text.empty())
        return;
    std::size_t end = _text.size() - 1;
    // The loop steps back over UTF-8 continuation bytes: for "aé" (61 C3 A9), end moves from 2 to
    // 1, so the erase drops both bytes of "é" and leaves "a".
    while (end > 0 && (static_cast<unsigned char>(_text[end]) & 0xC0) == 0x80)
        --end;
    _text.erase(end);
    textChanged();
}

void EditBox::textChanged()
{
    refreshLabels();
    if (_delegate) {
        retain();
        _delegate->editBoxTextChanged(this, _text);
        release();
    }
}

// --- look ------------------------------------------------------------------------------------

void EditBox::onSizeChanged()
{
    const Size& size = getContentSize();
    _background->setSize(size);
    _background->sprite()->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    refreshLabels();
}

void EditBox::refreshLabels()
{
    // refreshLabels can run from a size change before init has created the labels.
    if (!_textLabel)
        return;
    const Size& size = getContentSize();
    _textLabel->setString(_text);
    // The placeholder shows only when the text is empty and the box is not editing.
    const bool showPlaceholder = _text.empty() && !_editing;
    _placeholderLabel->setVisible(showPlaceholder);
    _textLabel->setVisible(!showPlaceholder);
    const float textWidth = _textLabel->getContentSize().width;
    float x = PADDING;
    // While typing, the end of a long text stays in view.
    if (_editing)
        x = std::min(PADDING, size.width - PADDING - CARET_WIDTH - textWidth);
    _textLabel->setPosition(Vec2(x, size.height / 2.0f));
    _placeholderLabel->setPosition(Vec2(PADDING, size.height / 2.0f));
    // The caret is the height of one line, capped at the box's height.
    const float caretHeight = std::min(size.height, _textLabel->getLineHeight());
    _caret->setVisible(_editing);
    _caret->changeWidthAndHeight(CARET_WIDTH, caretHeight);
    _caret->setPosition(Vec2(x + textWidth, (size.height - caretHeight) / 2.0f));
}

void EditBox::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // An invisible box draws nothing, so no clip is started.
    if (!_visible)
        return;
    _clip->begin(renderer, this);
    Widget::visit(renderer, parentTransform, parentFlags);
    _clip->end(renderer, this);
}

} // namespace ui
} // namespace cocos2d
