#pragma once
// A horizontal slider: a bar image, a progress image filled from the left
// up to the ball, and the ball (normal, pressed and disabled images).
//
// The ball travels inside the slider's own box: at 0 its left edge meets
// the bar's left end, at 100 its right edge the right end. A slider laid
// out beside other widgets never puts its ball over them.
//
// The percent is an integer from 0 to 100. A touch on the bar or the ball
// moves the ball to the touch and follows the drag; every change made by
// the user is reported as ON_PERCENTAGE_CHANGED. setPercent from code
// reports nothing, so a menu can show stored values without writing them
// back. A drag that starts on the slider belongs to it: an enclosing scroll
// view does not scroll.
#include <functional>
#include <memory>
#include <string>

#include "cocos2d/ui/Widget.h"

namespace cocos2d {
namespace ui {

class NineSliceImage;

class Slider : public Widget {
public:
    enum class EventType { ON_PERCENTAGE_CHANGED };
    using ccSliderCallback = std::function<void(Ref*, EventType)>;

    static Slider* create();
    static Slider* create(const std::string& barTextureName, const std::string& normalBallTextureName,
                          TextureResType resType = TextureResType::LOCAL);

    bool init() override;

    void loadBarTexture(const std::string& fileName, TextureResType resType = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& fileName, TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed = "",
                              const std::string& disabled = "", TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTextureNormal(const std::string& normal, TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTexturePressed(const std::string& pressed, TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTextureDisabled(const std::string& disabled, TextureResType resType = TextureResType::LOCAL);

    // Nine-slice bar and progress images.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);

    // Clamped to 0..100; reports nothing.
    void setPercent(int percent);
    int getPercent() const { return _percent; }

    void addEventListener(const ccSliderCallback& callback) { _eventCallback = callback; }

    // On the bar or on the ball.
    bool hitTest(const Vec2& worldPoint) const override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

protected:
    Slider();
    ~Slider() override;

    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;

private:
    void updateParts();
    // The ball's centre at 0 %, from the left end, and its way from 0 to
    // 100 %.
    float ballInset() const;
    float ballTravel() const;
    void showBall(NineSliceImage* image);
    // The user moved the ball to a world point.
    void slideTo(const Vec2& worldPoint);

    std::unique_ptr<NineSliceImage> _bar;
    std::unique_ptr<NineSliceImage> _progress;
    std::unique_ptr<NineSliceImage> _ballNormal;
    std::unique_ptr<NineSliceImage> _ballPressed;
    std::unique_ptr<NineSliceImage> _ballDisabled;
    Node* _ball = nullptr;
    int _percent = 0;
    ccSliderCallback _eventCallback;
};

} // namespace ui
} // namespace cocos2d
