/*
 * A small panel showing one channel's name and frequency range, with a close button.
 * ChannelGuideLayer creates one per selection, fills it through planText and learns of its closing
 * through the delegate. init sizes the panel once from sample texts and lays out the background,
 * labels and close button. A touch inside the panel is claimed, and one near the close button (or
 * anywhere, when there is no button) calls close, which tells the delegate and removes the popover
 * from its parent.
 */
#include "ChannelGuidePopoverLayer.h"

#include <new>

#include "AppConstants.h"
#include "AppState.h"
#include "ChannelGuidePopoverLayerDelegate.h"
#include "Localization.h"
#include "ValueFormat.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventListenerTouchOneByOne.h"
#include "cocos2d/Label.h"
#include "cocos2d/Touch.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;

ChannelGuidePopoverLayer* ChannelGuidePopoverLayer::create()
{
    auto* popover = new (std::nothrow) ChannelGuidePopoverLayer();
    return autoreleaseOnInit(popover, popover && popover->init());
}

ChannelGuidePopoverLayer::~ChannelGuidePopoverLayer()
{
    // Each of these was retained in init only once it had been made. When label creation fails,
    // init nulls both labels, so the null-tolerant release skips them.
    CC_SAFE_RELEASE_NULL(_background);
    CC_SAFE_RELEASE_NULL(_titleLabel);
    CC_SAFE_RELEASE_NULL(_rangeLabel);
    CC_SAFE_RELEASE_NULL(_closeButton);
}

std::string ChannelGuidePopoverLayer::titleKey(int plan)
{
    static const char* const keys[] = {
        "CHANNEL_GUIDE_POPOVER_B",
        "CHANNEL_GUIDE_POPOVER_G",
        "CHANNEL_GUIDE_POPOVER_2_4GHZ_20MHZ",
        "CHANNEL_GUIDE_POPOVER_2_4GHZ_40MHZ_BELOW",
        "CHANNEL_GUIDE_POPOVER_2_4GHZ_40MHZ_ABOVE",
        "CHANNEL_GUIDE_POPOVER_ZIGBEE",
        "CHANNEL_GUIDE_POPOVER_SES_CUSTOM",
        "CHANNEL_GUIDE_POPOVER_5GHZ_20MHZ",
        "CHANNEL_GUIDE_POPOVER_5GHZ_40MHZ",
        "CHANNEL_GUIDE_POPOVER_5GHZ_80MHZ",
        "CHANNEL_GUIDE_POPOVER_5GHZ_160MHZ",
        "CHANNEL_GUIDE_POPOVER_6E_80MHZ",
        "CHANNEL_GUIDE_POPOVER_6E_160MHZ",
    };
    // Plan ids 1..13 index the table from 0, so plan 8 gives "CHANNEL_GUIDE_POPOVER_5GHZ_20MHZ".
    // Any other id gives an empty key.
    return plan >= 1 && plan <= 13 ? keys[plan - 1] : std::string();
}

bool ChannelGuidePopoverLayer::init()
{
    if (!Layer::init())
        return false;
    _delegate = nullptr;
    const int sizeClass = AppState::getInstance()->sizeClass.load();
    // Size class 0 gets 16 points, class 1 gets 14, and all others get 18. The close button sits 5
    // points in from the corner for classes 0 and 1, and 2 points otherwise.
    _fontSize = sizeClass == 0 ? 16.0f : sizeClass == 1 ? 14.0f : 18.0f;
    _closeOffsetX = _closeOffsetY = sizeClass <= 1 ? 5.0f : 2.0f;

    // The sample texts only set the panel's size; planText replaces them.
    _titleLabel = Label::createWithTTF("XXXXXXXXXXXXXXX", AppConstants::kBoldFontPath, _fontSize);
    _rangeLabel = Label::createWithTTF("XXXXMHZ - XXXXMHZ", AppConstants::kBoldFontPath, _fontSize);
    if (!_titleLabel || !_rangeLabel) {
        // Not retained yet: the destructor must not let them go.
        _titleLabel = nullptr;
        _rangeLabel = nullptr;
        return false;
    }
    _titleLabel->retain();
    _rangeLabel->retain();
    // Its background and close button are images only the popover shows,
    // which the start does not check: it opens without what could not be
    // made.
    _background = ui::ImageView::create("MenuBackground.png");
    if (_background) {
        _background->retain();
        _background->setScale9Enabled(true);
        _background->setAnchorPoint(Vec2::ZERO);
        _background->setPosition(Vec2::ZERO);
        addChild(_background);
    }
    _closeButton = ui::Button::create("close_icon.png");
    if (_closeButton) {
        _closeButton->retain();
        _closeButton->setAnchorPoint(Vec2(1, 1));
        _closeButton->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
            if (type == ui::Widget::TouchEventType::ENDED)
                close();
        });
        addChild(_closeButton);
    }

    _titleLabel->setAnchorPoint(Vec2(0.5f, 0));
    _rangeLabel->setAnchorPoint(Vec2(0, 0));
    addChild(_titleLabel);
    addChild(_rangeLabel);

    // Sized once, by the sample texts.
    const Size title = _titleLabel->getContentSize();
    const Size range = _rangeLabel->getContentSize();
    // Width is the wider label plus the side insets. Height stacks the bottom inset, the range
    // label, the gap, the title and the top inset.
    const Size size(std::max(title.width, range.width) + kInsetLeft + kInsetRight,
                    kInsetBottom + kGap + title.height + range.height + kInsetTop);
    setContentSize(size);
    if (_background)
        _background->setContentSize(size);
    if (_closeButton)
        _closeButton->setPosition(size.width - _closeOffsetX, size.height - _closeOffsetY);
    _rangeLabel->setPosition(kInsetLeft, kInsetBottom);
    // The title is centred horizontally, one gap above the range label.
    _titleLabel->setPosition(size.width / 2, range.height + kGap + kInsetBottom);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void ChannelGuidePopoverLayer::planText(int plan, int channel, float lowMHz, float highMHz)
{
    const std::string key = titleKey(plan);
    // The localized title is a format string that takes the channel number. An unknown plan gets
    // an empty title.
    _titleLabel->setString(key.empty() ? std::string() : formatString(localizedString(key).c_str(), channel));
    // %.0f rounds to whole MHz: 2401.0 and 2423.0 give "2401MHz - 2423MHz".
    _rangeLabel->setString(formatString("%.0fMHz - %.0fMHz", lowMHz, highMHz));
}

bool ChannelGuidePopoverLayer::onTouchBegan(Touch* touch, Event* /*event*/)
{
    if (getNumberOfRunningActions() > 0)
        return false;
    const Vec2 p = convertToNodeSpace(touch->getLocation());
    const Size size = getContentSize();
    // A touch outside the panel is left unclaimed, so the guide beneath can take it.
    if (!Rect(0, 0, size.width, size.height).containsPoint(p))
        return false;
    // The close button is small: its surroundings within half its size
    // count. Without it, or without its image, a touch anywhere on the
    // popover closes it.
    Rect button = _closeButton ? _closeButton->getBoundingBox() : Rect::ZERO;
    if (button.size.width <= 0 || button.size.height <= 0)
        button = Rect(Vec2::ZERO, size);
    // The reach is the button's box doubled around its centre. A 20×20 button with origin (100,
    // 50) answers anywhere from (90, 40) to (130, 90).
    const Rect reach(button.origin.x - button.size.width / 2, button.origin.y - button.size.height / 2,
                     button.size.width * 2, button.size.height * 2);
    if (reach.containsPoint(p))
        close();
    // Every touch inside the panel is claimed and swallowed, even when it does not close the
    // popover, so it never reaches the guide's listeners beneath.
    return true;
}

void ChannelGuidePopoverLayer::close()
{
    // Kept alive until the handler ends: the owner may release it.
    retain();
    // The delegate hears of the close before the popover leaves the scene. ChannelGuideLayer
    // responds by clearing its selection.
    if (_delegate)
        _delegate->popoverDidClose(this);
    removeFromParentAndCleanup(true);
    release();
}
