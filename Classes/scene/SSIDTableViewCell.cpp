/*
 * Builds and owns the nodes of one table row. init makes the bottom line and then, through
 * createChildren, the lock icon, eight labels and the signal bar. Each of these is retained by the
 * cell as well as added as a child, and releaseChildren, setColumnWidths, setBackgroundColor and
 * the destructor balance those retains. Font changes rebuild the row elements, while size and
 * column changes only resize or replace the separators, bottom line and background.
 */
#include "SSIDTableViewCell.h"

#include <new>

#include "AppConstants.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;

SSIDTableViewCell* SSIDTableViewCell::create()
{
    auto* cell = new (std::nothrow) SSIDTableViewCell();
    return autoreleaseOnInit(cell, cell && cell->init());
}

SSIDTableViewCell::~SSIDTableViewCell()
{
    // Every pointer released here was retained when it was made, so each extra reference is
    // dropped once.
    releaseChildren();
    for (ui::ImageView* separator : _columnSeparators)
        separator->release();
    CC_SAFE_RELEASE_NULL(_bottomLine);
    CC_SAFE_RELEASE_NULL(_background);
}

float SSIDTableViewCell::pixelInPoints()
{
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    const float frameHeight = view ? view->getFrameSize().height : 0.0f;
    // Example: a visible height of 640 points on a 1280-pixel frame gives 0.5. With no view or a
    // zero frame height the result is 1.
    return frameHeight > 0 ? director->getVisibleSize().height / frameHeight : 1.0f;
}

bool SSIDTableViewCell::init()
{
    if (!Node::init())
        return false;
    _bottomLine = ui::ImageView::create("LineBar-grey.png");
    if (!_bottomLine)
        return false;
    _bottomLine->retain();
    _bottomLine->ignoreContentAdaptWithSize(false);
    _bottomLine->setAnchorPoint(Vec2::ZERO);
    // Two pixels high and zero wide until setCellSize gives it the cell's width.
    _bottomLine->setContentSize(Size(0, 2 * pixelInPoints()));
    addChild(_bottomLine);
    // The font must be set before createChildren, which builds the labels from _fontFile and
    // _fontSize.
    _fontSize = kDefaultFontSize;
    _fontFile = AppConstants::kRegularFontPath;
    createChildren();
    return true;
}

std::vector<Node*> SSIDTableViewCell::rowNodes() const
{
    return {_lockIcon,  _securityLabel, _modeLabel,    _ssidLabel,      _rssiBar,
            _rssiLabel, _bssidLabel,    _channelLabel, _frequencyLabel, _countLabel};
}

void SSIDTableViewCell::releaseChildren()
{
    for (Node* node : rowNodes())
        if (node) {
            node->removeFromParent();
            node->release();
        }
    // Cleared so that the next call, or the destructor, does not release the same nodes twice.
    _lockIcon = nullptr;
    _rssiBar = nullptr;
    _securityLabel = _modeLabel = _ssidLabel = _rssiLabel = nullptr;
    _bssidLabel = _channelLabel = _frequencyLabel = _countLabel = nullptr;
}

void SSIDTableViewCell::createChildren()
{
    releaseChildren();
    _lockIcon = ui::ImageView::create("WifiIcon_lock.png");
    _lockIcon->retain();
    addChild(_lockIcon);
    for (Label** label : {&_securityLabel, &_modeLabel, &_ssidLabel, &_rssiLabel, &_bssidLabel, &_channelLabel,
                          &_frequencyLabel, &_countLabel}) {
        *label = Label::createWithTTF("", _fontFile, _fontSize);
        (*label)->retain();
        (*label)->setOpacity(0);
        addChild(*label);
    }
    _rssiBar = ui::LoadingBar::create("sliderwhite.png", 50);
    _rssiBar->retain();
    _rssiBar->setScale9Enabled(true);
    _rssiBar->setName("LoadingBar");
    _rssiBar->setContentSize(Size(_rssiBar->getContentSize().width, 10 * pixelInPoints()));
    addChild(_rssiBar);
}

void SSIDTableViewCell::setFontSize(float size)
{
    // An unchanged size keeps the existing nodes rather than recreating all ten.
    if (size == _fontSize)
        return;
    _fontSize = size;
    createChildren();
}

void SSIDTableViewCell::setFontName(const std::string& fontFile)
{
    if (fontFile == _fontFile)
        return;
    _fontFile = fontFile;
    createChildren();
}

void SSIDTableViewCell::setCellSize(const Size& size)
{
    setContentSize(size);
    for (ui::ImageView* separator : _columnSeparators)
        separator->setContentSize(Size(separator->getContentSize().width, size.height));
    _bottomLine->setContentSize(Size(size.width, _bottomLine->getContentSize().height));
    _bottomLine->setPosition(Vec2::ZERO);
    if (_background)
        _background->setContentSize(size);
}

void SSIDTableViewCell::setColumnWidths(const std::vector<float>& widths)
{
    for (ui::ImageView* separator : _columnSeparators) {
        separator->removeFromParent();
        separator->release();
    }
    _columnSeparators.clear();
    const float px = pixelInPoints();
    float x = 0;
    // Each separator sits at the left edge of its column: widths {100, 50, 60} put lines at x 0,
    // 100 and 150, and none at the right end.
    for (float width : widths) {
        ui::ImageView* separator = ui::ImageView::create("LineBar-grey_rotated.png");
        separator->retain();
        separator->ignoreContentAdaptWithSize(false);
        separator->setContentSize(Size(2 * px, getContentSize().height));
        // Centred horizontally so the two-pixel line straddles the column boundary.
        separator->setAnchorPoint(Vec2(0.5f, 0));
        separator->setPosition(Vec2(x, 0));
        addChild(separator);
        _columnSeparators.push_back(separator);
        x += width;
    }
}

void SSIDTableViewCell::setBackgroundColor(const Color4B& colour)
{
    if (_background) {
        _background->removeFromParent();
        _background->release();
    }
    _background = LayerColor::create(colour, getContentSize().width, getContentSize().height);
    _background->retain();
    // Z order -1 keeps the colour behind the row elements.
    addChild(_background, -1);
}

void SSIDTableViewCell::hideAll()
{
    for (Node* node : rowNodes())
        node->setOpacity(0);
}
