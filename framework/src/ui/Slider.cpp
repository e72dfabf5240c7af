/*
 * Draws a slider from a bar sized to the widget, a progress fill anchored at its left edge, and a
 * ball holder with normal, pressed and disabled images, one of them shown. The percent, 0 to 100,
 * maps to the ball's x along a travel that leaves half the normal ball's width free at each end.
 * updateParts recomputes all three placements from the content size and percent after any change
 * that affects them. A touch that begins on the bar or a visible ball image moves the ball to the
 * finger and reports each change in percent.
 */
#include "cocos2d/ui/Slider.h"

#include "NineSliceImage.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Touch.h"
#include "cocos2d/ui/Scale9Sprite.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace cocos2d {
namespace ui {

Slider::Slider()
    : _bar(new NineSliceImage()), _progress(new NineSliceImage()), _ballNormal(new NineSliceImage()),
      _ballPressed(new NineSliceImage()), _ballDisabled(new NineSliceImage())
{
    _ignoreSize = true;
    // A drag on the slider moves the ball only, never an enclosing view.
    _propagateTouchEvents = false;
}

Slider::~Slider()
{
    // Releases the ball holder retained in init.
    CC_SAFE_RELEASE(_ball);
}

Slider* Slider::create()
{
    auto* slider = new (std::nothrow) Slider();
    return autoreleaseOnInit(slider, slider && slider->init());
}

Slider* Slider::create(const std::string& barTextureName, const std::string& normalBallTextureName,
                       TextureResType resType)
{
    auto* slider = new (std::nothrow) Slider();
    // Textures load only into a slider whose init succeeded.
    if (!slider || !slider->init())
        return autoreleaseOnInit(slider, false);
    slider->loadBarTexture(barTextureName, resType);
    slider->loadSlidBallTextureNormal(normalBallTextureName, resType);
    return autoreleaseOnInit(slider, true);
}

bool Slider::init()
{
    if (!Widget::init())
        return false;
    // The negative Z orders draw bar, fill and ball in that order, beneath any other children.
    addChild(_bar->sprite(), -3);
    // Anchored at its left middle, so the fill grows rightward from x 0.
    _progress->sprite()->setAnchorPoint(Vec2(0.0f, 0.5f));
    addChild(_progress->sprite(), -2);
    // The ball's holder passes the slider's tint and fade on, so a dimmed
    // or fading slider dims or fades its ball with the bar.
    _ball = Node::create();
    _ball->retain();
    _ball->setCascadeColorEnabled(true);
    _ball->setCascadeOpacityEnabled(true);
    for (NineSliceImage* image : {_ballNormal.get(), _ballPressed.get(), _ballDisabled.get()})
        _ball->addChild(image->sprite());
    addChild(_ball, -1);
    setTouchEnabled(true);
    // Shows the ball image for the current state before the first layout.
    applyStateLook();
    updateParts();
    return true;
}

void Slider::loadBarTexture(const std::string& fileName, TextureResType)
{
    _bar->load(fileName);
    updateContentSizeWithNaturalSize();
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType)
{
    _progress->load(fileName);
    updateParts();
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                                  TextureResType texType)
{
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType)
{
    _ballNormal->load(normal);
    // Each ball image is shown at its texture's natural size.
    _ballNormal->setSize(_ballNormal->naturalSize());
    _brightStyle = BrightStyle::NONE;
    applyStateLook();
    // The ball's size sets its way along the bar.
    updateParts();
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType)
{
    _ballPressed->load(pressed);
    _ballPressed->setSize(_ballPressed->naturalSize());
    _brightStyle = BrightStyle::NONE;
    // Unlike the normal image, this one's width does not enter the layout, so no updateParts
    // follows.
    applyStateLook();
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType)
{
    _ballDisabled->load(disabled);
    _ballDisabled->setSize(_ballDisabled->naturalSize());
    _brightStyle = BrightStyle::NONE;
    applyStateLook();
}

void Slider::setScale9Enabled(bool enabled)
{
    _bar->setScale9Enabled(enabled);
    _progress->setScale9Enabled(enabled);
    setScale9Mode(enabled);
    updateParts();
}

void Slider::setCapInsets(const Rect& capInsets)
{
    _bar->setCapInsets(capInsets);
    _progress->setCapInsets(capInsets);
    updateParts();
}

void Slider::setPercent(int percent)
{
    // Out-of-range values are clamped: 150 becomes 100 and -5 becomes 0.
    _percent = std::clamp(percent, 0, 100);
    updateParts();
}

bool Slider::hitTest(const Vec2& worldPoint) const
{
    // Besides the widget's own rectangle, a touch on any visible ball image counts, as when the
    // ball is taller than the bar.
    if (Widget::hitTest(worldPoint))
        return true;
    for (NineSliceImage* image : {_ballNormal.get(), _ballPressed.get(), _ballDisabled.get()}) {
        Scale9Sprite* sprite = image->sprite();
        if (sprite->isVisible() &&
            Rect(Vec2::ZERO, sprite->getContentSize()).containsPoint(sprite->convertToNodeSpace(worldPoint)))
            return true;
    }
    return false;
}

bool Slider::onTouchBegan(Touch* touch, Event* event)
{
    if (!Widget::onTouchBegan(touch, event))
        return false;
    // A touch that lands on the bar jumps the ball there.
    slideTo(_touchBeganPosition);
    return true;
}

void Slider::onTouchMoved(Touch* touch, Event* event)
{
    Widget::onTouchMoved(touch, event);
    slideTo(_touchMovePosition);
}

void Slider::slideTo(const Vec2& worldPoint)
{
    const float travel = ballTravel();
    // When the bar is no wider than the ball, there is no travel, and the percent stays as it was.
    if (travel <= 0)
        return;
    const float x = convertToNodeSpace(worldPoint).x - ballInset();
    // A width of 200 with a 20 wide ball gives inset 10 and travel 180: a touch at x 100 gives
    // 90/180, which is 50%, and anything left of x 10 gives 0.
    const int percent = std::clamp(static_cast<int>(std::lround(x / travel * 100.0f)), 0, 100);
    if (percent == _percent)
        return;
    setPercent(percent);
    if (_eventCallback) {
        // Retained so the slider outlives a callback that removes it.
        retain();
        _eventCallback(this, EventType::ON_PERCENTAGE_CHANGED);
        release();
    }
}

Size Slider::getVirtualRendererSize() const
{
    return _bar->naturalSize();
}

Node* Slider::getVirtualRenderer()
{
    return _bar->sprite();
}

void Slider::onSizeChanged()
{
    updateParts();
}

void Slider::updateParts()
{
    const Size& size = getContentSize();
    _bar->setSize(size);
    _bar->sprite()->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    // With the numbers above, 25% puts the ball at 10 + 180 × 0.25 = 55.
    const float ballX = ballInset() + ballTravel() * _percent / 100.0f;
    // The fill covers the bar up to the ball's center, as a fraction of the width; a zero width
    // gives an empty fill.
    _progress->setFilled(size.width > 0 ? ballX / size.width : 0.0f, size);
    _progress->sprite()->setPosition(Vec2(0.0f, size.height / 2.0f));
    if (_ball)
        _ball->setPosition(Vec2(ballX, size.height / 2.0f));
}

float Slider::ballInset() const
{
    // Half the ball, or half the bar when the bar is narrower than the ball.
    return std::min(_ballNormal->naturalSize().width, getContentSize().width) / 2.0f;
}

float Slider::ballTravel() const
{
    return std::max(0.0f, getContentSize().width - 2.0f * ballInset());
}

void Slider::showBall(NineSliceImage* image)
{
    for (NineSliceImage* each : {_ballNormal.get(), _ballPressed.get(), _ballDisabled.get()})
        each->sprite()->setVisible(each == image);
}

void Slider::onPressStateChangedToNormal()
{
    showBall(_ballNormal.get());
}

void Slider::onPressStateChangedToPressed()
{
    // Falls back to the normal image when no pressed image was loaded.
    showBall(_ballPressed->isLoaded() ? _ballPressed.get() : _ballNormal.get());
}

void Slider::onPressStateChangedToDisabled()
{
    showBall(_ballDisabled->isLoaded() ? _ballDisabled.get() : _ballNormal.get());
}

} // namespace ui
} // namespace cocos2d
