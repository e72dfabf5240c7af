#pragma once

#include "cocos2d.h"

namespace cocos2d {
namespace ui {
class ImageView;
}
} // namespace cocos2d

// The dimmed full-window layer that covers the scene while an accessory
// connects: one centred message on a panel, every touch swallowed so that
// nothing underneath can be operated. It is modal, so the desktop's keys
// and wheel pinch stop at it too, as a touch would. The main scene
// builds it once, adds it and fades it in while a connection is being made,
// then fades it out and removes it.
//
// Main thread only.
class ConnectionPopoverLayer : public cocos2d::Layer {
public:
    static constexpr int kZOrder = 99;
    static const cocos2d::Color4B kDimColour;

    static ConnectionPopoverLayer* create();

    bool init() override;
    // Lays the children out for the current window and installs the input
    // handlers.
    void onEnter() override;
    // Drops the listeners, which the next onEnter installs again.
    void onExit() override;
    void setContentSize(const cocos2d::Size& size) override;

    bool onTouchBegan(cocos2d::Touch* touch, cocos2d::Event* event);

    cocos2d::Label* messageLabel() const { return _messageLabel; }
    cocos2d::ui::ImageView* background() const { return _background; }
    cocos2d::LayerColor* dimLayer() const { return _dimLayer; }
    float fontSize() const { return _fontSize; }

protected:
    ConnectionPopoverLayer() = default;
    ~ConnectionPopoverLayer() override;

private:
    cocos2d::Label* _messageLabel = nullptr;
    cocos2d::ui::ImageView* _background = nullptr;
    cocos2d::LayerColor* _dimLayer = nullptr;
    float _fontSize = 10.0f;
};
