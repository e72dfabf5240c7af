#pragma once
// A text widget over a Label. With content adaptation on (the default) it
// is as large as its text, several lines included; off, the text is laid
// out in the fixed area of the content size, wrapped at its width and
// aligned inside it.
#include <string>

#include "cocos2d/Color4B.h"
#include "cocos2d/TextAlignment.h"
#include "cocos2d/ui/Widget.h"

namespace cocos2d {

class Label;

namespace ui {

class Text : public Widget {
public:
    static Text* create();
    // fontName: a font file (TrueType) or a system font name.
    static Text* create(const std::string& textContent, const std::string& fontName, float fontSize);

    bool init() override;
    bool init(const std::string& textContent, const std::string& fontName, float fontSize);

    void setString(const std::string& text);
    const std::string& getString() const;
    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    // Content adaptation off with this size.
    void setTextAreaSize(const Size& size);

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

protected:
    Text();
    ~Text() override;

    void onSizeChanged() override;

private:
    void textChanged();

    Label* _labelRenderer = nullptr;
    std::string _fontName;
    float _fontSize = 10;
};

} // namespace ui
} // namespace cocos2d
