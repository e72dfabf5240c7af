/*
 * Lays out rich text elements in a retained text node. formatText rebuilds everything: it splits
 * each text element at newlines into runs, stacks the lines from the top and places the runs left
 * to right on the bottom of their line. Elements that are not text are skipped. The overall size,
 * _textSize, is the widest line by the sum of the line heights. placeLines pins the text to the
 * top of the content when the size is not ignored.
 */
#include "cocos2d/ui/RichText.h"

#include "LabelFont.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Label.h"
#include "cocos2d/LayerColor.h"
#include "cocos2d/ui/RichElementText.h"

#include <algorithm>
#include <new>
#include <vector>

namespace cocos2d {
namespace ui {

namespace {

// Bold overprints the text this far to the right, underline is this thick
// (fractions of the font size, at least one point).
const float BOLD_SHIFT = 1.0f / 24.0f;
const float UNDERLINE_THICKNESS = 1.0f / 16.0f;

struct Run {
    Node* node;
    Size size;
};

// One styled run of text: the label, its bold copy and its underline in a
// node of the run's size.
Run makeRun(const RichElementText& element, const std::string& text)
{
    Node* run = Node::create();
    const Color4B colour(element.getColor(), element.getOpacity());
    const float size = element.getFontSize();
    // For example, bold at size 48 shifts the copy by 2 points, and at size 12 by 1 point, the
    // minimum.
    const float shift = element.isBold() ? std::max(1.0f, size * BOLD_SHIFT) : 0.0f;
    Label* label = nullptr;
    // This loop makes one label, or two when bold; the second is the overprint at the shift.
    for (float x : {0.0f, shift}) {
        label = Label::create();
        // If a label cannot be made, the run keeps whatever was built so far and reports a zero
        // size.
        if (!label)
            return {run, Size::ZERO};
        applyLabelFont(label, element.getFontName(), size);
        label->setString(text);
        label->setTextColor(colour);
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(x, 0.0f));
        run->addChild(label);
        if (shift == 0.0f)
            break;
    }
    const Size box(label->getContentSize().width + shift, label->getContentSize().height);
    if (element.isUnderlined() && box.width > shift) {
        const float thickness = std::max(1.0f, size * UNDERLINE_THICKNESS);
        const auto& glyphs = label->getTextLayout().getGlyphs();
        // The underline sits two thicknesses below the first glyph's baseline, or below 20 percent
        // of the height when there are no glyphs, and never below 0.
        const float baseline = glyphs.empty() ? box.height * 0.2f : glyphs.front().baseline;
        LayerColor* line = LayerColor::create(colour, box.width, thickness);
        line->setPosition(Vec2(0.0f, std::max(0.0f, baseline - 2.0f * thickness)));
        run->addChild(line);
    }
    run->setContentSize(box);
    run->setCascadeOpacityEnabled(true);
    run->setCascadeColorEnabled(true);
    return {run, box};
}

} // namespace

RichText::RichText()
{
    _ignoreSize = true;
}

RichText::~RichText()
{
    // This releases the retain taken in init.
    CC_SAFE_RELEASE(_textNode);
}

RichText* RichText::create()
{
    auto* text = new (std::nothrow) RichText();
    return autoreleaseOnInit(text, text && text->init());
}

bool RichText::init()
{
    _textNode = Node::create();
    if (!_textNode)
        return false;
    // The node is retained before Widget::init, so it is still released by the destructor if init
    // fails.
    _textNode->retain();
    _textNode->setCascadeOpacityEnabled(true);
    _textNode->setCascadeColorEnabled(true);
    if (!Widget::init())
        return false;
    addChild(_textNode);
    return true;
}

void RichText::pushBackElement(RichElement* element)
{
    _elements.pushBack(element);
    formatText();
}

void RichText::insertElement(RichElement* element, int index)
{
    // The index is clamped, so negative values insert at the front and large ones append.
    _elements.insert(static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(_elements.size()))), element);
    formatText();
}

void RichText::removeElement(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= _elements.size())
        return;
    _elements.erase(static_cast<std::size_t>(index));
    formatText();
}

void RichText::removeElement(RichElement* element)
{
    _elements.eraseObject(element);
    formatText();
}

void RichText::formatText()
{
    // Every change rebuilds all runs from scratch.
    _textNode->removeAllChildren();
    std::vector<std::vector<Run>> lines(1);
    for (RichElement* element : _elements) {
        auto* text = dynamic_cast<RichElementText*>(element);
        if (!text)
            continue;
        const std::string& content = text->getText();
        std::size_t start = 0;
        while (true) {
            // For example, "a\n\nb" makes three lines; the empty middle line gets no run and its
            // height is 0.
            const std::size_t end = content.find('\n', start);
            const std::string segment = content.substr(start, end == std::string::npos ? end : end - start);
            if (!segment.empty())
                lines.back().push_back(makeRun(*text, segment));
            if (end == std::string::npos)
                break;
            lines.emplace_back();
            start = end + 1;
        }
    }
    // Lines from the top; runs sit on the bottom of their line.
    std::vector<float> heights;
    float width = 0;
    float height = 0;
    for (const auto& line : lines) {
        float lineWidth = 0;
        float lineHeight = 0;
        for (const Run& run : line) {
            lineWidth += run.size.width;
            lineHeight = std::max(lineHeight, run.size.height);
        }
        heights.push_back(lineHeight);
        width = std::max(width, lineWidth);
        height += lineHeight;
    }
    // Lines are placed downward from the top of the total height.
    float top = height;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float bottom = top - heights[i];
        float x = 0;
        for (const Run& run : lines[i]) {
            run.node->setPosition(Vec2(x, bottom));
            _textNode->addChild(run.node);
            x += run.size.width;
        }
        top = bottom;
    }
    _textSize = Size(width, height);
    _textNode->setContentSize(_textSize);
    updateContentSizeWithNaturalSize();
}

Size RichText::getVirtualRendererSize() const
{
    return _textSize;
}

void RichText::onSizeChanged()
{
    placeLines();
}

void RichText::placeLines()
{
    if (!_textNode)
        return;
    // When the size is set, the text hangs from the top. For example, content 100 high and text 60
    // high put the node at y 40.
    const float y = _ignoreSize ? 0.0f : getContentSize().height - _textSize.height;
    _textNode->setPosition(Vec2(0.0f, y));
}

} // namespace ui
} // namespace cocos2d
