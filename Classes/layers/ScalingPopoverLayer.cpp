/*
 * Builds the popover's nodes once in init: the glass, a nine-slice background, two labels and four
 * bar images, each retained and added as children. Setters only store values and set _dirty. Each
 * visit then runs rebuild when _dirty is set, steps the fade, and draws. rebuild lays out either
 * pooled box sprites or the bars for each scale and resizes the background around everything.
 * Opacity cascades to the children, so fade's single opacity value fades the whole popover.
 */
#include "ScalingPopoverLayer.h"

#include <algorithm>
#include <new>

#include "AppConstants.h"
#include "AppState.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Director.h"
#include "cocos2d/Label.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/TextureCache.h"
#include "cocos2d/ui/ImageView.h"

using namespace cocos2d;

namespace {

const char* const kGlassImage = "magnifying-glass.png";
const char* const kBackgroundImage = "ScalingPopoverBackground.png";
const char* const kBoxImage = "ScalingPopoverBox.png";
// Glass, labels, bars and boxes use this z-order, so they sit above the background, which is added
// at -1.
constexpr int kForeground = 10;

} // namespace

ScalingPopoverLayer* ScalingPopoverLayer::create()
{
    auto* layer = new (std::nothrow) ScalingPopoverLayer();
    return autoreleaseOnInit(layer, layer && layer->init());
}

ScalingPopoverLayer::~ScalingPopoverLayer()
{
    // Each pointer is checked because init can return early when a label fails, before the bars
    // have been made and retained.
    for (Node* node : {static_cast<Node*>(_glass), static_cast<Node*>(_background),
                       static_cast<Node*>(_verticalLabel), static_cast<Node*>(_horizontalLabel),
                       static_cast<Node*>(_verticalTrack), static_cast<Node*>(_verticalFill),
                       static_cast<Node*>(_horizontalTrack), static_cast<Node*>(_horizontalFill)})
        if (node)
            node->release();
}

Rect ScalingPopoverLayer::quarterFor(BoxRole role) const
{
    // Each role takes one quarter of the box image; with a 20x20 image, Start is Rect(10, 0, 10,
    // 10).
    const float w = _boxTextureSize.width / 2;
    const float h = _boxTextureSize.height / 2;
    switch (role) {
    case BoxRole::Start:
        return Rect(w, 0, w, h); // top right
    case BoxRole::Marked:
        return Rect(0, h, w, h); // bottom left
    case BoxRole::Plain:
        break;
    }
    return Rect(0, 0, w, h); // top left
}

// current wins over start when both are the same step; the range test excludes both ends and works
// in either direction. For example, start 2 and current 5 give step 3 Marked, step 2 Start and
// step 6 Plain.
ScalingPopoverLayer::BoxRole ScalingPopoverLayer::boxRole(int step, int current, int start)
{
    if (step == current)
        return BoxRole::Marked;
    if (step == start)
        return BoxRole::Start;
    if ((step > start && step < current) || (step > current && step < start))
        return BoxRole::Marked;
    return BoxRole::Plain;
}

bool ScalingPopoverLayer::init()
{
    if (!Layer::init())
        return false;
    // Makes the layer's opacity, which fade sets, apply to every child.
    setCascadeOpacityEnabled(true);
    // If the box image fails to load, the size stays zero and every quarter, box and bar width
    // derived from it is empty.
    if (Texture2D* box = Director::getInstance()->getTextureCache()->addImage(kBoxImage))
        _boxTextureSize = box->getContentSize();
    // Size class 0 packs boxes with no gap; classes 0 and 1 use the smaller font.
    const int sizeClass = AppState::getInstance()->sizeClass.load();
    _spacing = sizeClass == 0 ? 0.0f : 2.0f;
    const float fontSize = sizeClass <= 1 ? 14.0f : 17.0f;
    const Size size = getContentSize();
    const Vec2 centre(size.width / 2, size.height / 2);

    _glass = ui::ImageView::create(kGlassImage);
    _glass->retain();
    const Size glassSize = _glass->getContentSize();
    // The glass is sized explicitly, but to its own image size, so it keeps its natural size.
    _glass->ignoreContentAdaptWithSize(false);
    _glass->setContentSize(glassSize);
    _glass->setAnchorPoint(Vec2(0.5f, 0.5f));
    _glass->setPosition(centre);
    addChild(_glass, kForeground);
    // Labels and bars are placed relative to the edges of this rectangle in layer coordinates.
    const Rect g = _glass->getBoundingBox();

    _background = ui::ImageView::create(kBackgroundImage);
    _background->retain();
    _background->setScale9Enabled(true);
    _background->setAnchorPoint(Vec2(0.5f, 0.5f));
    // A provisional size only; rebuild replaces it with one that fits the texts and scales.
    _background->setContentSize(Size(glassSize.width * 1.5f, glassSize.height * 1.5f));
    _background->setPosition(centre);
    addChild(_background, -1);

    // Returns null without adding a child when the label cannot be made. The bottom-centre anchor
    // puts the text above the glass corner it is given.
    auto makeLabel = [&](const char* sample, const Vec2& position) {
        Label* label = Label::createWithTTF(sample, AppConstants::kRegularFontPath, fontSize);
        if (!label)
            return label;
        label->retain();
        label->setAnchorPoint(Vec2(0.5f, 0.0f));
        label->setPosition(position);
        addChild(label, kForeground);
        return label;
    };
    // The sample strings only give the labels a first size; rebuild sets the stored texts.
    _horizontalLabel = makeLabel("T:20 Hz", Vec2(g.getMaxX(), g.getMaxY()));
    _verticalLabel = makeLabel("A:20 dbM", Vec2(g.getMinX(), g.getMaxY()));
    // Without its font the popover is not made: the scene goes without it.
    if (!_horizontalLabel || !_verticalLabel)
        return false;

    const float w = _boxTextureSize.width;
    const float h = _boxTextureSize.height;
    // First placements only; rebuild moves and resizes the bars before they are shown. Each is a
    // quarter of the box image wide or high.
    _verticalTrack = makeBar(BoxRole::Start, Vec2(1.0f, 0.5f), Vec2(g.getMinX(), g.getMidY()),
                             Size(w / 2, g.size.height));
    _verticalFill = makeBar(BoxRole::Marked, Vec2(1.0f, 0.0f), Vec2(g.getMinX(), g.getMinY()),
                            Size(w / 2, g.size.height / 2));
    _horizontalTrack = makeBar(BoxRole::Start, Vec2(0.5f, 1.0f), Vec2(g.getMidX(), g.getMinY()),
                               Size(g.size.width, h / 2));
    _horizontalFill = makeBar(BoxRole::Marked, Vec2(1.0f, 1.0f), Vec2(g.getMaxX(), g.getMinY()),
                              Size(g.size.width / 2, h / 2));
    _dirty = true;
    _horizontalBoxes = true;
    _verticalBoxes = true;
    return true;
}

ui::ImageView* ScalingPopoverLayer::makeBar(BoxRole quarter, const Vec2& anchor, const Vec2& position,
                                            const Size& size)
{
    ui::ImageView* bar = ui::ImageView::create(kBoxImage);
    bar->retain();
    bar->setScale9Enabled(true);
    // The track shows the Start quarter and the fill shows the Marked quarter.
    bar->setTextureRect(quarterFor(quarter));
    bar->setAnchorPoint(anchor);
    bar->setPosition(position);
    bar->setContentSize(size);
    addChild(bar, kForeground);
    return bar;
}

// The fade runs while the scene is drawn, where changes ask for no frame:
// each step asks for the next one itself.
void ScalingPopoverLayer::show()
{
    _shown = true;
    Director::getInstance()->setNeedsRedraw();
}

void ScalingPopoverLayer::hide()
{
    _shown = false;
    Director::getInstance()->setNeedsRedraw();
}

// Unlike isShown, this stays true during the fade-out after hide, until opacity reaches 0.
bool ScalingPopoverLayer::isShowing() const
{
    return getOpacity() > 0;
}

void ScalingPopoverLayer::setHorizontalBoxes(bool boxes)
{
    _horizontalBoxes = boxes;
    _dirty = true;
}

void ScalingPopoverLayer::setVerticalBoxes(bool boxes)
{
    _verticalBoxes = boxes;
    _dirty = true;
}

void ScalingPopoverLayer::setHorizontalCount(int count)
{
    // Nothing is clamped here; rebuild treats a count of 0 or less as no scale.
    _horizontalCount = count;
    _dirty = true;
}

void ScalingPopoverLayer::setHorizontalIndex(int index)
{
    _horizontalIndex = index;
    _dirty = true;
}

void ScalingPopoverLayer::setHorizontalStartIndex(int index)
{
    _horizontalStartIndex = index;
    _dirty = true;
}

void ScalingPopoverLayer::setVerticalCount(int count)
{
    _verticalCount = count;
    _dirty = true;
}

void ScalingPopoverLayer::setVerticalIndex(int index)
{
    _verticalIndex = index;
    _dirty = true;
}

void ScalingPopoverLayer::setVerticalStartIndex(int index)
{
    _verticalStartIndex = index;
    _dirty = true;
}

void ScalingPopoverLayer::setHorizontalText(const std::string& text)
{
    // Skipping equal text avoids a rebuild on every call with the same string.
    if (text == _horizontalText)
        return;
    _horizontalText = text;
    _dirty = true;
}

void ScalingPopoverLayer::setVerticalText(const std::string& text)
{
    if (text == _verticalText)
        return;
    _verticalText = text;
    _dirty = true;
}

void ScalingPopoverLayer::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // The rebuild runs before the children are visited, so this frame already draws the new
    // layout.
    if (_dirty)
        rebuild();
    fade();
    Layer::visit(renderer, parentTransform, parentFlags);
}

Sprite* ScalingPopoverLayer::boxAt(std::size_t index)
{
    // Reuses pooled sprites by index and creates a Plain box only when the pool is short. It
    // returns null when the sprite cannot be made, and placeBox then skips that step.
    if (index < _boxes.size())
        return _boxes.at(index);
    Sprite* box = Sprite::create(kBoxImage, quarterFor(BoxRole::Plain));
    if (!box)
        return nullptr;
    addChild(box, kForeground);
    _boxes.pushBack(box);
    return box;
}

void ScalingPopoverLayer::rebuild()
{
    ++_rebuildCount;
    _horizontalLabel->setString(_horizontalText);
    _verticalLabel->setString(_verticalText);
    _horizontalLabel->setOpacity(_horizontalCount > 0 ? 255 : 0);
    _verticalLabel->setOpacity(_verticalCount > 0 ? 255 : 0);

    const Rect g = _glass->getBoundingBox();
    const float w = _boxTextureSize.width;
    const float h = _boxTextureSize.height;
    std::size_t used = 0;
    // used counts only the boxes actually placed, so the trim further down removes exactly the
    // surplus.
    auto placeBox = [&](int step, int current, int start, const Vec2& anchor, float x, float y) {
        Sprite* box = boxAt(used);
        if (!box)
            return;
        ++used;
        box->setTextureRect(quarterFor(boxRole(step, current, start)));
        box->setAnchorPoint(anchor);
        box->setPosition(x, y);
    };
    // How much of a bar `current` of `count` steps fills.
    auto filled = [](int current, int count, float length) {
        // For current 40 of 100 steps on a 150-point bar this gives 60. The clamp keeps negative
        // or past-the-end steps within the bar. Callers only reach this with count above 0.
        return std::clamp(static_cast<float>(current) / static_cast<float>(count) * length, 0.0f, length);
    };

    float rowWidth = 0; // R: the horizontal scale's length
    const int hn = _horizontalCount;
    if (hn > 0 && _horizontalBoxes) {
        // Each box is half the image wide plus a gap, with no gap after the last. For example, w
        // 20, spacing 2 and 16 steps give 12*16-2 = 190, centred under the glass.
        rowWidth = (w / 2 + _spacing) * static_cast<float>(hn) - _spacing;
        const float x0 = g.getMidX() - rowWidth / 2;
        for (int i = 0; i < hn; ++i)
            placeBox(i, _horizontalIndex, _horizontalStartIndex, Vec2(0.0f, 1.0f),
                     x0 + static_cast<float>(i) * (w / 2 + _spacing), g.getMinY());
    } else if (hn > 0) {
        rowWidth = g.size.width * 0.75f;
        _horizontalTrack->setPosition(g.getMidX(), g.getMinY());
        _horizontalTrack->setContentSize(Size(rowWidth, h / 2));
        // The fill is anchored at its right edge on the track's right end, so it grows leftward as
        // the step rises.
        _horizontalFill->setPosition(g.getMidX() + rowWidth / 2, g.getMinY());
        _horizontalFill->setContentSize(Size(filled(_horizontalIndex, hn, rowWidth), h / 2));
    }

    float columnHeight = 0; // V: the vertical scale's length
    const int vn = _verticalCount;
    if (vn > 0 && _verticalBoxes) {
        columnHeight = (h / 2 + _spacing) * static_cast<float>(vn) - _spacing;
        // The column is centred a sixth of the glass height above the glass's middle, starting
        // from its bottom box.
        const float y0 = g.getMidY() + g.size.height / 6 - columnHeight / 2;
        for (int i = 0; i < vn; ++i)
            placeBox(i, _verticalIndex, _verticalStartIndex, Vec2(1.0f, 0.0f), g.getMinX(),
                     y0 + static_cast<float>(i) * (h / 2 + _spacing));
    } else if (vn > 0) {
        columnHeight = g.size.height * 0.75f;
        _verticalTrack->setPosition(g.getMinX(), g.getMidY());
        _verticalTrack->setContentSize(Size(w / 2, columnHeight));
        // The fill is anchored at the track's bottom, so it grows upward.
        _verticalFill->setPosition(g.getMinX(), g.getMidY() - columnHeight / 2);
        _verticalFill->setContentSize(Size(w / 2, filled(_verticalIndex, vn, columnHeight)));
    }

    // The background takes the glass, the texts above it and both scales.
    const Size hl = _horizontalLabel->getContentSize();
    const Size vl = _verticalLabel->getContentSize();
    const Size l(std::max(hl.width, vl.width), std::max(hl.height, vl.height));
    const Size glass = _glass->getContentSize();
    // The background must hold the glass plus the larger label in each direction, plus half a box
    // height for the row under the glass. It must also be at least as long as either scale, plus
    // the margin on each side.
    Size back(glass.width + l.width, glass.height + l.height);
    if (hn > 0)
        back.height += h / 2;
    back.width = std::max(back.width, rowWidth) + 2 * _margin.width;
    back.height = std::max(back.height, columnHeight) + 2 * _margin.height;
    _background->setContentSize(back);
    const Size size = getContentSize();
    // The background is raised by half a label height to cover the texts and lowered by a quarter
    // box height to cover the row below the glass.
    _background->setPosition(size.width / 2, size.height / 2 + l.height / 2 - (hn > 0 ? h / 4 : 0.0f));

    // This drops boxes left over from an earlier, longer scale, and all of them when both scales
    // are bars or hidden, since used is then 0.
    while (_boxes.size() > used) {
        _boxes.back()->removeFromParentAndCleanup(true);
        _boxes.popBack();
    }
    const bool horizontalBar = hn > 0 && !_horizontalBoxes;
    const bool verticalBar = vn > 0 && !_verticalBoxes;
    // Bars stay as children in box mode or when hidden; they are only made transparent.
    _horizontalTrack->setOpacity(horizontalBar ? 255 : 0);
    _horizontalFill->setOpacity(horizontalBar ? 255 : 0);
    _verticalTrack->setOpacity(verticalBar ? 255 : 0);
    _verticalFill->setOpacity(verticalBar ? 255 : 0);
    _dirty = false;
}

void ScalingPopoverLayer::fade()
{
    // Fading in from 0 takes 7 frames (0, 40, ..., 200, 240, 255). Fading out from 255 takes 43
    // frames of 6 each, with the last step going from 3 to 0.
    const int o = getOpacity();
    int next;
    if (_shown)
        next = o < 255 - kFadeInStep ? o + kFadeInStep : 255;
    else
        next = o >= kFadeOutStep ? o - kFadeOutStep : 0;
    if (next != o) {
        setOpacity(static_cast<uint8_t>(next));
        // Requests another frame only while the opacity still moves, so an idle popover asks for
        // no redraws.
        Director::getInstance()->setNeedsRedraw();
    }
}
