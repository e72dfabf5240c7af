#pragma once

#include <cstdint>
#include <vector>

#include "ChannelGuidePopoverLayerDelegate.h"
#include "ClippedLayer.h"

class ChannelGuidePopoverLayer;

namespace cocos2d {
class DrawNode;
class Event;
class Sprite;
class Touch;
namespace ui {
class Button;
}
} // namespace cocos2d

// The channel plan chosen for the current band laid over the spectrum
// pane: one labelled button per channel along the frequency axis over the
// frequencies it occupies, stacked in rows so that overlapping channels
// never share a row. The icon in the top-left corner shows or hides the
// guide. A tap on a button opens a popover with the channel's name and
// range and shades the rest of the band; a finger sliding along the axis
// moves to the nearest channel, and on accessories that can, the receiver
// zooms on the channel when the finger lifts. Closing the popover brings
// the buttons back and ends the zoom.
//
// Main thread only. The zoom reaches the accessory worker whole: the
// channel list is written under the sweep mutex and the span atomically
// before channelGuideSelected is raised, and the flag is lowered before
// they are cleared; one settings request goes out per change.
class ChannelGuideLayer : public ClippedLayer, public ChannelGuidePopoverLayerDelegate {
public:
    static constexpr int kIconZOrder = 10;
    static constexpr int kButtonZOrder = 1;
    static constexpr int kShadingZOrder = 2;
    static constexpr int kPopoverZOrder = 100;
    // Plan 7's buttons are widened by this on both sides, kHz.
    static constexpr float kCustomPlanWidening = 500.0f;

    // Button metrics of one layout class, points.
    struct ButtonMetrics {
        float height, gap, smallFont, largeFont;
    };
    // The axis a plan is drawn on, kHz.
    struct Axis {
        float low, high;
    };

    static ChannelGuideLayer* create();

    bool init() override;
    // When the plans, the visibility or the selection changed: the buttons
    // or the popover, and the channel zoom. Each frame, before it is drawn.
    void update(float dt) override;
    // The layer's rectangle one point taller.
    cocos2d::Rect scissorRect() const override;

    // The plan id of the current band (0 in the sub-1-GHz band).
    static int currentGuide();
    // Lays out the buttons of the current plan; the number used.
    int buildButtons();
    // Where the guide's buttons stand on a guide of `size`, in its
    // coordinates, measured from its top edge: the boxes buildButtons gives
    // the current plan's buttons; none while the guide shows no buttons
    // (hidden, no plan for the band, a channel's popover open). What is
    // drawn beneath the guide reads them to keep clear of the buttons.
    static std::vector<cocos2d::Rect> shownButtonBoxes(const cocos2d::Size& size);

    void popoverDidClose(ChannelGuidePopoverLayer* popover) override;

    bool onTouchBegan(cocos2d::Touch* touch, cocos2d::Event* event);
    void onTouchMoved(cocos2d::Touch* touch, cocos2d::Event* event);
    void onTouchEnded(cocos2d::Touch* touch, cocos2d::Event* event);
    void onTouchCancelled(cocos2d::Touch* touch, cocos2d::Event* event);
    bool onExpandButtonTouchBegan(cocos2d::Touch* touch, cocos2d::Event* event);
    void onExpandButtonTouchEnded(cocos2d::Touch* touch, cocos2d::Event* event);

    // --- rules (static so that they can be checked alone) ---------------------
    static ButtonMetrics buttonMetrics(int sizeClass);
    static Axis axisFor(int plan);
    // The plan's channel whose centre lies nearest to x on a pane `width`
    // points wide (the earlier one on a tie); -1 for a plan without channels.
    static int nearestChannel(int plan, float x, float width);
    // Where the popover goes beside the clear band xL..xR of a pane `width`
    // wide: its anchor's x (0 or 1) and its x position.
    static cocos2d::Vec2 popoverPlacement(float xL, float xR, float popoverWidth, float width);

    int selectedChannel() const { return _selectedChannel; }
    void setSelectedChannel(int channel) { _selectedChannel = channel; }
    const std::vector<cocos2d::ui::Button*>& buttons() const { return _buttons; }
    ChannelGuidePopoverLayer* popover() const { return _popover; }
    cocos2d::Sprite* expandIcon() const { return _expandIcon; }
    cocos2d::DrawNode* shading() const { return _drawNode; }

protected:
    ChannelGuideLayer() = default;
    ~ChannelGuideLayer() override;

private:
    // The boxes of `plan`'s buttons on a guide of `size`, one per channel of
    // channelGuideChannels, in its order.
    static std::vector<cocos2d::Rect> buttonBoxes(int plan, const cocos2d::Size& size);

    void openPopover(int plan);
    void removePopover();
    void applyChannelZoom(bool zoom, int plan);

    bool _dirty = false;
    int32_t _cachedGuide2_4GHz = 0;
    int32_t _cachedGuide5GHz = 0;
    int32_t _cachedGuide6GHz = 0;
    bool _cachedVisible = false;
    int32_t _cachedSelection = 0;
    bool _touchTracking = false;
    cocos2d::Sprite* _expandIcon = nullptr;
    std::vector<cocos2d::ui::Button*> _buttons;
    cocos2d::DrawNode* _drawNode = nullptr;
    ChannelGuidePopoverLayer* _popover = nullptr;
    int32_t _selectedChannel = -1;
};
