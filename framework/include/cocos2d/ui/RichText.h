#pragma once
// Text made of elements of different fonts, colours and styles, placed one
// after another on a line; "\n" in an element's text starts a new line.
// Lines are left-aligned and share a baseline at their bottom.
//
// Bold is drawn by overprinting the text shifted by a small fraction of
// the font size; underline is a line under the text in its colour.
//
// With content adaptation on (the default) the content size is the size
// of the text; off, the lines hang from the top of the content size.
#include "cocos2d/Vector.h"
#include "cocos2d/ui/RichElement.h"
#include "cocos2d/ui/Widget.h"

namespace cocos2d {
namespace ui {

class RichText : public Widget {
public:
    static RichText* create();
    bool init() override;

    void pushBackElement(RichElement* element);
    void insertElement(RichElement* element, int index);
    void removeElement(int index);
    void removeElement(RichElement* element);

    // Builds the drawn text from the elements (done after every change).
    void formatText();
    // The size of the text itself.
    const Size& getTextSize() const { return _textSize; }

    Size getVirtualRendererSize() const override;

protected:
    RichText();
    ~RichText() override;

    void onSizeChanged() override;

private:
    void placeLines();

    Vector<RichElement*> _elements;
    Node* _textNode = nullptr;
    Size _textSize;
};

} // namespace ui
} // namespace cocos2d
