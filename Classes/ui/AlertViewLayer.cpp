/*
 * Builds and runs a modal alert. create() allocates it, and init() stores the texts and installs a
 * touch listener that claims every touch. show() then picks the sizes of the current size class,
 * measures the title and message labels, and fits them and the buttons into a panel over a
 * spotlight and a stretched background. It adds the layer to the running scene and fades it in. A
 * button's released touch calls dismissWithButton with that button's tag, which tells the delegate
 * and then fades and removes the layer. Nothing is laid out before show(), so the stored texts are
 * only read there.
 */
#include "AlertViewLayer.h"

#include <cmath>
#include <new>
#include <utility>

#include "ui/CocosGUI.h"

#include "AppConstants.h"
#include "AppState.h"

using namespace cocos2d;

namespace {

// Durations in seconds: the dim layer reaches kDimOpacity (of 255) in kFadeInDim, while the panel,
// the images and every fade-out take kFade.
constexpr float kFadeInDim = 0.125f;
constexpr float kFade = 0.35f;
constexpr uint8_t kDimOpacity = 127;

} // namespace

AlertViewLayer* AlertViewLayer::create(std::string title, std::string message, std::string cancelButtonTitle,
                                       std::vector<std::string> otherButtonTitles)
{
    // The nothrow form yields null on a failed allocation instead of throwing, so create() can
    // report it as null.
    auto* alert = new (std::nothrow) AlertViewLayer();
    if (!alert)
        return nullptr;
    // The strings are moved through to init(), which moves them again into the members, so the
    // caller's copies are never duplicated here.
    const bool ok = alert->init(std::move(title), std::move(message), std::move(cancelButtonTitle),
                                std::move(otherButtonTitles));
    return autoreleaseOnInit(alert, ok);
}

bool AlertViewLayer::init(std::string title, std::string message, std::string cancelButtonTitle,
                          std::vector<std::string> otherButtonTitles)
{
    // The dim colour is black at kDimOpacity; show() later sets the opacity to 0 and fades it back
    // up to this value.
    if (!LayerColor::initWithColor(Color4B(0, 0, 0, kDimOpacity)))
        return false;
    _title = std::move(title);
    _message = std::move(message);
    _cancelButtonTitle = std::move(cancelButtonTitle);
    _otherButtonTitles = std::move(otherButtonTitles);

    // Modal: every touch stops here while the alert is up, and nothing
    // below hears keys or the wheel.
    setModal(true);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Returning true claims every touch that begins anywhere, and swallowing keeps it from the
    // nodes beneath the alert.
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

// Example: class 1 on a 1000-point-wide window gives a 400-point panel, with text 400 - 15 - 15 =
// 370 points wide. Any class other than 0 to 3 gets half the width and zero for every other size.
AlertViewLayer::Metrics AlertViewLayer::metricsFor(int sizeClass, const Size& visibleSize)
{
    switch (sizeClass) {
    case 0:
        return {0.5f * visibleSize.width, 16, 16, 14, 5, 10, 8, 30, 15, 10, 15, 10};
    case 1:
        return {0.4f * visibleSize.width, 14, 14, 11, 10, 10, 5, 32, 15, 10, 15, 10};
    case 2:
        return {0.3f * visibleSize.width, 18, 16, 16, 8, 8, 4, 32, 15, 10, 15, 15};
    case 3:
        return {384, 18, 16, 16, 8, 8, 4, 32, 15, 10, 15, 15};
    default:
        return {0.5f * visibleSize.width, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    }
}

Label* AlertViewLayer::makeLabel(const std::string& text, const std::string& font, float size, float width) const
{
    // An empty text gives no label, so show() leaves out that part and the gaps that belong to it.
    if (text.empty())
        return nullptr;
    Label* label = Label::createWithTTF(text, font, size, Size(width, 0), TextHAlignment::CENTER);
    if (!label)
        return nullptr;
    // The width stays fixed at the text width and the height grows with the wrapped lines; show()
    // reads that height back through getContentSize.
    label->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    // Cascading lets the panel's fade reach the label.
    label->setCascadeOpacityEnabled(true);
    return label;
}

ui::Button* AlertViewLayer::makeButton(const std::string& title, const std::string& normal,
                                       const std::string& pressed, int tag, float fontSize)
{
    ui::Button* button = ui::Button::create(normal, pressed);
    if (!button)
        return nullptr;
    // A nine-slice image, so the later setContentSize stretches the button to its row width
    // without distorting its corners.
    button->setScale9Enabled(true);
    button->setTitleText(title);
    button->setTitleFontName(AppConstants::kRegularFontPath);
    button->setTitleFontSize(fontSize);
    button->setTitleColor(Color3B::WHITE);
    button->setCascadeOpacityEnabled(true);
    // The tag is the index the delegate receives: -1 for cancel, or the button's position in the
    // list of further buttons.
    button->setTag(tag);
    button->addTouchEventListener([this](Ref* sender, ui::Widget::TouchEventType type) {
        // Only ENDED counts, so a press dragged off the button before release does not close the
        // alert.
        if (type == ui::Widget::TouchEventType::ENDED)
            dismissWithButton(static_cast<Node*>(sender)->getTag());
    });
    return button;
}

void AlertViewLayer::show()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    // A second show() on an alert that is already up, or a call with no running scene, does
    // nothing.
    if (getParent() || !scene)
        return;

    const Size visible = Director::getInstance()->getVisibleSize();
    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    const Vec2 centre(origin.x + visible.width / 2, origin.y + visible.height / 2);
    const Metrics k = metricsFor(AppState::getInstance()->sizeClass.load(), visible);
    const float w = k.width - k.marginLeft - k.marginRight;
    const float maxHeight = visible.height - k.marginTop - k.marginBottom;

    Label* title = makeLabel(_title, AppConstants::kBoldFontPath, k.titleFont, w);
    Label* message = makeLabel(_message, AppConstants::kRegularFontPath, k.messageFont, w);
    std::vector<ui::Button*> buttons; // cancel first, then the others in order
    ui::Button* cancel = nullptr;
    if (!_cancelButtonTitle.empty()) {
        cancel = makeButton(_cancelButtonTitle, "ButtonUnselected.png", "ButtonSelected.png", kCancelButtonTag,
                            k.buttonFont);
        if (cancel)
            buttons.push_back(cancel);
    }
    // A further button whose image or creation fails is left out. The rest keep their list index
    // as their tag, so the reported numbers stay those of the list.
    for (size_t i = 0; i < _otherButtonTitles.size(); ++i)
        if (ui::Button* button = makeButton(_otherButtonTitles[i], "AlertButtonUnselected.png",
                                            "AlertButtonSelected.png", static_cast<int>(i), k.buttonFont))
            buttons.push_back(button);

    // The first two buttons share a row.
    const int n = static_cast<int>(buttons.size());
    // Rows: none for no buttons, one for one, otherwise n - 1, because the first two share a row.
    // For example, three buttons take two rows.
    const int rows = n == 0 ? 0 : (n == 1 ? 1 : n - 1);
    const float titleHeight = title ? title->getContentSize().height : 0.0f;
    const float messageHeight = message ? message->getContentSize().height : 0.0f;
    // Example for class 2: a title of 20, a message of 100 and three buttons give 20 + 100 + 2×32,
    // plus 8 after the title, 8 before the buttons and 4 between the rows: 204 points.
    float h = titleHeight + messageHeight + rows * k.buttonHeight;
    if (title && (message || rows > 0))
        h += k.gapAfterTitle;
    if (message && rows > 0)
        h += k.gapBeforeButtons;
    if (rows > 0)
        h += (rows - 1) * k.rowGap;
    float shownMessage = messageHeight;
    // Only the message gives up height. If h is 600 against a maxHeight of 500, 100 points less of
    // the message is shown, and the rest scrolls; the title and buttons keep their size.
    if (message && h > maxHeight) {
        const float excess = h - maxHeight;
        shownMessage = messageHeight > excess ? messageHeight - excess : 0.0f;
        h = maxHeight;
    }

    const float panelWidth = k.width;
    const float panelHeight = h + k.marginTop + k.marginBottom;
    // The side is 1.25 times the panel's diagonal, so the square glow reaches past the corners. A
    // 300 × 400 panel has a diagonal of 500, giving a side of 625.
    const float spotlightSide = 1.25f * std::sqrt(panelWidth * panelWidth + panelHeight * panelHeight);

    // Each image is optional: if its file fails to load, it is simply absent. The tags let the
    // fade-in and the dismissal find whichever images exist.
    if (auto* spotlight = ui::ImageView::create("AlertViewSpotlight.png")) {
        spotlight->ignoreContentAdaptWithSize(false);
        spotlight->setAnchorPoint(Vec2(0.5f, 0.5f));
        spotlight->setContentSize(Size(spotlightSide, spotlightSide));
        spotlight->setPosition(centre);
        spotlight->setOpacity(0);
        spotlight->setCascadeOpacityEnabled(true);
        addChild(spotlight, 0, kSpotlightTag);
    }
    if (auto* background = ui::ImageView::create("AlertViewBackground.png")) {
        background->setScale9Enabled(true);
        background->ignoreContentAdaptWithSize(false);
        background->setAnchorPoint(Vec2(0.5f, 0.5f));
        background->setContentSize(Size(panelWidth, panelHeight));
        background->setPosition(centre);
        background->setOpacity(0);
        background->setCascadeOpacityEnabled(true);
        addChild(background, 0, kBackgroundTag);
    }
    Layer* panel = Layer::create();
    panel->setContentSize(Size(w, h));
    // Honouring the anchor point places the panel's centre, not its corner, on the window's
    // centre.
    panel->setIgnoreAnchorPointForPosition(false);
    panel->setAnchorPoint(Vec2(0.5f, 0.5f));
    panel->setPosition(centre);
    panel->setCascadeOpacityEnabled(true);
    addChild(panel, 0, kContentTag);

    // y walks down from the panel's top edge. Each part is anchored at its top, and y then drops
    // by that part's height plus the following gap.
    float y = h;
    if (title) {
        title->setAnchorPoint(Vec2(0.5f, 1.0f));
        title->setPosition(Vec2(w / 2, y));
        panel->addChild(title);
        y -= titleHeight + k.gapAfterTitle;
    }
    if (message) {
        auto* scroller = ui::ScrollView::create();
        scroller->setDirection(ui::ScrollView::Direction::VERTICAL);
        scroller->setScrollBarColor(Color3B::WHITE);
        scroller->setCascadeOpacityEnabled(true);
        scroller->setAnchorPoint(Vec2(0.0f, 0.0f));
        // The viewport is only shownMessage tall, while the inner container holds the whole
        // message, so a clipped message scrolls inside its share.
        scroller->setContentSize(Size(w, shownMessage));
        scroller->setPosition(Vec2(0.0f, y - shownMessage));
        scroller->setInnerContainerSize(Size(w, messageHeight));
        scroller->setClippingEnabled(true);
        scroller->setClippingType(ui::Layout::ClippingType::SCISSOR);
        message->setAnchorPoint(Vec2(0.0f, 0.0f));
        message->setPosition(Vec2(0.0f, 0.0f));
        scroller->addChild(message);
        const bool fits = shownMessage >= messageHeight;
        // Bounce and the scroll bar appear only when part of the message is hidden.
        scroller->setBounceEnabled(!fits);
        scroller->setScrollBarEnabled(!fits);
        if (!fits) {
            scroller->setScrollBarWidth(2);
            scroller->setScrollBarPositionFromCorner(Vec2(2, 8));
            scroller->setScrollBarColor(Color3B(192, 192, 192));
        }
        panel->addChild(scroller);
        y -= shownMessage + k.gapBeforeButtons;
    }

    // Two buttons split a row with rowGap between them. With w = 370 and rowGap = 5, each is 182.5
    // wide and the right one starts at 187.5.
    const float halfWidth = (w - k.rowGap) / 2;
    // slot 0 means the shared row is empty, 1 means its left half is taken, and 2 means it is
    // full; every later button gets a full-width row of its own.
    int slot = 0;
    for (ui::Button* button : buttons) {
        button->ignoreContentAdaptWithSize(false);
        // The cancel button is always first in the list, so it takes the left half, or the whole
        // row when it is alone.
        if (button == cancel) {
            button->setAnchorPoint(Vec2(0.0f, 1.0f));
            button->setPosition(Vec2(0.0f, y));
            button->setContentSize(Size(n == 1 ? w : halfWidth, k.buttonHeight));
            slot = 1;
        } else if (n >= 2 && slot == 0) {
            button->setAnchorPoint(Vec2(0.0f, 1.0f));
            button->setPosition(Vec2(0.0f, y));
            button->setContentSize(Size(halfWidth, k.buttonHeight));
            slot = 1;
        } else if (n >= 2 && slot == 1) {
            button->setAnchorPoint(Vec2(0.0f, 1.0f));
            button->setPosition(Vec2((w + k.rowGap) / 2, y));
            button->setContentSize(Size(halfWidth, k.buttonHeight));
            // y moves down only after the right half or a full-width button, because a left-half
            // button shares its row with the next one.
            y -= k.buttonHeight + k.rowGap;
            slot = 2;
        } else {
            button->setAnchorPoint(Vec2(0.5f, 1.0f));
            button->setPosition(Vec2(w / 2, y));
            button->setContentSize(Size(w, k.buttonHeight));
            y -= k.buttonHeight + k.rowGap;
        }
        panel->addChild(button);
    }

    // The local z order of 100 draws the alert above any of the scene's children with a lower
    // order.
    setLocalZOrder(100);
    setOpacity(0);
    panel->setOpacity(0);
    scene->addChild(this);
    runAction(FadeTo::create(kFadeInDim, kDimOpacity));
    panel->runAction(FadeTo::create(kFade, 255));
    // The images are children of this layer, not of the panel, so they get their own fades to full
    // opacity alongside the panel's.
    for (int tag : {kSpotlightTag, kBackgroundTag})
        if (Node* image = getChildByTag(tag))
            image->runAction(FadeTo::create(kFade, 255));
}

void AlertViewLayer::dismissWithButton(int index)
{
    // The delegate is told at once, while the alert is still on screen and starting its fade-out.
    if (_delegate)
        _delegate->alertViewClickedButton(this, index);
    for (int tag : {kContentTag, kSpotlightTag, kBackgroundTag})
        if (Node* child = getChildByTag(tag))
            child->runAction(FadeOut::create(kFade));
    // RemoveSelf runs only after the layer's own fade, which lasts as long as the children's
    // fades, so everything disappears together before removal.
    runAction(Sequence::create(FadeOut::create(kFade), RemoveSelf::create(), nullptr));
}
