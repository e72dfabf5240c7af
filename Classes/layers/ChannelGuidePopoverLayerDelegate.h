#pragma once

class ChannelGuidePopoverLayer;

// The owner of a channel popover learns through this that the user closed
// it (its close button, or a touch near it).
class ChannelGuidePopoverLayerDelegate {
public:
    virtual ~ChannelGuidePopoverLayerDelegate() = default;

    virtual void popoverDidClose(ChannelGuidePopoverLayer* popover) { (void)popover; }
};
