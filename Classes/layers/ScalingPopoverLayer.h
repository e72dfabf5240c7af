#pragma once

#include <string>

#include "cocos2d/Layer.h"
#include "cocos2d/Vector.h"

namespace cocos2d {
class Label;
class Sprite;
namespace ui {
class ImageView;
}
} // namespace cocos2d

// The scene's one scale popover: a magnifying glass in the middle of the
// screen with a horizontal scale under it and a vertical scale on its left,
// each with its text above the glass. A scale is either a row (column) of
// boxes, one per step, marking the current step, the step where the gesture
// started and the steps between them, or a bar filled in proportion to the
// current step. It fades in while shown and slowly out when hidden.
//
// The main scene creates it once (MainScene::scalingPopover), adds it at
// local z-order 100 with opacity 0 and keeps it centred. A user sets every
// value it needs, then calls show(); the content persists between uses.
//
//   popover->setVerticalBoxes(false);      // a bar of 100 steps
//   popover->setVerticalCount(100);
//   popover->setVerticalIndex(40);
//   popover->setHorizontalCount(0);        // no horizontal scale
//   popover->setVerticalText("Duration: 10 min");
//   popover->show();                       // ... hide() when the gesture ends
//
// Setters only store and mark the popover for a rebuild (texts only when
// they change); the rebuild and the fade run in visit. Main thread only.
class ScalingPopoverLayer : public cocos2d::Layer {
public:
    // What a box shows.
    enum class BoxRole {
        Plain,  // a step outside the gesture's range
        Start,  // the step where the gesture started
        Marked, // the current step, or one between the start and it
    };

    // Opacity added per frame while shown (up to 255) and taken while
    // hidden (down to 0).
    static constexpr int kFadeInStep = 40;
    static constexpr int kFadeOutStep = 6;

    static ScalingPopoverLayer* create();
    bool init() override;
    void visit(cocos2d::Renderer* renderer, const cocos2d::Mat4& parentTransform, uint32_t parentFlags) override;

    void show();
    void hide();
    // True while the popover is visible at all (opacity above 0).
    bool isShowing() const;

    // Each scale: boxes (true) or a bar; its step count (0 hides the scale
    // and its text), current step and start step.
    void setHorizontalBoxes(bool boxes);
    void setVerticalBoxes(bool boxes);
    void setHorizontalCount(int count);
    void setHorizontalIndex(int index);
    void setHorizontalStartIndex(int index);
    void setVerticalCount(int count);
    void setVerticalIndex(int index);
    void setVerticalStartIndex(int index);
    // The texts above the glass (horizontal scale on the right, vertical on
    // the left); an unchanged text does not rebuild.
    void setHorizontalText(const std::string& text);
    void setVerticalText(const std::string& text);

    // The role of box `step` with the current and start steps.
    static BoxRole boxRole(int step, int current, int start);

    // For inspection.
    const cocos2d::Vector<cocos2d::Sprite*>& boxes() const { return _boxes; }
    cocos2d::ui::ImageView* verticalBarFill() const { return _verticalFill; }
    cocos2d::ui::ImageView* horizontalBarFill() const { return _horizontalFill; }
    cocos2d::Label* verticalLabel() const { return _verticalLabel; }
    cocos2d::Label* horizontalLabel() const { return _horizontalLabel; }
    cocos2d::ui::ImageView* background() const { return _background; }
    bool isShown() const { return _shown; }
    int rebuildCount() const { return _rebuildCount; }
    // The box image's quarter for a role (image points, origin top left).
    cocos2d::Rect quarterFor(BoxRole role) const;

protected:
    ScalingPopoverLayer() = default;
    ~ScalingPopoverLayer() override;

private:
    void rebuild();
    void fade();
    cocos2d::ui::ImageView* makeBar(BoxRole quarter, const cocos2d::Vec2& anchor, const cocos2d::Vec2& position,
                                    const cocos2d::Size& size);
    cocos2d::Sprite* boxAt(std::size_t index);

    cocos2d::ui::ImageView* _glass = nullptr;
    cocos2d::ui::ImageView* _background = nullptr;
    cocos2d::Label* _verticalLabel = nullptr;
    cocos2d::Label* _horizontalLabel = nullptr;
    cocos2d::Vector<cocos2d::Sprite*> _boxes;
    cocos2d::ui::ImageView* _verticalTrack = nullptr;
    cocos2d::ui::ImageView* _verticalFill = nullptr;
    cocos2d::ui::ImageView* _horizontalTrack = nullptr;
    cocos2d::ui::ImageView* _horizontalFill = nullptr;
    bool _dirty = true;
    bool _shown = false;
    bool _horizontalBoxes = true;
    bool _verticalBoxes = true;
    int _verticalCount = 6;
    int _verticalIndex = 2;
    int _verticalStartIndex = 0;
    int _horizontalCount = 16;
    int _horizontalIndex = 10;
    int _horizontalStartIndex = 9;
    cocos2d::Size _boxTextureSize;
    float _spacing = 2.0f;
    cocos2d::Size _margin{10.0f, 10.0f};
    std::string _horizontalText;
    std::string _verticalText;
    int _rebuildCount = 0;
};
