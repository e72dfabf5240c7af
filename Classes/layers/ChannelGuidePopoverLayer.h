#pragma once

#include <string>

#include "cocos2d/Layer.h"

class ChannelGuidePopoverLayerDelegate;

namespace cocos2d {
class Event;
class Label;
class Touch;
namespace ui {
class Button;
class ImageView;
} // namespace ui
} // namespace cocos2d

// The small panel the channel guide opens beside the chosen channel: the
// plan's name for the channel and its frequency range, with a close button.
// Its size is fixed by sample texts when it is built, so it does not move
// when the texts change. A touch inside it is swallowed; one on or near the
// close button closes it.
//
// Main thread only.
class ChannelGuidePopoverLayer : public cocos2d::Layer {
public:
    static constexpr float kGap = 5.0f;
    static constexpr float kInsetLeft = 10.0f;
    static constexpr float kInsetBottom = 14.0f;
    static constexpr float kInsetRight = 10.0f;
    static constexpr float kInsetTop = 14.0f;

    static ChannelGuidePopoverLayer* create();

    bool init() override;

    // Not owned.
    void setDelegate(ChannelGuidePopoverLayerDelegate* delegate) { _delegate = delegate; }
    // The title of the plan's channel and its range "lowMHz - highMHz".
    void planText(int plan, int channel, float lowMHz, float highMHz);

    bool onTouchBegan(cocos2d::Touch* touch, cocos2d::Event* event);

    cocos2d::Label* titleLabel() const { return _titleLabel; }
    cocos2d::Label* rangeLabel() const { return _rangeLabel; }
    cocos2d::ui::Button* closeButton() const { return _closeButton; }

    // The localization key of a plan's popover title; empty outside 1..13.
    static std::string titleKey(int plan);

protected:
    ChannelGuidePopoverLayer() = default;
    ~ChannelGuidePopoverLayer() override;

private:
    void close();

    float _fontSize = 18.0f;
    float _closeOffsetX = 2.0f;
    float _closeOffsetY = 2.0f;
    ChannelGuidePopoverLayerDelegate* _delegate = nullptr;
    cocos2d::Label* _titleLabel = nullptr;
    cocos2d::Label* _rangeLabel = nullptr;
    cocos2d::ui::Button* _closeButton = nullptr;
    cocos2d::ui::ImageView* _background = nullptr;
};
