/*
 * Builds and runs the connection popover: create allocates without throwing and hands the object,
 * with its init result, to autoreleaseOnInit. init makes the dim layer, message and panel,
 * retaining each one; the destructor releases them. onEnter sizes and centres them for the current
 * window and adds the input listeners, and onExit removes them. setContentSize keeps the dim layer
 * the same size as the popover.
 */
#include "ConnectionPopoverLayer.h"

#include <new>

#include "AppConstants.h"
#include "AppState.h"
#include "Localization.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;

const Color4B ConnectionPopoverLayer::kDimColour(25, 25, 25, 217);

ConnectionPopoverLayer* ConnectionPopoverLayer::create()
{
    // A failed allocation yields null, and the && then skips init.
    auto* popover = new (std::nothrow) ConnectionPopoverLayer();
    return autoreleaseOnInit(popover, popover && popover->init());
}

ConnectionPopoverLayer::~ConnectionPopoverLayer()
{
    // Each child holds the one retain taken in init; a failed init left these null, so the macros
    // skip them.
    CC_SAFE_RELEASE_NULL(_messageLabel);
    CC_SAFE_RELEASE_NULL(_background);
    CC_SAFE_RELEASE_NULL(_dimLayer);
}

bool ConnectionPopoverLayer::init()
{
    if (!Layer::init())
        return false;
    setCascadeOpacityEnabled(true);
    // Keys and the wheel's pinch, which its touch listener never sees,
    // must not reach the scene beneath either.
    setModal(true);
    // Size class 0 gives 20, classes 1 to 3 give 24, and any other value keeps the default of 10.
    const int sizeClass = AppState::getInstance()->sizeClass.load();
    if (sizeClass == 0)
        _fontSize = 20;
    else if (sizeClass >= 1 && sizeClass <= 3)
        _fontSize = 24;
    const Vec2 o = Director::getInstance()->getVisibleOrigin();
    const Size s = Director::getInstance()->getVisibleSize();
    const Vec2 centre(o.x + s.width / 2, o.y + s.height / 2);

    _dimLayer = LayerColor::create(kDimColour);
    _messageLabel = Label::createWithTTF(localizedString("CONNECTING_TO_ACCESSORY_MSG"), AppConstants::kRegularFontPath,
                                         _fontSize);
    _background = ui::ImageView::create("ConnectionPopoverBackground.png");
    if (!_dimLayer || !_messageLabel || !_background) {
        // Not retained yet: the destructor must not let them go.
        _dimLayer = nullptr;
        _messageLabel = nullptr;
        _background = nullptr;
        return false;
    }
    // The retain keeps the child alive apart from the parent's reference, until the destructor
    // releases it.
    _dimLayer->retain();
    _dimLayer->setCascadeOpacityEnabled(true);
    // Z-orders put the dim layer at -1, the panel at 1 and the message at 10, so the text draws
    // over the panel.
    addChild(_dimLayer, -1);

    _messageLabel->retain();
    _messageLabel->setHorizontalAlignment(TextHAlignment::CENTER);
    _messageLabel->setPosition(centre);
    _messageLabel->setCascadeOpacityEnabled(true);
    addChild(_messageLabel, 10);

    _background->retain();
    _background->setScale9Enabled(true);
    _background->setAnchorPoint(Vec2(0.5f, 0.5f));
    _background->setIgnoreAnchorPointForPosition(false);
    _background->setPosition(centre);
    _background->setCascadeOpacityEnabled(true);
    addChild(_background, 1);
    return true;
}

void ConnectionPopoverLayer::onEnter()
{
    Layer::onEnter();
    const Vec2 o = Director::getInstance()->getVisibleOrigin();
    const Size s = Director::getInstance()->getVisibleSize();
    const Vec2 centre(o.x + s.width / 2, o.y + s.height / 2);
    // The window may have changed size since init, so the dim layer is matched to the popover
    // again here.
    if (!_dimLayer->getContentSize().equals(getContentSize()))
        _dimLayer->setContentSize(getContentSize());
    _messageLabel->setPosition(centre);
    // The panel fits the message with half the font size all round.
    const Size text = _messageLabel->getContentSize();
    // Example: at font size 24, a 200 by 30 message gets a 224 by 54 panel.
    _background->setContentSize(Size(text.width + _fontSize, text.height + _fontSize));
    _background->setPosition(centre);

    auto* touches = EventListenerTouchOneByOne::create();
    // Swallowing, with onTouchBegan always returning true, keeps each touch from the listeners
    // beneath.
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    touches->onTouchMoved = [](Touch*, Event*) {};
    touches->onTouchEnded = [](Touch*, Event*) {};
    touches->onTouchCancelled = [](Touch*, Event*) {};
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);
    // Keys end here: being modal, the layer is the only one that hears them.
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    keys->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

void ConnectionPopoverLayer::onExit()
{
    // Both listeners go, so that the next onEnter adds them without duplicates.
    getEventDispatcher()->removeEventListenersForTarget(this);
    Layer::onExit();
}

void ConnectionPopoverLayer::setContentSize(const Size& size)
{
    // Null when init failed, or before init has built it.
    if (_dimLayer)
        _dimLayer->setContentSize(size);
    Layer::setContentSize(size);
}

bool ConnectionPopoverLayer::onTouchBegan(Touch* /*touch*/, Event* /*event*/)
{
    // Everything underneath waits for the connection.
    return true;
}
