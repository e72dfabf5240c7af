#pragma once
// A one-line text field on a nine-slice background image.
//
// Desktop behaviour: releasing a touch on the box gives it the keyboard
// focus (one box at a time); a touch anywhere else, Return, Escape or the
// box leaving the scene ends the editing. A touch on a modal node that
// covers the box (an alert over it, EventDispatcher::isCoveredByModal) is
// that node's: the box keeps the focus for when it goes. While focused, typed characters
// (UTF-8, from the window's character input) are appended, Backspace
// removes the last character, and a caret marks the end of the text. The
// maximum length counts characters, not bytes. getText() is the current
// text at any moment, during editing included. The text is clipped to the
// box; while editing, its end stays in view.
#include <memory>
#include <string>

#include "cocos2d/Color4B.h"
#include "cocos2d/ui/EditBoxDelegate.h"
#include "cocos2d/ui/Widget.h"

namespace cocos2d {

class EventListenerCustom;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Label;
class LayerColor;

namespace ui {

class NineSliceImage;
class ScissorClip;

class EditBox : public Widget {
public:
    enum class InputMode { SINGLE_LINE };

    static EditBox* create(const Size& size, const std::string& normalImage,
                           TextureResType texType = TextureResType::LOCAL);

    bool initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalImage,
                                         TextureResType texType = TextureResType::LOCAL);

    void setText(const std::string& text);
    const char* getText() const { return _text.c_str(); }
    void setPlaceHolder(const std::string& placeholder);
    const char* getPlaceHolder() const { return _placeholder.c_str(); }

    // fontName: a font file (TrueType) or a system font name.
    void setFont(const std::string& fontName, int fontSize);
    void setFontName(const std::string& fontName);
    void setFontSize(int fontSize);
    int getFontSize() const { return _fontSize; }
    void setFontColor(const Color3B& color);
    void setFontColor(const Color4B& color);
    const Color4B& getFontColor() const { return _fontColor; }
    void setPlaceholderFont(const std::string& fontName, int fontSize);
    void setPlaceholderFontName(const std::string& fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color4B& color);

    // Characters; 0 or less means no limit.
    void setMaxLength(int maxLength) { _maxLength = maxLength; }
    int getMaxLength() const { return _maxLength; }
    void setInputMode(InputMode mode) { _inputMode = mode; }
    InputMode getInputMode() const { return _inputMode; }

    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return _delegate; }

    // Takes or gives up the keyboard focus.
    void openKeyboard();
    void closeKeyboard();
    bool isEditing() const { return _editing; }

    void onTouchEnded(Touch* touch, Event* event) override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    EditBox();
    ~EditBox() override;

    void onSizeChanged() override;

private:
    void endEditing(EditBoxDelegate::EditBoxEndAction action);
    void insertText(const std::string& text);
    void deleteBackward();
    void textChanged();
    void refreshLabels();

    std::unique_ptr<NineSliceImage> _background;
    std::unique_ptr<ScissorClip> _clip;
    Label* _textLabel = nullptr;
    Label* _placeholderLabel = nullptr;
    LayerColor* _caret = nullptr;
    std::string _text;
    std::string _placeholder;
    std::string _fontName;
    int _fontSize = 20;
    Color4B _fontColor = Color4B::WHITE;
    std::string _placeholderFontName;
    int _placeholderFontSize = 20;
    int _maxLength = 0;
    InputMode _inputMode = InputMode::SINGLE_LINE;
    EditBoxDelegate* _delegate = nullptr;
    bool _editing = false;
    EventListenerKeyboard* _keyboardListener = nullptr;
    EventListenerCustom* _textListener = nullptr;
    EventListenerTouchOneByOne* _outsideTouchListener = nullptr;
};

} // namespace ui
} // namespace cocos2d
